// A lottery day through the real screens on a slow disk: every step an operator takes (start-up
// with a save cut off last time, the settings, an import, a draw from its opening to its close,
// the exports, the backup, the clearing) makes no sync and no rename in the application folder on
// the screen's thread, and the event loop turns while the workers wait for the disk.
#include "ApplicantAndHouseSourcePicker.h"
#include "BackupDialog.h"
#include "DayFolder.h"
#include "DrawEvents.h"
#include "DrawRecord.h"
#include "DrawScreen.h"
#include "ForkAlone.h"
#include "Globals.h"
#include "HouseImportScreen.h"
#include "MainWindow.h"
#include "RecordedDraw.h"
#include "ResultReport.h"
#include "ResultStore.h"
#include "SaveScenario.h"
#include "ScriptedDialogs.h"
#include "SettingsDialog.h"
#include "Startup.h"
#include "TempAppFolder.h"
#include "WhenModal.h"
#include "faultinject.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kGroup = QStringLiteral("一居室");
// Each sync of the folder waits this long: a disk slow enough that a sync on the screen's thread
// would hold every timer up, and one a worker makes leaves the loop turning many times.
constexpr int kSyncDelay = 15;

QByteArray canonical(const QString &path)
{
    return QFile::encodeName(QFileInfo(path).canonicalFilePath());
}

