// The main window's long commands (export, backup, clearing) run off the screen's thread on a
// lottery day's data: while each is held on its worker the operator clicks, presses keys and
// tries to close the windows; afterwards every applicant and house is in exactly one place,
// the command said what it says today, and nothing said to be done is missing on disk.
#include "BackupDialog.h"
#include "DayFolder.h"
#include "Globals.h"
#include "HeldWork.h"
#include "IntervalTimer.h"
#include "MainWindow.h"
#include "ResultDatabase.h"
#include "ResultStore.h"
#include "SaveScenario.h"
#include "ScriptedDialogs.h"
#include "Startup.h"
#include "TempAppFolder.h"
#include "WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The single group of the draw. The applicants, houses and winners files below carry it in their
// names, and SaveScenario gets it too.
const QString kGroup = QStringLiteral("一居室");
// Paths relative to 数据库. The backup check looks for the same relative paths under 备份, and the
// clearing check expects these files to be gone.
const QStringList kDataFiles = {QStringLiteral("摇号数据/一居室申购名单.txt"),
                                QStringLiteral("摇号数据/一居室房源编号.txt"),
                                QStringLiteral("中签数据/一居室中签名单.txt")};

// The caption of the work panel on screen, wherever it is shown; empty when none is.
QString shownCaption()
{
    // The search covers the widgets of the whole application, because the panel can sit in the
    // main window or in the backup dialog. A hidden panel is passed over, so a caption left in it
    // does not count as shown.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == QStringLiteral("BusyCaption") && widget->isVisible())
            return static_cast<QLabel *>(widget)->text();
    }
    return QString();
}

// Two batches of a house draw saved through the result store, and the main window up over them.
struct Day
{
    Day()
    {
        globals() = Globals{};
        DayFolder::writeHouseFormSettings(app);
        DayFolder::writePicture(app);
        QString error;
        EXPECT_TRUE(scenario.seed(&error)) << error.toStdString();
        std::mt19937 random(11);
        for (int batch = 0; batch < 2; ++batch) {
            BatchRecord record;
            EXPECT_TRUE(scenario.drawBatch(SaveScenario::Form::Houses, 8, random, &record, &error))
                << error.toStdString();
            EXPECT_TRUE(ResultStore(app.folder()).save(record, &error)) << error.toStdString();
        }
        EXPECT_EQ(scenario.violations(), QStringList());
        services = AppServices{app.folder(), &dialogs, nullptr};
        main = Startup::openMainWindow(services, [](MainWindow &window) {
            window.resize(1024, 768);
            window.show();
        });
        EXPECT_TRUE(main);
        QApplication::processEvents();
    }

    // What an operator does while the work runs: the menu, keys, closing the main window.
    void pokeMainWindow()
    {
        // Right click and the Menu key are two ways to ask for the popup menu. Whether close() was
        // accepted is stored and not tested here, since the command is still running at this
        // point.
        QTest::mouseClick(main.get(), Qt::RightButton, {}, QPoint(200, 200));
        QTest::keyClick(main.get(), Qt::Key_Escape);
        QTest::keyClick(main.get(), Qt::Key_Menu);
        mainClosed = main->close();
    }

    // The ID numbers of the winners as the winners file holds them.
    QStringList winnerIds() const
    {
        // An ID number is 17 digits followed by a digit or X. A line without one gives an empty
        // capture and is skipped, so headings or blank lines do not raise the count.
        static const QRegularExpression id(QStringLiteral("\\d{17}[\\dX]"));
        QStringList ids;
        for (const QString &line : app.readText(QStringLiteral("数据库/中签数据/一居室中签名单.txt")).split(u'\n')) {
            const QString found = id.match(line).captured();
            if (!found.isEmpty())
                ids.append(found);
        }
        return ids;
    }

    // A failed read fails the test by itself, so a count of 0 cannot pass for a cleared table when
    // the database was unreadable.
    qsizetype rowsOf(ResultDatabase::Table table) const
    {
        QList<ResultRow> rows;
        QString error;
        EXPECT_TRUE(ResultDatabase(app.folder().databaseFile()).readRows(table, &rows, &error)) << error.toStdString();
        return rows.size();
    }

    // The order of the members matters: scenario is built from app.folder(), so app has to come
    // first, and main comes after dialogs and services, so the window is destroyed before the
    // objects it was given.
    TempAppFolder app;
    QTemporaryDir elsewhere;
    ScriptedDialogs dialogs;
    AppServices services;
    SaveScenario scenario{app.folder(), kGroup, 60, 60};
    std::unique_ptr<MainWindow> main;
    // Starts as true so that the later check for false fails when pokeMainWindow never ran.
    bool mainClosed = true;
};

// One command with its three stages: start triggers it and returns when the command is over,
// during runs while the step with this caption is held, and check looks at the messages and the
// disk afterwards.
struct Case
{
    const char *what;
    QString caption; // of the step held on its worker
    std::function<void(Day &)> start;
    std::function<void(Day &)> during; // besides poking the main window
    std::function<void(Day &)> check;
};

