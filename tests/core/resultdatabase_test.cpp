/*
 * Drives ResultDatabase against a real SQLite file in a temporary folder and checks what it
 * stores, deletes, rolls back and reports. The tests write through appendRows, replaceRows,
 * deleteAllRows or a transaction and read back through the fixture's read helper. Where the
 * schema, a column type or an extra column matters, a RawConnection prepares or inspects the same
 * file directly. The last tests make the file unusable and expect an error text and unchanged
 * content. Checks on ourConnections make sure that no database connection outlives an operation.
 */
#include "QtPrinters.h"
#include "RawConnection.h"
#include "ResultDatabase.h"
#include "TempAppFolder.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using Table = ResultDatabase::Table;

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay outside the unnamed
// namespace below; a failed comparison then shows the four texts instead of raw bytes.
inline void PrintTo(const ResultRow &row, std::ostream *out)
{
    *out << "{" << row.number.toStdString() << " | " << row.content.toStdString() << " | " << row.category.toStdString()
         << " | " << row.house.toStdString() << "}";
}

namespace {

QList<ResultRow> sampleRows()
{
    return {
        {QStringLiteral(" 1"), QStringLiteral("李  明  123456789012345678  东门社区"), QStringLiteral("一居室"),
         QStringLiteral("3-203")},
        {QStringLiteral(" 2"), QStringLiteral("欧阳小明  110101199001011234  "), QStringLiteral("一居室"), QString()},
        // Text that looks like SQL is stored as it stands.
        {QStringLiteral(" 3"), QStringLiteral("x'); DELETE FROM \"中签结果表\"; --"), QStringLiteral("一居室"),
         QStringLiteral("1=2")},
    };
}

// Works on its own copy, so the caller's rows keep their houses. A cleared QString equals an empty
// one, so the result matches rows read back with either.
QList<ResultRow> withoutHouse(QList<ResultRow> rows)
{
    for (ResultRow &row : rows)
        row.house.clear();
    return rows;
}

// Connection names under the test-raw- prefix are dropped, so the list can be empty even while a
// test still holds its RawConnection open.
QStringList ourConnections()
{
    QStringList names = QSqlDatabase::connectionNames();
    names.removeIf([](const QString &name) { return name.startsWith(QStringLiteral("test-raw-")); });
    return names;
}

struct DatabaseTest : ::testing::Test
{
    // Declared before db, which takes its path from this folder: members are built in this order
    // and destroyed in reverse.
    TempAppFolder app;
    ResultDatabase db{app.folder().databaseFile()};
    QString error;