QString crlf(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The house form's day: lists of a group as the last save left them, a save of the next batch cut
// off by a kill just before its end, two source files to import.
struct Day
{
    Day()
    {
        globals() = Globals{};
        DayFolder::writeHouseFormSettings(app);
        DayFolder::writePicture(app);
        QString error;
        EXPECT_TRUE(scenario.seed(&error)) << error.toStdString();
        QStringList applicants;
        QStringList houses;
        for (int i = 0; i < 30; ++i) {
            applicants.append(QStringLiteral("新%1=%2=南门社区").arg(i).arg(220101199001010000LL + i));
            houses.append(QStringLiteral("9栋%1").arg(101 + i));
        }
        app.writeText(QStringLiteral("来源/申购.txt"), crlf(applicants));
        app.writeText(QStringLiteral("来源/房源.txt"), crlf(houses));
        QDir().mkpath(app.path(QStringLiteral("导出")));
        services = AppServices{app.folder(), &dialogs, &random};
    }

    // A save of a batch killed in a child just before its last call but one: the database holds
    // it, its intent is still there for the start-up to complete.
    void leaveASaveCutOff()
    {
        std::mt19937 picks(5);
        BatchRecord batch;
        QString error;
        ASSERT_TRUE(scenario.drawBatch(SaveScenario::Form::Houses, 6, picks, &batch, &error));
        const long calls = callsOfASave();
        ASSERT_GT(calls, 2);
        fault_scope(canonical(app.path(QString())).constData());
        const pid_t child = forkAlone();
        ASSERT_GE(child, 0);
        if (child == 0) {
            fault_crash_at(calls - 3);
            if (!ResultStore(app.folder()).save(batch, &error))
                fprintf(stderr, "%s\n", qPrintable(error));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    // The calls the same save makes, counted on a copy of this folder's lists.
    long callsOfASave() const
    {
        TempAppFolder other;
        SaveScenario copy(other.folder(), kGroup, 60, 60);
        QString error;
        std::mt19937 picks(5);
        BatchRecord batch;
        EXPECT_TRUE(copy.seed(&error) && copy.drawBatch(SaveScenario::Form::Houses, 6, picks, &batch, &error))
            << error.toStdString();
        fault_scope(canonical(other.path(QString())).constData());
        fault_start(0, 0);
        EXPECT_TRUE(ResultStore(other.folder()).save(batch, &error)) << error.toStdString();
        return fault_stop();
    }

    // A draw of the group with a batch revealed whose process then dies: its record is left
    // without the batch saved and without its closing line.
    void leaveABatchUnsaved() const
    {
        Globals settings = globals();
        settings.MenuChoice = 1;
        auto draw = std::make_unique<RecordedDraw>(app.folder(), DrawSession::Form::ApplicantsAndHouses);
        const auto ok = [](const DrawSession::Outcome &outcome) {
            EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
        };
        ok(draw->open(settings));
        ok(draw->showCommitment());
        ok(draw->setNotaryNumbers(QStringLiteral("3 1 4")));
        const DrawSession &session = draw->session();
        ok(draw->applyParameters(
            {QString::number(session.batchNumber()), QString::number(session.startNumber()), QStringLiteral("3")}));
        ok(draw->startDraw());
        ok(draw->revealDraw());
        (void)draw.release(); // as a kill: nothing of it runs again
    }

    DrawScreen *drawScreen() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *screen = qobject_cast<DrawScreen *>(widget); screen && screen->isVisible())
                return screen;
        }
        return nullptr;
    }
    template <typename T = QPushButton> T *drawControl(const QString &name) const
    {
        DrawScreen *screen = drawScreen();
        T *found = screen ? screen->findChild<T *>(name) : nullptr;
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    void click(const QString &name) const
    {
        if (QPushButton *button = drawControl(name))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    void drawKey(Qt::Key key) const
    {
        if (auto *focus = drawControl<QLineEdit>(QStringLiteral("Text2")))
            QTest::keyClick(focus, key);
    }
    void closePreview() const
    {
        if (DrawScreen *screen = drawScreen(); screen && screen->preview())
            screen->preview()->close();
    }
    void menu(const char *item) const { main->menuItem(QString::fromLatin1(item))->trigger(); }
    // An export to a file of the application folder, answered as given.
    void exportTo(const char *item, const QString &file, const QList<bool> &answers)
    {
        dialogs.fileAnswers = {app.path(file)};
        dialogs.questionAnswers = answers;
        menu(item);
    }
    bool told(const QString &text) const { return dialogs.lastText().contains(text); }

    TempAppFolder app;
    ScriptedDialogs dialogs;
    SeededRandomSource random{31};
    AppServices services;
    SaveScenario scenario{app.folder(), kGroup, 60, 60};
    std::unique_ptr<MainWindow> main;
};

struct Step
{
    const char *what;
    std::function<void(Day &)> prepare; // not watched
    std::function<void(Day &)> act;
    std::function<bool(Day &)> done; // the step did what it does
};

QList<Step> steps()
{
    return {
        {"start-up, completing the save cut off last time", [](Day &d) { d.leaveASaveCutOff(); },
         [](Day &d) {
             d.main = Startup::openMainWindow(d.services, [](MainWindow &window) {
                 window.resize(1024, 768);
                 window.show();
             });
         },
         [](Day &d) { return d.main && d.told(QStringLiteral("这次保存已补充完成")); }},
        {"参数设置 saved",
         {},
         [](Day &d) {
             whenModal<SettingsDialog>([](SettingsDialog *dialog) {
                 ASSERT_NE(dialog, nullptr);
                 QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
             });
             d.menu("CSSZ");
         },
         [](Day &d) { return d.told(QStringLiteral("设置成功！")); }},
        {"the import command up to its screen (the read-back)",
         {},
         [](Day &d) {
             d.dialogs.questionAnswers = {true};
             whenModal<HouseImportScreen>([](HouseImportScreen *screen) {
                 ASSERT_NE(screen, nullptr);
                 screen->close();
             });
             d.menu("SJSYHSJ");
         },
         [](Day &d) { return d.dialogs.shown.last().kind == QStringLiteral("question"); }},
    };
}

// The import screen's own steps, each watched on its own: read the sources, shuffle, store.
struct ImportStep
{
    const char *what;
    std::function<void(Day &, HouseImportScreen &)> act;
    std::function<bool(Day &, HouseImportScreen &)> done;
};

QList<ImportStep> importSteps()
{
    return {
        {"import: the sources read",
         [](Day &d, HouseImportScreen &screen) {
             d.dialogs.fileAnswers = {d.app.path(QStringLiteral("来源/申购.txt")),
                                      d.app.path(QStringLiteral("来源/房源.txt"))};
             whenModal<ApplicantAndHouseSourcePicker>([](ApplicantAndHouseSourcePicker *picker) {
                 ASSERT_NE(picker, nullptr);
                 for (int i = 0; i < 4; ++i)
                     QTest::mouseClick(picker->button(i), Qt::LeftButton);
             });
             screen.pressButton(0);
         },
         [](Day &, HouseImportScreen &screen) { return screen.lists().applicantLines().size() > 60; }},
        {"import: 打乱顺序", [](Day &, HouseImportScreen &screen) { screen.pressButton(1); },
         [](Day &, HouseImportScreen &screen) { return screen.lists().applicantLines().size() > 60; }},
        {"import: 输入数据库 with its list check", [](Day &, HouseImportScreen &screen) { screen.pressButton(2); },
         [](Day &d, HouseImportScreen &) { return d.dialogs.texts().contains(QStringLiteral("数据导入成功！")); }},
    };
}

QList<Step> drawAndAfterSteps()
{
    const auto click = [](const char *name) { return [name](Day &d) { d.click(QString::fromLatin1(name)); }; };
    const auto key = [](Qt::Key k) { return [k](Day &d) { d.drawKey(k); }; };
    // The draw record's last line is of event.
    const auto recorded = [](const QString &event) {
        return [event](Day &d) {
            DrawScreen *screen = d.drawScreen();
            if (!screen)
                return false;
            const DrawRecord::Reading reading = DrawRecord::read(screen->recordedDraw().record().path());
            return !reading.lines.isEmpty() && reading.lines.last().value(QStringLiteral("event")).toString() == event;
        };
    };
    return {
        {"the draw screen opened from the menu",
         {},
         [](Day &d) { d.menu("SJSYH"); },
         [](Day &d) { return d.drawScreen() != nullptr; }},
        {"公示完毕", {}, click("CommitmentShown"), recorded(DrawEvents::CommitmentShown)},
        {"打印公示单",
         [](Day &d) {
             if (DrawScreen *screen = d.drawScreen())
                 screen->printer()->setPageLayout(ResultReport::a4Portrait());
         },
         click("PrintNotice"), recorded(DrawEvents::NoticePrinted)},
        {"公证随机数 confirmed",
         [](Day &d) {
             d.closePreview();
             d.drawControl<QLineEdit>(QStringLiteral("NotaryNumbers"))->setText(QStringLiteral("7 3 9 1 4 6"));
             d.dialogs.questionAnswers = {true};
         },
         click("NotaryNumbersConfirm"),
         [](Day &d) { return d.drawScreen() && d.drawScreen()->recordedDraw().notaryNumbersFixed(); }},
        {"参 数 applied",
         [](Day &d) {
             d.click(QStringLiteral("Command3_7"));
             d.drawControl<QLineEdit>(QStringLiteral("Text4_2"))->setText(QStringLiteral("5"));
         },
         click("Command1"), [](Day &d) { return d.drawScreen() && d.drawScreen()->session().drawCount() == 5; }},
        {"the start key",
         {},
         key(Qt::Key_CapsLock),
         [](Day &d) { return d.drawScreen() && d.drawScreen()->session().drawState() == DrawSession::Rolling; }},
        {"the reveal key",
         {},
         key(Qt::Key_Space),
         [](Day &d) { return d.drawScreen() && d.drawScreen()->session().hasUnsavedBatch(); }},
        {"保存结果",
         {},
         click("Command3_0"),
         [](Day &d) { return d.drawScreen() && !d.drawScreen()->session().hasUnsavedBatch(); }},
        {"打 印 the batch's sheet", {}, click("Command3_1"), recorded(DrawEvents::SheetPrinted)},
        {"下一批", [](Day &d) { d.closePreview(); }, click("Command3_8"),
         [](Day &d) { return d.drawScreen() && d.drawScreen()->session().drawState() == DrawSession::Ready; }},
        {"the start key again",
         {},
         key(Qt::Key_CapsLock),
         [](Day &d) { return d.drawScreen() && d.drawScreen()->session().drawState() == DrawSession::Rolling; }},
        {"the reveal key again",
         {},
         key(Qt::Key_Space),
         [](Day &d) { return d.drawScreen() && d.drawScreen()->session().hasUnsavedBatch(); }},
        {"下一批 with the batch discarded", [](Day &d) { d.dialogs.questionAnswers = {false}; }, click("Command3_8"),
         [](Day &d) { return d.drawScreen() && !d.drawScreen()->session().hasUnsavedBatch(); }},
        {"退 出", {}, click("Command3_9"), [](Day &d) { return d.drawScreen() == nullptr; }},
        {"导出中签结果 to .xlsx",
         {},
         [](Day &d) {
             d.exportTo("DCZQJG", QStringLiteral("导出/中签.xlsx"), {true, false});
         },
         [](Day &d) { return d.told(QStringLiteral("中签结果已导出到")); }},
        {"导出中签结果 to .csv",
         {},
         [](Day &d) {
             d.exportTo("DCZQJG", QStringLiteral("导出/中签.csv"), {false, false});
         },
         [](Day &d) { return d.told(QStringLiteral("中签结果已导出到")); }},
        {"导出中签结果 to a PDF notice",
         {},
         [](Day &d) { d.exportTo("DCZQJG", QStringLiteral("导出/公示.pdf"), {false}); },
         [](Day &d) { return d.told(QStringLiteral("中签结果已导出到")); }},
        {"导出公示网页",
         {},
         [](Day &d) { d.exportTo("DCGSWY", QStringLiteral("导出/公示.html"), {}); },
         [](Day &d) { return d.told(QStringLiteral("公示网页已导出到")); }},
        {"导出数据库 (the backup)",
         {},
         [](Day &d) {
             whenModal<BackupDialog>([&d](BackupDialog *dialog) {
                 ASSERT_NE(dialog, nullptr);
                 dialog->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(d.app.path(QStringLiteral("备份")));
                 QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
             });
             d.menu("DCSJK");
         },
         [](Day &d) { return d.told(QStringLiteral("文件复制成功完成!")); }},
        {"the draw screen restoring a batch a crash left unsaved", [](Day &d) { d.leaveABatchUnsaved(); },
         [](Day &d) { d.menu("SJSYH"); },
         [](Day &d) {
             return d.drawScreen() && d.drawScreen()->session().hasUnsavedBatch() &&
                    d.dialogs.texts().join(u'|').contains(QStringLiteral("按摇号记录恢复"));
         }},
        {"保存结果 of the restored batch",
         {},
         click("Command3_0"),
         [](Day &d) { return d.drawScreen() && !d.drawScreen()->session().hasUnsavedBatch(); }},
        {"退 出 after it", {}, click("Command3_9"), [](Day &d) { return d.drawScreen() == nullptr; }},
        {"an import giving up a batch a crash left unsaved",
         [](Day &d) {
             d.leaveABatchUnsaved();
             d.dialogs.questionAnswers = {false, true, true}; // not opened; given up; added to
             whenModal<HouseImportScreen>([](HouseImportScreen *screen) {
                 ASSERT_NE(screen, nullptr);
                 screen->close();
             });
         },
         [](Day &d) { d.menu("SJSYHSJ"); },
         [](Day &d) { return RecordedDraw::unsettledDraws(d.app.folder()).isEmpty(); }},
        {"清空数据库", [](Day &d) { d.dialogs.questionAnswers = {true}; }, [](Day &d) { d.menu("QKSJK"); },
         [](Day &d) { return d.told(QStringLiteral("数据库清空成功！")); }},
    };
}

// Watches the screen's thread over one step at a time, with the folder's disk slowed down.
class Watch
{
public:
    explicit Watch(const TempAppFolder &app)
    {
        fault_scope(canonical(app.path(QString())).constData());
        fault_watch_thread();
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            if (fault_syncs_under_way() > 0)
                ++m_ticksDuringSyncs;
        });
        m_ticker.start();
    }
    ~Watch()
    {
        fault_delay_syncs(0);
        fault_scope("");
    }
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

    void step(const char *what, const std::function<void()> &act, const std::function<bool()> &done,
              const ScriptedDialogs &dialogs)
    {
        SCOPED_TRACE(what);
        drain();
        fault_watch_reset();
        m_ticksDuringSyncs = 0;
        fault_delay_syncs(kSyncDelay);
        act();
        // Work a step left going (a list's copy for the record) is waited for by turning the loop.
        drain();
        fault_delay_syncs(0);
        EXPECT_EQ(fault_watched_syncs(), 0) << "first: " << fault_watched_first();
        EXPECT_EQ(fault_watched_renames(), 0) << "first: " << fault_watched_first();
        if (fault_syncs_seen() > 0) {
            EXPECT_GT(m_ticksDuringSyncs, 0) << fault_syncs_seen() << " syncs, and no turn of the loop meanwhile";
        }
        EXPECT_TRUE(done()) << "the step did not do its work: " << dialogs.lastText().toStdString();
    }

private:
    static void drain()
    {
        QApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([] { return fault_syncs_under_way() == 0; }, 20000));
    }

    QTimer m_ticker;
    int m_ticksDuringSyncs = 0;
};

TEST(ScreenThreadSyncs, NoStepOfTheDaySyncsOnTheScreensThread)
{
    Day d;
    Watch watch(d.app);
    const auto run = [&](const QList<Step> &list) {
        for (const Step &step : list) {
            if (step.prepare)
                step.prepare(d);
            watch.step(
                step.what, [&] { step.act(d); }, [&] { return step.done(d); }, d.dialogs);
        }
    };
    run(steps());
    ASSERT_TRUE(d.main);
    {
        globals().MenuChoice = 1;
        d.dialogs.questionAnswers = {true};
        HouseImportScreen screen(d.services, d.main.get());
        screen.load();
        screen.show();
        for (const ImportStep &step : importSteps())
            watch.step(
                step.what, [&] { step.act(d, screen); }, [&] { return step.done(d, screen); }, d.dialogs);
    }
    run(drawAndAfterSteps());
}

} // namespace
