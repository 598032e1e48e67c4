/*
 * Exercises ResultStore in a temporary application folder: save, discard and print take a
 * BatchRecord built by batchOf, and the bytes and table rows they leave are compared with what
 * crlfLines and rowsOf work out. A save adds to the winners file and the Results table and
 * rewrites the lists still to be drawn from. A print only replaces the rows of the Printed table,
 * and a discard adds to a file of its own and shortens the lists. The failure tests break one
 * store at a time and compare snapshots, since a batch has to reach all its stores or none.
 */
#include "CheckedFile.h"
#include "QtPrinters.h"
#include "RawConnection.h"
#include "ResultStore.h"
#include "TempAppFolder.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using Table = ResultDatabase::Table;

// The same inline function stands in the database tests. Two inline definitions may meet in one
// program only if they are identical, so a change here has to be made there too.
inline void PrintTo(const ResultRow &row, std::ostream *out)
{
    *out << "{" << row.number.toStdString() << " | " << row.content.toStdString() << " | " << row.category.toStdString()
         << " | " << row.house.toStdString() << "}";
}

namespace {

const QString kApplicantsFile = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
const QString kHousesFile = QStringLiteral("数据库/摇号数据/一居室房源编号.txt");
const QString kWinnersFile = QStringLiteral("数据库/中签数据/一居室中签名单.txt");

QStringList applicants(int count)
{
    static const QStringList names = {QStringLiteral("李明"), QStringLiteral("王小红"), QStringLiteral("欧阳建国"),
                                      QStringLiteral("张三")};
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        // The line for i = 1 is 李明=110101199000000001=东门社区. Names repeat after four lines, so the
        // ID is what keeps lines apart, and each third line ends in = with an empty last part.
        lines.append(QStringLiteral("%1=%2=%3")
                         .arg(names.at((i - 1) % names.size()))
                         .arg(110101199000000000LL + i)
                         .arg(i % 3 ? QStringLiteral("东门社区") : QString()));
    }
    return lines;
}

// A batch as the draw screen hands it over: winners numbered from startNumber + 1,
// ResultText made of their draw rows (with houses in a house draw).
BatchRecord batchOf(const QString &group, int startNumber, const QStringList &winners, const QStringList &pool,
                    const QStringList &houses = {}, const QStringList &housePool = {})
{
    BatchRecord batch;
    batch.currentGroupName = group;
    batch.pool = EncodedLines::fromLines(pool);
    // An alternate draw, whose group name ends in 候补, does not ask for the house list to be
    // rewritten, even if houses are passed.
    batch.rewriteHouseList = !houses.isEmpty() && !group.endsWith(QStringLiteral("候补"));
    batch.housePool = EncodedLines::fromLines(housePool);
    QStringList rows;
    for (qsizetype i = 0; i < winners.size(); ++i) {
        // With startNumber 2 the first winner gets 2 + 0 + 1 = 3. houses, when given, has to be at
        // least as long as winners, because it is read by the same index.
        const int number = startNumber + int(i) + 1;
        const QString house = houses.isEmpty() ? QString() : houses.at(i);
        batch.winners.append({number, winners.at(i), house});
        rows.append(houses.isEmpty() ? TextLayout::DrawRow(number, winners.at(i))
                                     : TextLayout::HouseDrawRow(number, winners.at(i), house));
    }
    batch.resultText = rows.join(QStringLiteral("\r\n"));
    return batch;
}

QList<ResultRow> rowsOf(const QString &group, int startNumber, const QStringList &winners,
                        const QStringList &houses = {})
{
    // Expected table rows. They hold the ResultLine form of a winner, not the draw row that goes
    // into the winners file. Leave houses out when comparing with the Results table, which has no
    // column for them.
    QList<ResultRow> rows;
    for (qsizetype i = 0; i < winners.size(); ++i) {
        rows.append({TextLayout::NumberText(startNumber + int(i) + 1), TextLayout::ResultLine(winners.at(i)), group,
                     houses.isEmpty() ? QString() : houses.at(i)});
    }
    return rows;
}

// Ends every line with CR LF, the last one included, so an empty QString at the end of the list
// stands for a closing blank line: 3-204 and an empty text give 3-204, CR LF, CR LF.
QByteArray crlfLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += TextFile::encode(line) + "\r\n";
    return bytes;
}