TEST(MenuBackgroundWork, InputDuringExportBackupAndClearingIsIgnoredAndTheDataStaysWhole)
{
    const Case cases[] = {
        {"export with full ID numbers",
         QStringLiteral("正在导出…"),
         [](Day &d) {
             d.dialogs.fileAnswers = {QDir(d.elsewhere.path()).filePath(QStringLiteral("中签.csv"))};
             d.dialogs.questionAnswers = {false};
             d.main->menuItem(QStringLiteral("DCZQJG"))->trigger();
         },
         {},
         [](Day &d) {
             const QString path = QDir(d.elsewhere.path()).filePath(QStringLiteral("中签.csv"));
             ASSERT_EQ(d.dialogs.shown.size(), 3) << d.dialogs.texts().join(u'|').toStdString();
             EXPECT_EQ(d.dialogs.shown[0].kind, QStringLiteral("save"));
             EXPECT_EQ(d.dialogs.shown[1].text, QStringLiteral("导出的中签名单是否用于公示？\n"
                                                               "选“是”：身份证号只显示前4位和后4位（如 "
                                                               "4201********0570）。\n"
                                                               "选“否”：导出完整身份证号，仅供内部存档使用。"));
             EXPECT_TRUE(d.dialogs.lastText().startsWith(
                 QStringLiteral("中签结果已导出到“%1”。").arg(QDir::toNativeSeparators(path))))
                 << d.dialogs.lastText().toStdString();
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             const QString written = QString::fromUtf8(file.readAll());
             const QStringList ids = d.winnerIds();
             EXPECT_EQ(ids.size(), 16);
             for (const QString &id : ids)
                 EXPECT_TRUE(written.contains(id)) << id.toStdString();
         }},
        {"export into a folder that is not there",
         QStringLiteral("正在导出…"),
         [](Day &d) {
             d.dialogs.fileAnswers = {QDir(d.elsewhere.path()).filePath(QStringLiteral("没有/公示.pdf"))};
             d.main->menuItem(QStringLiteral("DCZQJG"))->trigger();
         },
         {},
         [](Day &d) {
             ASSERT_EQ(d.dialogs.shown.size(), 2);
             EXPECT_EQ(d.dialogs.shown[1].icon, Dialogs::Icon::Warning);
             EXPECT_FALSE(d.dialogs.lastText().contains(QStringLiteral("已导出")))
                 << d.dialogs.lastText().toStdString();
             EXPECT_FALSE(QFile::exists(QDir(d.elsewhere.path()).filePath(QStringLiteral("没有/公示.pdf"))));
         }},
        {"backup, its buttons clicked and the dialog closed meanwhile", QStringLiteral("正在备份…"),
         [](Day &d) {
             whenModal<BackupDialog>([&d](BackupDialog *dialog) {
                 ASSERT_NE(dialog, nullptr);
                 dialog->findChild<QLineEdit *>(QStringLiteral("Text1"))
                     ->setText(QDir(d.elsewhere.path()).filePath(QStringLiteral("备份")));
                 QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
             });
             d.main->menuItem(QStringLiteral("DCSJK"))->trigger();
         },
         [](Day &) {
             auto *dialog = qobject_cast<BackupDialog *>(QApplication::activeModalWidget());
             ASSERT_NE(dialog, nullptr);
             QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
             QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
             QTest::keyClick(dialog, Qt::Key_Escape);
             EXPECT_FALSE(dialog->close());
             EXPECT_TRUE(dialog->isVisible());
         },
         [](Day &d) {
             // One copy, one message, no file dialog from 浏览.
             ASSERT_EQ(d.dialogs.shown.size(), 1) << d.dialogs.texts().join(u'|').toStdString();
             EXPECT_EQ(d.dialogs.lastText(), QStringLiteral("文件复制成功完成!"));
             EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
             for (const QString &file : kDataFiles) {
                 QFile copy(QDir(d.elsewhere.path()).filePath(QStringLiteral("备份/") + file));
                 ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << file.toStdString();
                 EXPECT_EQ(copy.readAll(), d.app.readBytes(QStringLiteral("数据库/") + file)) << file.toStdString();
             }
         }},
        {"clearing",
         QStringLiteral("正在清空数据库…"),
         [](Day &d) { d.main->menuItem(QStringLiteral("QKSJK"))->trigger(); },
         {},
         [](Day &d) {
             ASSERT_EQ(d.dialogs.shown.size(), 2) << d.dialogs.texts().join(u'|').toStdString();
             EXPECT_EQ(d.dialogs.shown[0].kind, QStringLiteral("question"));
             EXPECT_EQ(d.dialogs.lastText(), QStringLiteral("数据库清空成功！"));
             for (const QString &file : kDataFiles)
                 EXPECT_FALSE(QFile::exists(d.app.path(QStringLiteral("数据库/") + file))) << file.toStdString();
             EXPECT_EQ(d.rowsOf(ResultDatabase::Table::Results), 0);
             EXPECT_EQ(d.rowsOf(ResultDatabase::Table::Printed), 0);
             EXPECT_FALSE(d.main->pictureTimer()->isTicking());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Day d;
        ASSERT_TRUE(d.main);
        QString caption;
        HeldWork held(
            c.caption,
            [&] {
                caption = shownCaption();
                d.pokeMainWindow();
                if (c.during)
                    c.during(d);
            },
            [&] { return !shownCaption().isEmpty(); });
        c.start(d);
        ASSERT_TRUE(held.acted());
        EXPECT_EQ(caption, c.caption);
        EXPECT_TRUE(shownCaption().isEmpty()) << "the panel is gone with the work";
        EXPECT_FALSE(d.mainClosed);
        EXPECT_TRUE(d.main->isVisible());
        EXPECT_FALSE(d.main->popupMenu()->isVisible());
        c.check(d);
        if (c.caption != QStringLiteral("正在清空数据库…")) {
            EXPECT_EQ(d.scenario.violations(), QStringList());
        }
    }
}

} // namespace