    QList<ResultRow> read(Table table)
    {
        QList<ResultRow> rows;
        EXPECT_TRUE(db.readRows(table, &rows, &error)) << error.toStdString();
        return rows;
    }
};

TEST_F(DatabaseTest, CreatesMissingFileWithBothTablesAndSchemaVersion)
{
    ASSERT_FALSE(QFile::exists(db.file()));
    EXPECT_TRUE(read(Table::Printed).isEmpty());
    ASSERT_TRUE(QFile::exists(db.file()));

    RawConnection raw(db.file());
    EXPECT_EQ(raw.column(QStringLiteral("PRAGMA user_version")),
              QStringList{QString::number(ResultDatabase::kSchemaVersion)});
    EXPECT_EQ(raw.column(QStringLiteral("SELECT name FROM pragma_table_info('中签结果表')")),
              (QStringList{QStringLiteral("序号"), QStringLiteral("内容"), QStringLiteral("类别")}));
    EXPECT_EQ(
        raw.column(QStringLiteral("SELECT name FROM pragma_table_info('中签结果付表')")),
        (QStringList{QStringLiteral("序号"), QStringLiteral("内容"), QStringLiteral("类别"), QStringLiteral("房屋")}));
    EXPECT_EQ(raw.column(QStringLiteral("SELECT DISTINCT type FROM pragma_table_info('中签结果付表')")),
              QStringList{QStringLiteral("TEXT")});
}

TEST_F(DatabaseTest, AppendsBoundValuesAndReadsThemBackInInsertionOrder)
{
    const QList<ResultRow> rows = sampleRows();
    ASSERT_TRUE(db.appendRows(Table::Printed, rows, &error)) << error.toStdString();
    ASSERT_TRUE(db.appendRows(Table::Printed, {rows.at(0)}, &error)) << error.toStdString();
    ASSERT_TRUE(db.appendRows(Table::Results, rows, &error)) << error.toStdString();

    EXPECT_EQ(read(Table::Printed), (QList<ResultRow>{rows.at(0), rows.at(1), rows.at(2), rows.at(0)}));
    // 中签结果表 has no 房屋 column: the house is not stored there.
    EXPECT_EQ(read(Table::Results), withoutHouse(rows));

    // Empty texts are stored as texts, not as NULL.
    RawConnection raw(db.file());
    // The second sample row has a null QString as house. typeof would say null had it been bound
    // as NULL, a difference that comparing the rows read back might not show.
    EXPECT_EQ(
        raw.column(QStringLiteral("SELECT typeof(\"房屋\") FROM \"中签结果付表\" ORDER BY rowid")),
        (QStringList{QStringLiteral("text"), QStringLiteral("text"), QStringLiteral("text"), QStringLiteral("text")}));
    EXPECT_EQ(ourConnections(), QStringList()) << "every operation removes its connection";
}

TEST_F(DatabaseTest, ReadOrderIsInsertionOrderNotTextOrder)
{
    QList<ResultRow> rows;
    // Sorted as text these would come out as 1, 100, 19, 2 and sorted as numbers as 1, 2, 19, 100,
    // so neither order can pass for the order of insertion.
    for (int number : {19, 2, 100, 1})
        rows.append({QStringLiteral(" %1").arg(number), QStringLiteral("x"), QStringLiteral("一居室"), QString()});
    ASSERT_TRUE(db.appendRows(Table::Results, rows, &error)) << error.toStdString();
    EXPECT_EQ(read(Table::Results), rows);
}

TEST_F(DatabaseTest, DeleteAndReplaceTouchOnlyTheirTable)
{
    const QList<ResultRow> rows = sampleRows();
    ASSERT_TRUE(db.appendRows(Table::Results, rows, &error));
    ASSERT_TRUE(db.appendRows(Table::Printed, rows, &error));

    // Two replacements in a row: after the first only row 3 is left, after the second only row 2.
    // A replacement that merely appended would leave more than one row.
    ASSERT_TRUE(db.replaceRows(Table::Printed, {rows.at(2)}, &error)) << error.toStdString();
    ASSERT_TRUE(db.replaceRows(Table::Printed, {rows.at(1)}, &error)) << error.toStdString();
    EXPECT_EQ(read(Table::Printed), QList<ResultRow>{rows.at(1)});

    ASSERT_TRUE(db.deleteAllRows(Table::Printed, &error)) << error.toStdString();
    EXPECT_TRUE(read(Table::Printed).isEmpty());
    EXPECT_EQ(read(Table::Results), withoutHouse(rows));

    ASSERT_TRUE(db.deleteAllRows(Table::Results, &error)) << error.toStdString();
    EXPECT_TRUE(read(Table::Results).isEmpty());
}

TEST_F(DatabaseTest, UncommittedTransactionLeavesNoRows)
{
    // One row is stored first, so that an undone transaction can be told apart from a lasting
    // delete (no rows) and a lasting append (three rows).
    ASSERT_TRUE(db.appendRows(Table::Results, {sampleRows().at(0)}, &error));
    {
        // The block ends without commit, so destroying the transaction has to undo its delete and
        // its appends.
        const auto transaction = db.begin(&error);
        ASSERT_TRUE(transaction) << error.toStdString();
        ASSERT_TRUE(transaction->deleteAllRows(Table::Results, &error));
        ASSERT_TRUE(transaction->appendRows(Table::Results, sampleRows(), &error));
    }
    EXPECT_EQ(read(Table::Results), QList<ResultRow>{withoutHouse(sampleRows()).at(0)});

    // This one can write only if the abandoned one has released its lock. The rows are counted
    // while the object is still in scope, so commit itself has to make them visible: 1 + 1 = 2.
    const auto transaction = db.begin(&error);
    ASSERT_TRUE(transaction) << error.toStdString();
    ASSERT_TRUE(transaction->appendRows(Table::Results, {sampleRows().at(1)}, &error));
    ASSERT_TRUE(transaction->commit(&error)) << error.toStdString();
    EXPECT_EQ(read(Table::Results).size(), 2);
}

TEST_F(DatabaseTest, ExistingTablesWithoutVersionAndWithFurtherColumnsAreUsed)
{
    {
        RawConnection raw(db.file());
        ASSERT_TRUE(raw.exec(QStringLiteral(
            "CREATE TABLE \"中签结果表\" (\"序号\" TEXT, \"内容\" TEXT, \"类别\" TEXT, \"备注\" TEXT)")));
        ASSERT_TRUE(raw.exec(QStringLiteral("INSERT INTO \"中签结果表\" VALUES (' 7', '旧', '二居室', '手工')")));
    }
    ASSERT_TRUE(db.appendRows(Table::Results, {sampleRows().at(0)}, &error)) << error.toStdString();
    const QList<ResultRow> rows = read(Table::Results);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).content, QStringLiteral("旧"));
    EXPECT_EQ(rows.at(1), withoutHouse(sampleRows()).at(0));
    EXPECT_TRUE(read(Table::Printed).isEmpty()) << "the missing table is created";
    RawConnection raw(db.file());
    // ifnull turns NULL into the text NULL, which shows that the appended row left the extra
    // column unset and that the old row kept its 手工.
    EXPECT_EQ(raw.column(QStringLiteral("SELECT ifnull(\"备注\", 'NULL') FROM \"中签结果表\" ORDER BY rowid")),
              (QStringList{QStringLiteral("手工"), QStringLiteral("NULL")}));
}