struct StoreTest : ::testing::Test
{
    TempAppFolder app;
    ResultStore store{app.folder()};
    QString error;

    QList<ResultRow> rows(Table table)
    {
        QList<ResultRow> result;
        // Kept apart from the fixture's error, so that reading the tables does not overwrite the
        // message a test is about to check.
        QString readError;
        EXPECT_TRUE(store.database().readRows(table, &result, &readError)) << readError.toStdString();
        return result;
    }

    void save(const BatchRecord &batch) { ASSERT_TRUE(store.save(batch, &error)) << error.toStdString(); }
};

TEST_F(StoreTest, TwoBatchesOfOneGroupEndToEndByteForByte)
{
    const QStringList all = applicants(5);
    app.writeText(kApplicantsFile, TextFile::listText(all));

    // Picks applicants 4 and 1 out of five, in that order, and leaves 2, 3 and 5. The second batch
    // starts after number 2, takes applicant 5 as number 3 and leaves 2 and 3.
    save(batchOf(QStringLiteral("一居室"), 0, {all.at(3), all.at(0)}, {all.at(1), all.at(2), all.at(4)}));
    save(batchOf(QStringLiteral("一居室"), 2, {all.at(4)}, {all.at(1), all.at(2)}));

    const QByteArray winners = app.readBytes(kWinnersFile);
    // The second save adds its row below the first two, while the applicant list is replaced and
    // holds just what the last batch left, closed by a blank line.
    EXPECT_EQ(winners, crlfLines({TextLayout::DrawRow(1, all.at(3)), TextLayout::DrawRow(2, all.at(0)),
                                  TextLayout::DrawRow(3, all.at(4))}));
    // GB18030 with CR LF: row 1 is "1", five spaces, then 张  三 (D5C5 C8FD).
    EXPECT_TRUE(winners.startsWith("1     \xD5\xC5  \xC8\xFD  110101199000000004  \xB6\xAB\xC3\xC5"));
    EXPECT_EQ(app.readBytes(kApplicantsFile), crlfLines({all.at(1), all.at(2), QString()}));

    EXPECT_EQ(rows(Table::Results), rowsOf(QStringLiteral("一居室"), 0, {all.at(3), all.at(0), all.at(4)}));
    EXPECT_EQ(rows(Table::Results).at(0).number, QStringLiteral(" 1"));
    EXPECT_TRUE(rows(Table::Printed).isEmpty()) << "saving does not print";
    EXPECT_FALSE(QFile::exists(app.path(kHousesFile)));
}

TEST_F(StoreTest, BatchOfEighteenFromNineteenOnIsNumberedInPickOrder)
{
    const QStringList all = applicants(40);
    // The winners are applicants 21 to 38 and their numbers run from 19 to 36, so a number taken
    // from the applicant's place in the list would show.
    const QStringList winners = all.mid(20, 18);
    save(batchOf(QStringLiteral("一居室"), 18, winners, all.mid(0, 20)));
    const QList<ResultRow> stored = rows(Table::Results);
    ASSERT_EQ(stored.size(), 18);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(stored.at(i).number, QStringLiteral(" %1").arg(19 + i));
        EXPECT_EQ(stored.at(i).content, TextLayout::ResultLine(winners.at(i)));
    }
}

TEST_F(StoreTest, EarlierWinnerLinesLoseBlankLinesAndEndSpaces)
{
    struct Case
    {
        const char *name;
        QByteArray before;
        QByteArray after; // before the new batch's rows
    };
    // Each case is an older winners file and what it should look like once tidied. Spaces go at
    // both ends of a line but not inside it, a lone CR counts as a line end, and a missing last
    // line end is added.
    const Case cases[] = {
        {"blank lines and spaces", "  1     a  \r\n\r\n   \r\n2     b\r\n", "1     a\r\n2     b\r\n"},
        {"lone CR and no final end", "1     a\r2     b", "1     a\r\n2     b\r\n"},
        {"left by an empty batch", "1     a\r\n\r\n", "1     a\r\n"},
        {"only blank", "\r\n", ""},
    };
    // The new row is number 3 in each case, even where the file held one row or none: the number
    // comes from the batch and not from counting lines.
    const QString newRow = TextLayout::DrawRow(3, applicants(1).at(0));
    for (const Case &c : cases) {
        app.writeBytes(kWinnersFile, c.before);
        save(batchOf(QStringLiteral("一居室"), 2, applicants(1), {}));
        EXPECT_EQ(app.readBytes(kWinnersFile), c.after + TextFile::encode(newRow) + "\r\n") << c.name;
    }

    // An empty batch leaves one empty line at the end, which the next save removes.
    app.writeBytes(kWinnersFile, "1     a\r\n");
    // The batch text is empty and the line end after it is written all the same. No number was
    // used, so the following batch starts from 1 again and its row becomes number 2.
    save(batchOf(QStringLiteral("一居室"), 1, {}, {}));
    EXPECT_EQ(app.readBytes(kWinnersFile), QByteArray("1     a\r\n\r\n"));
    save(batchOf(QStringLiteral("一居室"), 1, applicants(1), {}));
    EXPECT_EQ(app.readBytes(kWinnersFile),
              "1     a\r\n" + TextFile::encode(TextLayout::DrawRow(2, applicants(1).at(0))) + "\r\n");
}

