// A save cut off by a kill is settled when the program starts and before a
// draw screen opens, and the operator is told which way it went.
#include "ForkAlone.h"
#include "DrawScreen.h"
#include "Globals.h"
#include "HeldWork.h"
#include "MainWindow.h"
#include "RandomSource.h"
#include "ResultStore.h"
#include "SaveIntent.h"
#include "SaveScenario.h"
#include "ScriptedDialogs.h"
#include "Startup.h"
#include "TempAppFolder.h"
#include "faultinject.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kGroup = QStringLiteral("一居室");

struct Fixture
{
    Fixture()
    {
        globals() = Globals{};
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        picture.save(app.path(QStringLiteral("LOOG/1.jpg")), "JPG");
        services = AppServices{app.folder(), &dialogs, &random};
        QString error;
        EXPECT_TRUE(scenario.seed(&error)) << error.toStdString();
    }

    // The calls a save of a batch of six makes, counted on a copy of this folder's state.
    long callsOfASave()
    {
        TempAppFolder other;
        SaveScenario copy(other.folder(), kGroup, 40, 0);
        QString error;
        std::mt19937 random(5);
        BatchRecord batch;
        EXPECT_TRUE(copy.seed(&error) && copy.drawBatch(SaveScenario::Form::Applicants, 6, random, &batch, &error));
        fault_scope(QFile::encodeName(QFileInfo(other.path(QString())).canonicalFilePath()).constData());
        fault_start(0, 0);
        EXPECT_TRUE(ResultStore(other.folder()).save(batch, &error)) << error.toStdString();
        return fault_stop();
    }

    // Saves a batch of six in a child killed just before call nth of the save.
    void saveKilledBefore(long nth)
    {
        std::mt19937 random(5);
        BatchRecord batch;
        QString error;
        ASSERT_TRUE(scenario.drawBatch(SaveScenario::Form::Applicants, 6, random, &batch, &error));
        fault_scope(QFile::encodeName(QFileInfo(app.path(QString())).canonicalFilePath()).constData());
        const pid_t child = forkAlone();
        ASSERT_GE(child, 0);
        if (child == 0) {
            fault_crash_at(nth);
            (void)ResultStore(app.folder()).save(batch, &error);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    // An unfinished save's record is there (not only the leftovers of a finished one).
    bool intentLeft() const
    {
        const QDir intents(SaveIntent::intentsFolder(app.folder()));
        for (const QString &entry : intents.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFileInfo::exists(intents.filePath(entry + QStringLiteral("/intent.json"))))
                return true;
        }
        return false;
    }

    TempAppFolder app;
    ScriptedDialogs dialogs;
    SeededRandomSource random{7};
    AppServices services;
    SaveScenario scenario{app.folder(), kGroup, 40, 0};
};

TEST(StartupRecovery, ACompletedAndARolledBackSaveAreSettledAndToldAtStart)
{
    // A save ends with the database's commit (the removal of its journal), the
    // removal of the save's record, a sync, and the removal of the kept old list.
    struct Case
    {
        long beforeEnd; // killed this many calls before the save's end
        QString told;
    };
    const Case cases[] = {
        {2, QStringLiteral("这次保存已补充完成")}, // the database committed, the record not yet removed
        {3, QStringLiteral("这次操作已撤销")},     // the files in place, the database not committed
    };
    for (const Case &c : cases) {
        Fixture f;
        const long calls = f.callsOfASave();
        f.saveKilledBefore(calls - c.beforeEnd);
        ASSERT_TRUE(f.intentLeft());
        auto window = Startup::openMainWindow(f.services);
        ASSERT_TRUE(window);
        ASSERT_EQ(f.dialogs.shown.size(), 1);
        const QString message = f.dialogs.lastText();
        EXPECT_TRUE(message.contains(QStringLiteral("上次保存“一居室”的中签结果（6名）时程序中断")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.told)) << message.toStdString();
        EXPECT_FALSE(f.intentLeft());
        EXPECT_EQ(f.scenario.violations(), QStringList());
    }
}

// On a real start the window is up first: the settling is shown over it while it runs
// off the screen's thread, and the operator's clicks, keys and closing meanwhile are ignored.
TEST(StartupRecovery, SettlingAtStartIsShownOverTheWindowAndIgnoresInput)
{
    Fixture f;
    f.saveKilledBefore(f.callsOfASave() - 2);
    ASSERT_TRUE(f.intentLeft());
    MainWindow *shown = nullptr;
    QString caption;
    bool closed = true;
    auto panel = [&]() -> QLabel * {
        return shown ? shown->findChild<QLabel *>(QStringLiteral("BusyCaption")) : nullptr;
    };
    HeldWork held(
        QStringLiteral("正在处理上次未完成的保存…"),
        [&] {
            caption = panel() ? panel()->text() : QString();
            QTest::mouseClick(shown, Qt::RightButton, {}, QPoint(100, 100));
            QTest::keyClick(shown, Qt::Key_Escape);
            closed = shown->close();
        },
        [&] { return panel() && panel()->isVisible(); });
    auto window = Startup::openMainWindow(f.services, [&](MainWindow &w) {
        shown = &w;
        w.resize(800, 600);
        w.show();
    });
    ASSERT_TRUE(window);
    ASSERT_TRUE(held.acted());
    EXPECT_EQ(caption, QStringLiteral("正在处理上次未完成的保存…"));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->popupMenu()->isVisible());
    EXPECT_EQ(panel(), nullptr) << "the panel is gone with the work";
    // Told once, after the work, with the outcome on disk.
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("这次保存已补充完成")))
        << f.dialogs.lastText().toStdString();
    EXPECT_FALSE(f.intentLeft());
    EXPECT_EQ(f.scenario.violations(), QStringList());
}

TEST(StartupRecovery, ADrawScreenOpensOnlyAfterAnUnfinishedSaveIsSettled)
{
    Fixture f;
    auto window = Startup::openMainWindow(f.services);
    ASSERT_TRUE(window);
    // Killed while the program runs (another instance, or a draw screen's save).
    f.saveKilledBefore(f.callsOfASave() - 2);
    ASSERT_TRUE(f.intentLeft());

    // The database cannot be read: the save cannot be settled, and no draw screen opens.
    const QByteArray database = f.app.readBytes(QStringLiteral("data.db"));
    f.app.writeBytes(QStringLiteral("data.db"), QByteArray("not a database, written over by accident"));
    window->menuItem(QStringLiteral("SJSYH"))->trigger();
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.dialogs.shown[0].icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("现在无法处理"))) << f.dialogs.lastText().toStdString();
    EXPECT_TRUE(window->findChildren<DrawScreen *>().isEmpty());
    EXPECT_TRUE(f.intentLeft());

    // Put right, the next command settles it, says so and opens the screen on consistent lists.
    f.dialogs.clear();
    f.app.writeBytes(QStringLiteral("data.db"), database);
    window->menuItem(QStringLiteral("SJSYH"))->trigger();
    ASSERT_GE(f.dialogs.shown.size(), 1);
    EXPECT_TRUE(f.dialogs.shown[0].text.contains(QStringLiteral("这次保存已补充完成")));
    EXPECT_FALSE(f.intentLeft());
    EXPECT_EQ(f.scenario.violations(), QStringList());
    const QList<DrawScreen *> screens = window->findChildren<DrawScreen *>();
    ASSERT_EQ(screens.size(), 1);
    screens[0]->close();
}

} // namespace