// Each way the file can be unusable, tried on every operation: the operation
// fails, says which file and why, and the rows stay as they were.
TEST_F(DatabaseTest, FailuresNameTheFileAndTheReasonAndChangeNothing)
{
    // An empty breakIt stands for the case in which a second connection holds a lock instead of
    // the file being changed.
    struct Case
    {
        const char *name;
        std::function<void(TempAppFolder &, const QString &)> breakIt;
        QString reason;
        // For the locked case the read comes after the lock is released; for the read-only file it
        // runs while the file is still read-only.
        bool rowsReadableWhileBroken;
    };
    const Case cases[] = {
        {"locked", nullptr, QStringLiteral("锁定"), true},
        {"read-only file",
         [](TempAppFolder &, const QString &file) {
             QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
         },
         QStringLiteral("只读"), true},
        {"missing table",
         [](TempAppFolder &, const QString &file) {
             RawConnection raw(file);
             raw.exec(QStringLiteral("DROP TABLE \"中签结果付表\""));
         },
         QStringLiteral("缺少数据表“中签结果付表”"), false},
    };
    for (const Case &c : cases) {
        TempAppFolder folder;
        ResultDatabase target(folder.folder().databaseFile());
        // Keeps the locked case short, since each of its three writes may wait for the lock until
        // the timeout ends.
        target.setBusyTimeout(50);
        ASSERT_TRUE(target.appendRows(Table::Printed, sampleRows(), &error)) << error.toStdString();
        std::optional<RawConnection> locker;
        if (c.breakIt) {
            c.breakIt(folder, target.file());
        } else {
            locker.emplace(target.file());
            ASSERT_TRUE(locker->exec(QStringLiteral("BEGIN EXCLUSIVE")));
        }

        QString failure;
        EXPECT_FALSE(target.appendRows(Table::Printed, sampleRows(), &failure)) << c.name;
        EXPECT_TRUE(failure.contains(target.file()) && failure.contains(c.reason))
            << c.name << ": " << failure.toStdString();
        failure.clear();
        EXPECT_FALSE(target.deleteAllRows(Table::Printed, &failure)) << c.name;
        EXPECT_TRUE(failure.contains(c.reason)) << c.name << ": " << failure.toStdString();
        failure.clear();
        EXPECT_FALSE(target.replaceRows(Table::Printed, {}, &failure)) << c.name;
        EXPECT_TRUE(failure.contains(c.reason)) << c.name << ": " << failure.toStdString();

        // Closes the locking connection, which ends its transaction; without this the read below
        // would meet the lock. Does nothing in the cases that have no locker.
        locker.reset();
        if (c.rowsReadableWhileBroken) {
            QList<ResultRow> rows;
            ASSERT_TRUE(target.readRows(Table::Printed, &rows, &failure)) << c.name << ": " << failure.toStdString();
            EXPECT_EQ(rows, sampleRows()) << c.name;
        } else {
            QList<ResultRow> rows;
            EXPECT_FALSE(target.readRows(Table::Printed, &rows, &failure)) << c.name;
            EXPECT_TRUE(failure.contains(c.reason)) << c.name << ": " << failure.toStdString();
        }
        EXPECT_EQ(ourConnections(), QStringList()) << c.name;
    }
}

TEST_F(DatabaseTest, CorruptOrMisplacedFileIsReportedNotReplaced)
{
    // 39 bytes repeated 200 times make 7800 bytes, well past the 100 bytes of an SQLite header, so
    // the file is judged by its content and not by being too short.
    const QByteArray junk = QByteArray("this is not a database, it was damaged\n").repeated(200);
    app.writeBytes(QStringLiteral("data.db"), junk);
    EXPECT_FALSE(db.appendRows(Table::Results, sampleRows(), &error));
    EXPECT_TRUE(error.contains(db.file()) && error.contains(QStringLiteral("损坏"))) << error.toStdString();
    QList<ResultRow> rows;
    error.clear();
    EXPECT_FALSE(db.readRows(Table::Printed, &rows, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("损坏"))) << error.toStdString();
    // Checked after both a write and a read, since creating missing tables must not turn into
    // overwriting a damaged file.
    EXPECT_EQ(app.readBytes(QStringLiteral("data.db")), junk);

    ResultDatabase nowhere(app.path(QStringLiteral("没有的文件夹/data.db")));
    error.clear();
    EXPECT_FALSE(nowhere.appendRows(Table::Results, sampleRows(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("不存在"))) << error.toStdString();
    EXPECT_EQ(ourConnections(), QStringList());
}

} // namespace