TEST_F(StoreTest, AlternateDrawUsesItsOwnWinnersFileAndTheGroupsLists)
{
    const QStringList all = applicants(3);
    app.writeText(QStringLiteral("数据库/摇号数据/二居室房源编号.txt"), QStringLiteral("5-101\r\n\r\n"));
    // The winners file and the category in the table keep the ending 候补, whereas the remaining
    // pool belongs to the main group's applicant list and has to be written to 二居室申购名单.txt.
    BatchRecord batch = batchOf(QStringLiteral("二居室候补"), 0, {all.at(0)}, {all.at(1), all.at(2)});
    // Even when asked to, an alternate draw never rewrites the house list: it paired no houses.
    batch.rewriteHouseList = true;
    save(batch);

    EXPECT_EQ(app.readBytes(QStringLiteral("数据库/中签数据/二居室候补中签名单.txt")),
              crlfLines({TextLayout::DrawRow(1, all.at(0))}));
    EXPECT_FALSE(QFile::exists(app.path(QStringLiteral("数据库/中签数据/二居室中签名单.txt"))));
    EXPECT_EQ(app.readBytes(QStringLiteral("数据库/摇号数据/二居室申购名单.txt")),
              crlfLines({all.at(1), all.at(2), QString()}));
    // Compared with the exact text written at the start. The batch's house pool is empty, so a
    // rewrite would have lost 5-101.
    EXPECT_EQ(app.readBytes(QStringLiteral("数据库/摇号数据/二居室房源编号.txt")), QByteArray("5-101\r\n\r\n"));
    EXPECT_EQ(rows(Table::Results), rowsOf(QStringLiteral("二居室候补"), 0, {all.at(0)}));
}

TEST_F(StoreTest, HouseDrawRewritesTheHouseListAndEmptyPoolsLeaveOnlyCrLf)
{
    const QStringList all = applicants(4);
    app.writeText(kHousesFile, QStringLiteral("3-201\r\n3-202\r\n3-203\r\n3-204\r\n\r\n"));
    // Houses are paired by position: applicant 2 gets 3-203 and applicant 4 gets 3-201. They are
    // not in list order, so sorting them on the way would show in the winners file.
    save(batchOf(QStringLiteral("一居室"), 0, {all.at(1), all.at(3)}, {all.at(0), all.at(2)},
                 {QStringLiteral("3-203"), QStringLiteral("3-201")},
                 {QStringLiteral("3-202"), QStringLiteral("3-204")}));

    EXPECT_EQ(app.readBytes(kHousesFile), QByteArray("3-202\r\n3-204\r\n\r\n"));
    const QString winners = app.readText(kWinnersFile);
    EXPECT_EQ(winners, TextLayout::HouseDrawRow(1, all.at(1), QStringLiteral("3-203")) + QStringLiteral("\r\n") +
                           TextLayout::HouseDrawRow(2, all.at(3), QStringLiteral("3-201")) + QStringLiteral("\r\n"));
    EXPECT_TRUE(winners.contains(QStringLiteral("3-203\r\n")));
    // 中签结果表 has no house numbers.
    EXPECT_EQ(rows(Table::Results), rowsOf(QStringLiteral("一居室"), 0, {all.at(1), all.at(3)}));

    save(batchOf(QStringLiteral("一居室"), 2, {all.at(0), all.at(2)}, {},
                 {QStringLiteral("3-202"), QStringLiteral("3-204")}, {}));
    // Both pools are used up. The lists stay as files with a single line end instead of being
    // deleted or cut to zero bytes.
    EXPECT_EQ(app.readBytes(kHousesFile), QByteArray("\r\n"));
    EXPECT_EQ(app.readBytes(kApplicantsFile), QByteArray("\r\n"));
}

