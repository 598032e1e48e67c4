#include "MenuCommands.h"
#include "MainWindow.h"
#include "Globals.h"
#include "IntervalTimer.h"
#include "ResultDatabase.h"
#include "ScriptedDialogs.h"
#include "Startup.h"
#include "TempAppFolder.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSqlDatabase>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Table = ResultDatabase::Table;

// Lies directly in the draw data folder and must go, including a name without an extension, so
// removal can't depend on .txt. The failure test locks the entry at index 1, so the order matters.
const QStringList kDrawData = {
    QStringLiteral("数据库/摇号数据/一居室申购名单.txt"), QStringLiteral("数据库/摇号数据/一居室房源编号.txt"),
    QStringLiteral("数据库/摇号数据/二居室申购名单.txt"), QStringLiteral("数据库/摇号数据/说明")};
// Includes a name with a leading dot, which a plain folder listing leaves out on Unix. The failure
// test locks index 0 and expects index 1 to be deleted all the same.
const QStringList kWinners = {QStringLiteral("数据库/中签数据/一居室中签名单.txt"),
                              QStringLiteral("数据库/中签数据/一居室候补中签名单.txt"),
                              QStringLiteral("数据库/中签数据/.隐藏")};
// What clearing must leave exactly as it was.
const QStringList kKept = {QStringLiteral("Parameter.ini"),
                           QStringLiteral("LOOG/1.jpg"),
                           QStringLiteral("LOOG/2.jpg"),
                           QStringLiteral("LOOG/3.jpg"),
                           QStringLiteral("数据库/摇号数据/旧/保留.txt"),
                           QStringLiteral("数据库/中签数据/归档/2023中签名单.txt"),
                           QStringLiteral("数据库/备注.txt")};

// Two rows for one category; without a house the last field is a null string.
QList<ResultRow> rows(const QString &category, bool withHouse)
{
    return {{QStringLiteral("1"), QStringLiteral("张三"), category, withHouse ? QStringLiteral("1-101") : QString()},
            {QStringLiteral("2"), QStringLiteral("李四"), category, withHouse ? QStringLiteral("1-102") : QString()}};
}