// A batch drawn on the screen carries its pools' checksums: the save and the discard write the
// same bytes as without them, and what they report as written is what is on the disk.
TEST_F(StoreTest, PoolsWithChecksumsWorkedOutBeforeAreStoredAndReportedAsOnDisk)
{
    const QStringList all = applicants(9);
    const QStringList houses = {QStringLiteral("1-101"), QStringLiteral(" 1-102 "), QStringLiteral("1-103")};
    for (const bool discard : {false, true}) {
        app.writeText(kApplicantsFile, TextFile::listText(all));
        app.writeText(kHousesFile, TextFile::listText(houses));
        BatchRecord batch =
            batchOf(QStringLiteral("一居室"), 0, {all.at(4), all.at(0)}, {}, {houses.at(2), houses.at(0)});
        // Each pool is the full list plus the indices taken out of it. Here 9 applicants without 4
        // and 0 leave 7, and 3 houses without 2 and 0 leave 1; the indices have to match the
        // winners and houses handed to batchOf above.
        batch.pool = PoolLines(std::make_shared<const EncodedLines>(EncodedLines::fromLines(all)), {4, 0});
        batch.housePool = PoolLines(std::make_shared<const EncodedLines>(EncodedLines::fromLines(houses)), {2, 0});
        batch.pool.startChecksum(PoolLines::kListFile);
        batch.housePool.startChecksum(PoolLines::kListFile);
        ResultStore::Written written;
        if (discard)
            ASSERT_TRUE(store.discard(batch, QDateTime(QDate(2026, 12, 14), QTime(9, 0)), &error, &written))
                << error.toStdString();
        else
            ASSERT_TRUE(store.save(batch, &error, QString(), &written)) << error.toStdString();
        // The higher index goes first; removing 0 before 4 would shift the rest and take out the
        // wrong applicant.
        QStringList left = all;
        left.removeAt(4);
        left.removeAt(0);
        EXPECT_EQ(app.readBytes(kApplicantsFile), crlfLines(left + QStringList{QString()})) << discard;
        EXPECT_EQ(app.readBytes(kHousesFile), crlfLines({QStringLiteral("1-102"), QString()})) << discard;
        for (const QString &file : {kApplicantsFile, kHousesFile}) {
            ASSERT_TRUE(written.contains(app.path(file))) << file.toStdString();
            // The checksum is worked out afresh from the disk, so a reported value that belonged
            // to other bytes, for instance with the spaces still around 1-102, would not match.
            EXPECT_EQ(written.value(app.path(file)), CheckedFile::fileChecksum(app.path(file)))
                << file.toStdString() << " " << discard;
        }
    }
}

TEST_F(StoreTest, PrintingRefillsTheSecondTableOnlyWithHouses)
{
    const QStringList all = applicants(4);
    app.writeText(kApplicantsFile, TextFile::listText(all));
    const QByteArray listBefore = app.readBytes(kApplicantsFile);
    const QStringList houses = {QStringLiteral("1=2"), QStringLiteral("3-201")};
    const BatchRecord first = batchOf(QStringLiteral("一居室"), 0, all.mid(0, 2), all.mid(2), houses, {});
    const BatchRecord second =
        batchOf(QStringLiteral("一居室"), 2, all.mid(2, 1), all.mid(3), {QStringLiteral("3-202")}, {});

    ASSERT_TRUE(store.print(first, &error)) << error.toStdString();
    // Printed twice on purpose: the rows have to be replaced, so the table holds 2 rows and not 4.
    ASSERT_TRUE(store.print(first, &error)) << error.toStdString();
    EXPECT_EQ(rows(Table::Printed), rowsOf(QStringLiteral("一居室"), 0, all.mid(0, 2), houses));
    ASSERT_TRUE(store.print(second, &error)) << error.toStdString();
    EXPECT_EQ(rows(Table::Printed), rowsOf(QStringLiteral("一居室"), 2, all.mid(2, 1), {QStringLiteral("3-202")}));

    // An alternate draw prints empty house numbers.
    ASSERT_TRUE(store.print(batchOf(QStringLiteral("一居室候补"), 0, all.mid(3, 1), {}), &error));
    const QList<ResultRow> printed = rows(Table::Printed);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed.at(0).category, QStringLiteral("一居室候补"));
    EXPECT_EQ(printed.at(0).house, QString());

    // Printing leaves the saved stores alone.
    EXPECT_TRUE(rows(Table::Results).isEmpty());
    EXPECT_EQ(app.readBytes(kApplicantsFile), listBefore);
    EXPECT_FALSE(QFile::exists(app.path(kWinnersFile)));
}