// Runs SQL on the database file directly, to break it the way an operator's machine might.
void execRaw(const QString &file, const QString &sql)
{
    // A name of its own keeps this connection from replacing the default one or one opened by the
    // program.
    const QString name = QStringLiteral("clearing-test-raw");
    {
        // The inner block destroys the query and the database object before removeDatabase, which
        // must not be called while either still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

struct ClearingFixture
{
    ClearingFixture()
    {
        globals() = Globals{};
        for (int i = 1; i <= 3; ++i) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(QColor(i * 60, 0, 0));
            picture.save(app.path(QStringLiteral("LOOG/%1.jpg").arg(i)), "JPG");
        }
        for (const QString &file : kDrawData + kWinners + kKept) {
            if (!file.endsWith(QStringLiteral(".jpg")) && file != QStringLiteral("Parameter.ini"))
                app.writeText(file, file + QStringLiteral("\r\n"));
        }
        QString error;
        EXPECT_TRUE(database().appendRows(Table::Results, rows(QStringLiteral("一居室"), false), &error))
            << error.toStdString();
        EXPECT_TRUE(database().appendRows(Table::Printed, rows(QStringLiteral("一居室"), true), &error))
            << error.toStdString();
        services = AppServices{app.folder(), &dialogs, nullptr};
        main = Startup::openMainWindow(services);
        EXPECT_TRUE(main);
        main->showNextPicture();
        main->showNextPicture(); // picture 2 with the support line scrolling
        for (const QString &file : kKept)
            kept.insert(file, app.readBytes(file));
    }

    ResultDatabase database() const { return ResultDatabase(app.folder().databaseFile()); }

    // A read that fails is reported as a test failure, so an empty list from a broken table does
    // not pass for a cleared one.
    QList<ResultRow> tableRows(Table table) const
    {
        QList<ResultRow> result;
        QString error;
        EXPECT_TRUE(database().readRows(table, &result, &error)) << error.toStdString();
        return result;
    }

    bool exists(const QString &relative) const { return QFileInfo::exists(app.path(relative)); }

    // Besides the bytes, the database file and both folders have to exist still: clearing empties
    // them but does not remove them.
    void expectKeptUnchanged() const
    {
        for (auto it = kept.begin(); it != kept.end(); ++it)
            EXPECT_EQ(app.readBytes(it.key()), it.value()) << it.key().toStdString();
        EXPECT_TRUE(QFileInfo(app.folder().databaseFile()).isFile());
        EXPECT_TRUE(QFileInfo(app.folder().drawDataFolder()).isDir());
        EXPECT_TRUE(QFileInfo(app.folder().winnersFolder()).isDir());
    }

    static void expectClearingQuestion(const ScriptedDialogs::Shown &shown)
    {
        EXPECT_EQ(shown.kind, QStringLiteral("question"));
        EXPECT_EQ(shown.title, QStringLiteral("信息系统提示"));
        EXPECT_EQ(shown.text, QStringLiteral("确定要清空数据库吗？所有摇号数据和中签数据将被删除。"));
        // With No as the default, a hasty Enter deletes nothing.
        EXPECT_EQ(shown.defaultAnswer, Dialogs::Answer::No);
    }

    void expectPictureShowStopped() const
    {
        EXPECT_FALSE(main->pictureTimer()->isTicking());
        EXPECT_FALSE(main->supportLineTimer()->isTicking());
        EXPECT_FALSE(main->supportLine()->isVisibleTo(main.get()));
        EXPECT_TRUE(main->shownPicture().endsWith(QStringLiteral("1.jpg")));
    }

    TempAppFolder app;
    ScriptedDialogs dialogs;
    AppServices services;
    std::unique_ptr<MainWindow> main;
    QMap<QString, QByteArray> kept;
};

TEST(DatabaseClearing, ClearsListsAndTablesTwiceInARowAndKeepsTheRest)
{
    ClearingFixture fixture;
    ASSERT_TRUE(fixture.main);
    ASSERT_TRUE(fixture.main->supportLine()->isVisibleTo(fixture.main.get()));
    const Globals before = globals();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        fixture.dialogs.clear();
        fixture.dialogs.questionAnswers = {true};
        fixture.main->menuItem(QStringLiteral("QKSJK"))->trigger();
        ASSERT_EQ(fixture.dialogs.shown.size(), 2);
        fixture.expectClearingQuestion(fixture.dialogs.shown[0]);
        EXPECT_EQ(fixture.dialogs.shown[1].text, QStringLiteral("数据库清空成功！"));
        EXPECT_EQ(fixture.dialogs.shown[1].title, QStringLiteral("信息系统提示"));
        EXPECT_EQ(fixture.dialogs.shown[1].icon, Dialogs::Icon::Information);
        for (const QString &file : kDrawData + kWinners)
            EXPECT_FALSE(fixture.exists(file)) << file.toStdString();
        EXPECT_EQ(fixture.tableRows(Table::Results), QList<ResultRow>());
        EXPECT_EQ(fixture.tableRows(Table::Printed), QList<ResultRow>());
        fixture.expectKeptUnchanged();
        fixture.expectPictureShowStopped();
    }
    EXPECT_EQ(globals().GroupName1, before.GroupName1);
    EXPECT_EQ(globals().DrawTitle, before.DrawTitle);
    // The show stays stopped: later ticks of nothing change nothing.
    fixture.main->showNextPicture();
    EXPECT_FALSE(fixture.main->pictureTimer()->isTicking());
}

TEST(DatabaseClearing, FailureStopsThereIsReportedAndEarlierStepsStayDone)
{
    // Listed in the order the steps run, because the checks below compare them: failsAt > Winners
    // means that both folders had already been emptied.
    enum Step { DrawData, Winners, Printed, Results };
    struct Case
    {
        const char *name;
        // Runs after the fixture is complete, so the damage is done to a filled database and an
        // open window.
        std::function<void(ClearingFixture &)> breakIt;
        Step failsAt;
        QString named; // part of the message
    };
    const Case cases[] = {
        {"read-only draw data file",
         [](ClearingFixture &f) {
             // On Unix the permissions of a file do not prevent its removal, so the refusal
             // expected here has to come from the clearing code itself.
             QFile::setPermissions(f.app.path(kDrawData[1]), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
         },
         DrawData, QStringLiteral("一居室房源编号.txt")},
        {"read-only winners file",
         [](ClearingFixture &f) { QFile::setPermissions(f.app.path(kWinners[0]), QFileDevice::ReadOwner); }, Winners,
         QStringLiteral("一居室中签名单.txt")},
        {"winners folder missing",
         [](ClearingFixture &f) { QDir(f.app.path(QStringLiteral("数据库/中签数据"))).removeRecursively(); }, Winners,
         QStringLiteral("中签数据")},
        {"read-only database file",
         [](ClearingFixture &f) { QFile::setPermissions(f.app.folder().databaseFile(), QFileDevice::ReadOwner); },
         Printed, QStringLiteral("data.db")},
        {"result table missing",
         [](ClearingFixture &f) {
             // Only the last step needs this table, so the printed table is emptied before the
             // failure shows.
             execRaw(f.app.folder().databaseFile(), QStringLiteral("DROP TABLE \"中签结果表\""));
         },
         Results, QStringLiteral("中签结果表")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearingFixture fixture;
        ASSERT_TRUE(fixture.main);
        c.breakIt(fixture);
        fixture.dialogs.questionAnswers = {true};
        // Called directly and not through the menu, because the return value is checked too.
        EXPECT_FALSE(fixture.main->commands()->clearDatabase());

        ASSERT_EQ(fixture.dialogs.shown.size(), 2);
        const QString message = fixture.dialogs.lastText();
        EXPECT_NE(message, QStringLiteral("数据库清空成功！"));
        EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
        EXPECT_EQ(fixture.dialogs.shown[1].icon, Dialogs::Icon::Warning);
        // The show stops even when clearing fails part of the way.
        fixture.expectPictureShowStopped();

        // Files of a folder that failed go as far as they can; later steps do not run.
        for (const QString &file : kDrawData) {
            // True for one file in one case: the locked file. Its neighbours must go even when it
            // can't, and in the other cases this folder is already empty.
            const bool stays = c.failsAt == DrawData && file == kDrawData[1];
            EXPECT_EQ(fixture.exists(file), stays) << file.toStdString();
        }
        if (c.failsAt == DrawData) {
            // The winners step comes after the failed one, so its files are untouched.
            for (const QString &file : kWinners)
                EXPECT_TRUE(fixture.exists(file)) << file.toStdString();
        } else if (c.failsAt == Winners && fixture.exists(QStringLiteral("数据库/中签数据"))) {
            EXPECT_TRUE(fixture.exists(kWinners[0]));
            EXPECT_FALSE(fixture.exists(kWinners[1]));
        } else if (c.failsAt > Winners) {
            for (const QString &file : kWinners)
                EXPECT_FALSE(fixture.exists(file)) << file.toStdString();
        }
        // Undoes the read-only case, so the tables can be opened normally for the checks below.
        QFile::setPermissions(fixture.app.folder().databaseFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Empty only if that step succeeded. For a failure at Printed the comparison is false and
        // the rows must still be there; for Results it is true.
        EXPECT_EQ(fixture.tableRows(Table::Printed).isEmpty(), c.failsAt > Printed);
        // In the Results case the table was dropped and can't be read. In the others that step
        // never ran, so both rows remain.
        if (c.failsAt != Results) {
            EXPECT_EQ(fixture.tableRows(Table::Results).size(), 2);
        }
        // Checks two files and not the whole kept list, because the case that removes the winners
        // folder takes the archived list with it.
        for (const QString &file : {QStringLiteral("Parameter.ini"), QStringLiteral("LOOG/1.jpg")})
            EXPECT_EQ(fixture.app.readBytes(file), fixture.kept.value(file));
    }
}

// The operator opens the menu from the keyboard, goes down to 清空数据库 and
// presses Enter; the question comes first, and No (its default) keeps everything.
TEST(DatabaseClearing, AsksFirstAndNoKeepsEverything)
{
    ClearingFixture fixture;
    ASSERT_TRUE(fixture.main);
    MainWindow &main = *fixture.main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QMap<QString, QByteArray> before;
    for (const QString &file : kDrawData + kWinners)
        before.insert(file, fixture.app.readBytes(file));

    auto chooseClearing = [&] {
        QTest::keyClick(&main, Qt::Key_Menu);
        EXPECT_TRUE(main.popupMenu()->isVisible());
        QTest::keyClick(main.popupMenu(), Qt::Key_Down);
        EXPECT_EQ(main.popupMenu()->activeAction(), main.menuItem(QStringLiteral("QKSJK")));
        QTest::keyClick(main.popupMenu(), Qt::Key_Return);
    };

    fixture.dialogs.questionAnswers = {false};
    chooseClearing();
    ASSERT_EQ(fixture.dialogs.shown.size(), 1);
    fixture.expectClearingQuestion(fixture.dialogs.shown[0]);
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(fixture.app.readBytes(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(fixture.tableRows(Table::Results).size(), 2);
    EXPECT_EQ(fixture.tableRows(Table::Printed).size(), 2);
    // Declining is not clearing: the picture show goes on.
    EXPECT_TRUE(main.pictureTimer()->isTicking());
    EXPECT_TRUE(main.supportLine()->isVisibleTo(&main));

    fixture.dialogs.clear();
    fixture.dialogs.questionAnswers = {true};
    chooseClearing();
    ASSERT_EQ(fixture.dialogs.shown.size(), 2);
    EXPECT_EQ(fixture.dialogs.lastText(), QStringLiteral("数据库清空成功！"));
    for (const QString &file : kDrawData + kWinners)
        EXPECT_FALSE(fixture.exists(file)) << file.toStdString();
    EXPECT_TRUE(fixture.tableRows(Table::Results).isEmpty());
}

} // namespace