TEST_F(StoreTest, FailedPrintKeepsThePreviousSheetsRows)
{
    const QStringList all = applicants(3);
    ASSERT_TRUE(store.print(batchOf(QStringLiteral("一居室"), 0, all.mid(0, 2), {}), &error));
    store.setBusyTimeout(50);
    RawConnection locker(store.database().file());
    ASSERT_TRUE(locker.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    EXPECT_FALSE(store.print(batchOf(QStringLiteral("一居室"), 2, all.mid(2), {}), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("锁定"))) << error.toStdString();
    // The locker is still alive, so its transaction has to be ended by hand before the rows can be
    // read.
    locker.exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(rows(Table::Printed), rowsOf(QStringLiteral("一居室"), 0, all.mid(0, 2)));
}

// Everything a save can change: every file under 数据库 and the rows of both tables.
struct Stores
{
    // Full path to content. Files that appear or vanish count as a change too, since they add or
    // remove a key.
    QMap<QString, QByteArray> files;
    QByteArray database;

    static Stores of(const TempAppFolder &app)
    {
        Stores stores;
        // Hidden files are listed as well, so temporary files or backups that a failed save left
        // behind would be noticed.
        QDirIterator it(app.path(QStringLiteral("数据库")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            stores.files.insert(path, file.readAll());
        }
        QFile db(app.folder().databaseFile());
        db.open(QIODevice::ReadOnly);
        stores.database = db.readAll();
        return stores;
    }
    bool operator==(const Stores &) const = default;
};

std::pair<QList<ResultRow>, QList<ResultRow>> tableRows(const ResultStore &store)
{
    std::pair<QList<ResultRow>, QList<ResultRow>> rows;
    QString error;
    EXPECT_TRUE(store.database().readRows(Table::Results, &rows.first, &error)) << error.toStdString();
    EXPECT_TRUE(store.database().readRows(Table::Printed, &rows.second, &error)) << error.toStdString();
    return rows;
}

void makeReadOnly(const QString &path)
{
    // Only the write bits are cleared. A folder keeps its read and search bits, so its files can
    // still be opened and the snapshot taken.
    QFile::setPermissions(path, QFile::permissions(path) &
                                    ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
}

void makeWritable(const QString &path)
{
    // Gives back the owner's bit only, which is enough to write again; snapshots hold contents and
    // not permissions, so the difference does not matter.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
}

// Each store failing in turn: the save fails, names what and why, and every
// store is as it was; once the cause is gone, saving again stores the batch once.
TEST(StoreFailures, EveryStoreIsUnchangedWhenAnyStepFails)
{
    struct Case
    {
        const char *name;
        std::function<void(TempAppFolder &)> breakIt;
        std::function<void(TempAppFolder &)> mendIt;
        QString expected; // part of the error
    };
    const QString winnersFolder = QStringLiteral("数据库/中签数据");
    const QString dataFolder = QStringLiteral("数据库/摇号数据");
    // Held outside the cases because one lambda opens the connection and another one, run after
    // the save, closes it.
    std::optional<RawConnection> holder;
    const Case cases[] = {
        {"winners folder missing",
         [&](TempAppFolder &app) {
             QDir(app.path(winnersFolder)).rename(app.path(winnersFolder), app.path(QStringLiteral("数据库/别处")));
         },
         [&](TempAppFolder &app) { QDir().rename(app.path(QStringLiteral("数据库/别处")), app.path(winnersFolder)); },
         QStringLiteral("不存在")},
        {"winners folder read-only", [&](TempAppFolder &app) { makeReadOnly(app.path(winnersFolder)); },
         [&](TempAppFolder &app) { makeWritable(app.path(winnersFolder)); }, QStringLiteral("中签数据”是只读的")},
        {"winners file read-only", [&](TempAppFolder &app) { makeReadOnly(app.path(kWinnersFile)); },
         [&](TempAppFolder &app) { makeWritable(app.path(kWinnersFile)); }, QStringLiteral("中签名单.txt”是只读的")},
        {"winners file unreadable text",
         [&](TempAppFolder &app) { app.writeBytes(kWinnersFile, app.readBytes(kWinnersFile) + "2     \x81\x20\r\n"); },
         [&](TempAppFolder &app) { app.writeBytes(kWinnersFile, app.readBytes(kWinnersFile).chopped(10)); },
         QStringLiteral("第2行")},
        {"applicant list read-only", [&](TempAppFolder &app) { makeReadOnly(app.path(kApplicantsFile)); },
         [&](TempAppFolder &app) { makeWritable(app.path(kApplicantsFile)); }, QStringLiteral("申购名单.txt”是只读的")},
        {"draw data folder read-only", [&](TempAppFolder &app) { makeReadOnly(app.path(dataFolder)); },
         [&](TempAppFolder &app) { makeWritable(app.path(dataFolder)); }, QStringLiteral("摇号数据”是只读的")},
        {"house list read-only", [&](TempAppFolder &app) { makeReadOnly(app.path(kHousesFile)); },
         [&](TempAppFolder &app) { makeWritable(app.path(kHousesFile)); }, QStringLiteral("房源编号.txt”是只读的")},
        {"house list is a folder",
         [&](TempAppFolder &app) {
             // The real list is parked outside 数据库 and a folder takes its name, so the path exists
             // but cannot be opened as a file.
             QFile::rename(app.path(kHousesFile), app.path(QStringLiteral("houses.bak")));
             QDir().mkpath(app.path(kHousesFile));
         },
         [&](TempAppFolder &app) {
             // rmdir removes only an empty folder, so mending would fail if the save had put
             // something into it.
             QDir().rmdir(app.path(kHousesFile));
             QFile::rename(app.path(QStringLiteral("houses.bak")), app.path(kHousesFile));
         },
         QStringLiteral("是一个文件夹")},
        {"database locked",
         [&](TempAppFolder &app) {
             holder.emplace(app.folder().databaseFile());
             holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
         },
         [&](TempAppFolder &) { holder.reset(); }, QStringLiteral("锁定")},
        // Another program reading the database lets the rows in but keeps them
        // from being committed: by then the files are written and must go back.
        {"database read by another program at commit",
         [&](TempAppFolder &app) {
             holder.emplace(app.folder().databaseFile());
             holder->exec(QStringLiteral("BEGIN"));
             // BEGIN alone takes no lock in SQLite; it is this SELECT that takes the shared lock,
             // and the open transaction keeps it until holder is reset.
             holder->exec(QStringLiteral("SELECT count(*) FROM \"中签结果表\""));
         },
         [&](TempAppFolder &) { holder.reset(); }, QStringLiteral("锁定")},
        // The same where the old files cannot get a second name (no hard links):
        // their bytes are kept instead and written back.
        {"database read at commit, no hard links",
         [&](TempAppFolder &app) {
             // Puts a file into a folder named like the list plus .bak, so that name is taken and
             // the folder is not empty. These files lie under 数据库 and are part of the broken
             // snapshot; mending has to remove them before the comparison with the earlier state.
             for (const QString &file : {kWinnersFile, kApplicantsFile, kHousesFile})
                 app.writeBytes(file + QStringLiteral(".bak/blocks-the-name"), "x");
             holder.emplace(app.folder().databaseFile());
             holder->exec(QStringLiteral("BEGIN"));
             holder->exec(QStringLiteral("SELECT count(*) FROM \"中签结果表\""));
         },
         [&](TempAppFolder &app) {
             holder.reset();
             for (const QString &file : {kWinnersFile, kApplicantsFile, kHousesFile})
                 QDir(app.path(file + QStringLiteral(".bak"))).removeRecursively();
         },
         QStringLiteral("锁定")},
        {"database read-only", [&](TempAppFolder &app) { makeReadOnly(app.folder().databaseFile()); },
         [&](TempAppFolder &app) { makeWritable(app.folder().databaseFile()); }, QStringLiteral("只读")},
        {"database corrupt",
         [&](TempAppFolder &app) {
             QFile::rename(app.folder().databaseFile(), app.path(QStringLiteral("good.db")));
             app.writeBytes(QStringLiteral("data.db"), QByteArray(8192, '\x5a'));
         },
         [&](TempAppFolder &app) {
             // QFile::rename does not overwrite, so the damaged file has to be removed first.
             QFile::remove(app.folder().databaseFile());
             QFile::rename(app.path(QStringLiteral("good.db")), app.folder().databaseFile());
         },
         QStringLiteral("损坏")},
        {"database table missing",
         [&](TempAppFolder &app) {
             // Renaming the table hides it and keeps its rows, so mending only has to rename it
             // back. raw is local to the lambda and closes before the save begins.
             RawConnection raw(app.folder().databaseFile());
             raw.exec(QStringLiteral("ALTER TABLE \"中签结果表\" RENAME TO \"别的表\""));
         },
         [&](TempAppFolder &app) {
             RawConnection raw(app.folder().databaseFile());
             raw.exec(QStringLiteral("ALTER TABLE \"别的表\" RENAME TO \"中签结果表\""));
         },
         QStringLiteral("缺少数据表“中签结果表”")},
    };

    const QStringList all = applicants(6);
    const QStringList houses = {QStringLiteral("3-201"), QStringLiteral("3-202"), QStringLiteral("3-203"),
                                QStringLiteral("3-204")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempAppFolder app;
        ResultStore store(app.folder());
        store.setBusyTimeout(50);
        QString error;
        // An earlier saved batch in every store.
        app.writeText(kApplicantsFile, TextFile::listText(all));
        app.writeText(kHousesFile, TextFile::listText(houses));
        ASSERT_TRUE(store.save(
            batchOf(QStringLiteral("一居室"), 0, all.mid(0, 1), all.mid(1), houses.mid(0, 1), houses.mid(1)), &error))
            << error.toStdString();
        ASSERT_TRUE(store.print(batchOf(QStringLiteral("一居室"), 0, all.mid(0, 1), {}, houses.mid(0, 1)), &error));

        // The batch under test: applicants 2 and 3 as numbers 2 and 3 with 3-202 and 3-203,
        // leaving applicants 4 to 6 and 3-204.
        const BatchRecord next =
            batchOf(QStringLiteral("一居室"), 1, all.mid(1, 2), all.mid(3), houses.mid(1, 2), houses.mid(3));
        const Stores before = Stores::of(app);
        // Read before anything is broken, because a locked or corrupt database could not be read
        // afterwards.
        const auto rowsBefore = tableRows(store);
        c.breakIt(app);
        // Breaking a store can itself change files, so the failed save is measured against the
        // state after the break.
        const Stores broken = Stores::of(app);

        error.clear();
        EXPECT_FALSE(store.save(next, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("摇号结果没有保存")) && error.contains(c.expected))
            << error.toStdString();
        EXPECT_TRUE(Stores::of(app) == broken) << "a store changed";

        c.mendIt(app);
        // Mending may rewrite the database file (a renamed table), so its rows are compared here.
        EXPECT_TRUE(Stores::of(app).files == before.files) << "a file changed";
        EXPECT_EQ(tableRows(store), rowsBefore);
        // The same batch is saved again. Anything the failed try had left would show up now as a
        // doubled row or a number out of place.
        ASSERT_TRUE(store.save(next, &error)) << error.toStdString();
        QList<ResultRow> saved;
        ASSERT_TRUE(store.database().readRows(Table::Results, &saved, &error));
        EXPECT_EQ(saved, rowsOf(QStringLiteral("一居室"), 0, all.mid(0, 3))) << "each batch stored once";
        EXPECT_EQ(app.readBytes(kWinnersFile), crlfLines({TextLayout::HouseDrawRow(1, all.at(0), houses.at(0)),
                                                          TextLayout::HouseDrawRow(2, all.at(1), houses.at(1)),
                                                          TextLayout::HouseDrawRow(3, all.at(2), houses.at(2))}));
        EXPECT_EQ(app.readBytes(kHousesFile), crlfLines({houses.at(3), QString()}));
    }
}

} // namespace

namespace {

const QString kDiscardFile = QStringLiteral("数据库/中签数据/一居室作废名单.txt");

// A discarded batch: its rows as shown, each with the date, time and 作废, after
// earlier discards; the lists lose it too, so it is in exactly one place.
TEST_F(StoreTest, DiscardAppendsTheRowsAsShownAndRewritesTheLists)
{
    const QStringList all = applicants(6);
    const QStringList houses = {QStringLiteral("1-101"), QStringLiteral("1-102"), QStringLiteral("1-103")};
    app.writeText(kApplicantsFile, TextFile::listText(all));
    app.writeText(kHousesFile, TextFile::listText(houses));
    const QDateTime first(QDate(2026, 12, 13), QTime(9, 5, 7));
    const QDateTime second(QDate(2026, 12, 13), QTime(10, 0, 0));
    const BatchRecord one =
        batchOf(QStringLiteral("一居室"), 0, {all.at(2)}, {all.at(0), all.at(1), all.at(3), all.at(4), all.at(5)},
                {houses.at(1)}, {houses.at(0), houses.at(2)});
    ASSERT_TRUE(store.discard(one, first, &error)) << error.toStdString();
    // startNumber is 0 again: the first batch was thrown away and used up no numbers, so both
    // discards contain a row number 1.
    const BatchRecord two = batchOf(QStringLiteral("一居室"), 0, {all.at(5), all.at(0)},
                                    {all.at(1), all.at(3), all.at(4)}, {houses.at(2), houses.at(0)}, {});
    ASSERT_TRUE(store.discard(two, second, &error)) << error.toStdString();

    const QString rowOne = TextLayout::HouseDrawRow(1, all.at(2), houses.at(1));
    // The time is added to every row of a batch, and one-digit hours and minutes get a leading
    // zero: 9:05:07 becomes 09:05:07.
    EXPECT_EQ(app.readBytes(kDiscardFile), crlfLines({rowOne + QStringLiteral("  2026-12-13 09:05:07  作废"),
                                                      TextLayout::HouseDrawRow(1, all.at(5), houses.at(2)) +
                                                          QStringLiteral("  2026-12-13 10:00:00  作废"),
                                                      TextLayout::HouseDrawRow(2, all.at(0), houses.at(0)) +
                                                          QStringLiteral("  2026-12-13 10:00:00  作废")}));
    EXPECT_EQ(ResultStore::discardLine(rowOne, first), rowOne + QStringLiteral("  2026-12-13 09:05:07  作废"));
    EXPECT_EQ(app.readBytes(kApplicantsFile), crlfLines({all.at(1), all.at(3), all.at(4), QString()}));
    EXPECT_EQ(app.readBytes(kHousesFile), crlfLines({QString()}));
    EXPECT_FALSE(QFile::exists(app.path(kWinnersFile))) << "a discard is not a save";
    EXPECT_TRUE(rows(Table::Results).isEmpty());
}

// A discard that cannot be written changes nothing, so the batch can stay on
// the screen and be saved or discarded again.
TEST(StoreFailures, DiscardChangesNothingWhenAFileCannotBeWritten)
{
    // Each of the three files a house discard writes is read-only in turn. Whichever the store
    // reaches first, the other two must end up as they were.
    const QString paths[] = {kDiscardFile, kApplicantsFile, kHousesFile};
    for (const QString &readOnly : paths) {
        TempAppFolder app;
        const ResultStore store(app.folder());
        const QStringList all = applicants(4);
        app.writeText(kApplicantsFile, TextFile::listText(all));
        app.writeText(kHousesFile, TextFile::listText({QStringLiteral("A"), QStringLiteral("B")}));
        // An older discard has to exist, or there would be no file to make read-only; it also
        // shows whether a line was added.
        app.writeText(kDiscardFile, QStringLiteral("1     旧  行  作废\r\n"));
        makeReadOnly(app.path(readOnly));
        const Stores before = Stores::of(app);
        QString error;
        EXPECT_FALSE(store.discard(batchOf(QStringLiteral("一居室"), 0, {all.at(1)}, {all.at(0), all.at(2), all.at(3)},
                                           {QStringLiteral("B")}, {QStringLiteral("A")}),
                                   QDateTime::currentDateTime(), &error))
            << readOnly.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("作废记录没有写入"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QFileInfo(readOnly).fileName())) << error.toStdString();
        EXPECT_EQ(Stores::of(app), before) << readOnly.toStdString();
        makeWritable(app.path(readOnly));
    }
}

} // namespace
