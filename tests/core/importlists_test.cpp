/*
 * Drives ImportLists through the steps of an import: read back the stored lists, append source
 * files, shuffle, store. Tests that need files work in a TempAppFolder and check the result both
 * in the object and in the files it writes. Source lines are held exactly as read, end spaces
 * included, while applicant display rows and lists read back from storage are trimmed; many
 * expected values rest on that difference. A refused source leaves the held lists alone, and a
 * refused store leaves the applicant file as it was. Shuffles draw from a SeededRandomSource.
 */
#include "DrawDataFiles.h"
#include "ImportLists.h"
#include "RandomSource.h"
#include "TempAppFolder.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <functional>

namespace {

// The group name is also the start of both stored file names below, so the three constants have to
// change together. The paths are relative to the temporary application folder.
const QString kGroup = QStringLiteral("一居室");
const QString kApplicants = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
const QString kHouses = QStringLiteral("数据库/摇号数据/一居室房源编号.txt");

// The new object holds no rows, even if the folder has stored lists; those come in only through
// readBack().
ImportLists listsFor(const TempAppFolder &app, ImportLists::Form form = ImportLists::Form::Applicants)
{
    return ImportLists(DrawDataFiles(app.folder()), kGroup, form);
}

// Takes a copy, so the caller's order stays. Two lists that are equal after sorting hold the same
// lines the same number of times, whatever their order, which is how the tests show that a shuffle
// loses and doubles nothing.
QStringList sorted(QStringList lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// n applicant lines "姓名k=身份证k=社区k" with distinct pieces.
QStringList applicantLines(int n, const QString &prefix = QStringLiteral("人"))
{
    QStringList lines;
    // With the default prefix, i = 8 gives "人8=110101199001010008=社区1". Names and numbers differ
    // from line to line, so every line is unique, while the last piece repeats after seven lines.
    for (int i = 0; i < n; ++i)
        lines.append(QStringLiteral("%1%2=%3=社区%4").arg(prefix).arg(i).arg(110101199001010000LL + i).arg(i % 7));
    return lines;
}

// An empty list gives one bare line end, not an empty string, because the final \r\n is added in
// any case.
QString crlf(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Builds each expected row from the record at the same index, so a row that parted from its record
// shows even when both lists still hold the right contents. The sizes are asserted first because
// the loop indexes both lists with one counter.
void expectRowsMatchLines(const ImportLists &lists)
{
    const QStringList rows = lists.applicantRows();
    ASSERT_EQ(rows.size(), lists.applicantCount());
    for (qsizetype i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i], DrawDataFiles::displayRow(lists.applicantLines().toStringList()[i])) << "row " << i;
}

// ---- read-back -----------------------------------------------------------

struct ReadBackCase
{
    const char *name;
    ImportLists::Form form;
    const char *applicantFile; // null: no file
    const char *houseFile;     // null: no file
    // The expected ReadBack::found: true as soon as a file the form uses exists, even if it holds
    // no record.
    bool found;
    QStringList applicants;
    QStringList houses;
};

// Each case writes the stored files it names, reads them back and compares the lists and the count
// texts. Neither a missing file nor an empty one is an error.
TEST(ImportLists, ReadBackLoadsTrimmedRecordsOfExistingFiles)
{
    using F = ImportLists::Form;
    // Blank lines and lines of spaces vanish and the remaining lines lose their end spaces. A
    // fourth piece such as 备注 stays in the record. A house line is not split, so "1=2" is an
    // ordinary house.
    const ReadBackCase cases[] = {
        {"no files", F::Applicants, nullptr, nullptr, false, {}, {}},
        {"no files, house form", F::ApplicantsAndHouses, nullptr, nullptr, false, {}, {}},
        {"blank lines and end spaces",
         F::Applicants,
         "\r\n  李明=1=东门  \r\n   \r\n\r\n王五=2=西关=备注\r\n\r\n",
         nullptr,
         true,
         {QStringLiteral("李明=1=东门"), QStringLiteral("王五=2=西关=备注")},
         {}},
        {"empty stored list", F::Applicants, "\r\n", nullptr, true, {}, {}},
        {"applicant form ignores the house file", F::Applicants, nullptr, "A101\r\n", false, {}, {}},
        {"only a house file",
         F::ApplicantsAndHouses,
         nullptr,
         "  A栋101  \r\n\r\n1=2\r\n",
         true,
         {},
         {QStringLiteral("A栋101"), QStringLiteral("1=2")}},
        {"both files",
         F::ApplicantsAndHouses,
         "李明=1=东门\r\n",
         "A101\r\nA102\r\n",
         true,
         {QStringLiteral("李明=1=东门")},
         {QStringLiteral("A101"), QStringLiteral("A102")}},
    };
    for (const ReadBackCase &c : cases) {
        // A new folder for each case, so that no file of an earlier case is found.
        TempAppFolder app;
        // The test is for null, not for emptiness: null means that the file must not exist at all.
        if (c.applicantFile)
            app.writeText(kApplicants, QString::fromUtf8(c.applicantFile));
        if (c.houseFile)
            app.writeText(kHouses, QString::fromUtf8(c.houseFile));
        ImportLists lists = listsFor(app, c.form);
        const ImportLists::ReadBack result = lists.readBack();
        EXPECT_TRUE(result.error.isEmpty()) << c.name;
        EXPECT_EQ(result.found, c.found) << c.name;
        EXPECT_EQ(lists.applicantLines().toStringList(), c.applicants) << c.name;
        EXPECT_EQ(lists.houseLines().toStringList(), c.houses) << c.name;
        EXPECT_EQ(lists.applicantCountText(), QStringLiteral("共%1名").arg(c.applicants.size())) << c.name;
        EXPECT_EQ(lists.houseCountText(), QStringLiteral("共%1套").arg(c.houses.size())) << c.name;
    }
}

// One bad line in the applicant file keeps both lists empty, although the house file is fine.
// found is still true, so a caller has to look at error as well before it takes the lists as
// loaded.
TEST(ImportLists, ReadBackOfAnUnreadableFileLoadsNothingAndSaysWhere)
{
    TempAppFolder app;
    app.writeText(kHouses, QStringLiteral("A101\r\n"));
    app.writeBytes(kApplicants, QByteArray("\xC0\xEE\xC3\xF7=1=x\r\n\xFF\xFF=2=y\r\n"));
    ImportLists lists = listsFor(app, ImportLists::Form::ApplicantsAndHouses);
    const ImportLists::ReadBack result = lists.readBack();
    EXPECT_TRUE(result.found);
    EXPECT_TRUE(result.error.contains(QStringLiteral("申购名单.txt"))) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QStringLiteral("第2行"))) << result.error.toStdString();
    EXPECT_EQ(lists.applicantCount(), 0);
    EXPECT_EQ(lists.houseCount(), 0);
}

// ---- source files --------------------------------------------------------

TEST(ImportLists, ApplicantSourceLinesBecomeRowsAndRecordsExactlyAsRead)
{
    TempAppFolder app;
    // Six lines go in and four records come out: the empty line and the line of spaces are
    // dropped. "张三=1=" is accepted because its third piece is there, though empty.
    app.writeText(QStringLiteral("src.txt"), QStringLiteral("李明=123456789012345678=东门社区\r\n"
                                                            "\r\n"
                                                            "     \r\n"
                                                            "  欧阳小明=123456789012345=南湖社区  \r\n"
                                                            "王=110101199001011234=西关社区=低保户\r\n"
                                                            "张三=1=\r\n"));
    ImportLists lists = listsFor(app);
    const ImportLists::Append result = lists.appendApplicantFile(app.path(QStringLiteral("src.txt")));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.added, 4);
    // Records keep their end spaces and any piece after the third, since these lines are what a
    // store writes.
    EXPECT_EQ(lists.applicantLines().toStringList(), (QStringList{
                                                         QStringLiteral("李明=123456789012345678=东门社区"),
                                                         QStringLiteral("  欧阳小明=123456789012345=南湖社区  "),
                                                         QStringLiteral("王=110101199001011234=西关社区=低保户"),
                                                         QStringLiteral("张三=1="),
                                                     }));
    // Rows are made for display: names lose their leading spaces, the fourth piece is left out,
    // and an empty third piece leaves the row ending in the separating space.
    EXPECT_EQ(lists.applicantRows(), (QStringList{
                                         QStringLiteral("李  明 123456789012345678 东门社区"),
                                         QStringLiteral("欧阳小明 123456789012345    南湖社区"),
                                         QStringLiteral("王 110101199001011234 西关社区"),
                                         QStringLiteral("张  三 1 "),
                                     }));
    EXPECT_EQ(lists.applicantCountText(), QStringLiteral("共4名"));
}

// A name of exactly two characters gets two spaces in between, and a number of exactly 15 digits
// gets three spaces behind it, so it takes the room of 18. The separating space comes on top,
// hence four spaces before 东门. A number of 14 digits is not padded.
TEST(ImportLists, DisplayRowsPadTwoCharacterNamesAndFifteenDigitNumbers)
{
    struct Case
    {
        QString line;
        QString row;
    };
    const Case cases[] = {
        {QStringLiteral("王五=123456789012345678=东门"), QStringLiteral("王  五 123456789012345678 东门")},
        {QStringLiteral("王=123456789012345=东门"), QStringLiteral("王 123456789012345    东门")},
        {QStringLiteral("欧阳小明=12345678901234=东门"), QStringLiteral("欧阳小明 12345678901234 东门")},
        // A rare character is one character however it is held in memory.
        {QStringLiteral("𠀋华=1=东门"), QStringLiteral("𠀋  华 1 东门")},
        {QStringLiteral("𠀋=1=东门"), QStringLiteral("𠀋 1 东门")},
        {QStringLiteral("李𠀋=1=东门"), QStringLiteral("李  𠀋 1 东门")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DrawDataFiles::displayRow(c.line), c.row) << c.line.toStdString();
}

TEST(ImportLists, HouseSourceOfFiftyLinesWithTwoBlankGivesFortyEight)
{
    TempAppFolder app;
    QStringList lines;
    for (int i = 0; i < 50; ++i)
        lines.append(i == 10 ? QString() : i == 30 ? QStringLiteral("    ") : QStringLiteral("B栋%1").arg(100 + i));
    // Replaces the first line with one that has end spaces, to be found unchanged in the list and
    // in its row below.
    lines[0] = QStringLiteral("  A栋101  ");
    app.writeText(QStringLiteral("houses.txt"), crlf(lines));
    ImportLists lists = listsFor(app, ImportLists::Form::ApplicantsAndHouses);
    ASSERT_TRUE(lists.appendHouseFile(app.path(QStringLiteral("houses.txt"))).ok());
    EXPECT_EQ(lists.houseCountText(), QStringLiteral("共48套"));
    // House lines are shown and kept as read, end spaces and all.
    EXPECT_EQ(lists.houseRow(0), QStringLiteral("  A栋101  "));
    EXPECT_EQ(lists.houseLines().toStringList()[0], QStringLiteral("  A栋101  "));
    EXPECT_EQ(lists.applicantCount(), 0);
}

// The 120 stored rows are read back first and the 30 new ones must follow them, both groups in
// their own order. Comparing the two parts separately shows which of them moved.
TEST(ImportLists, SecondSourceFileAppendsAfterRowsAlreadyHeld)
{
    TempAppFolder app;
    app.writeText(kApplicants, crlf(applicantLines(120, QStringLiteral("旧"))));
    app.writeText(QStringLiteral("new.txt"), crlf(applicantLines(30, QStringLiteral("新"))));
    ImportLists lists = listsFor(app);
    ASSERT_TRUE(lists.readBack().found);
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("new.txt"))).ok());
    EXPECT_EQ(lists.applicantCountText(), QStringLiteral("共150名"));
    EXPECT_EQ(lists.applicantLines().toStringList().mid(0, 120), applicantLines(120, QStringLiteral("旧")));
    EXPECT_EQ(lists.applicantLines().toStringList().mid(120), applicantLines(30, QStringLiteral("新")));
}

struct RefusalCase
{
    const char *name;
    // Chooses the call: appendApplicantFile when true, appendHouseFile when false.
    bool applicants;
    QByteArray bytes; // written to the source file unless asDirectory
    bool asDirectory;
    // When true no source is created, and bytes is not used.
    bool missing;
    QString expected; // part of the message besides the file name
};

// A source is taken whole or not at all. Every case starts with rows already held, so the test can
// tell a refusal that leaves the lists alone from one that empties them or keeps the good lines
// before the bad one.
TEST(ImportLists, BadSourceFileIsRefusedWholeWithFileAndLine)
{
    // Two valid lines to put before or after the bad one, so the expected line number depends on
    // where they stand.
    const QByteArray good = TextFile::encode(QStringLiteral("李明=1=东门\r\n王五=2=西关\r\n"));
    const RefusalCase cases[] = {
        {"missing file", true, {}, false, true, QStringLiteral("无法读取")},
        {"a folder", true, {}, true, false, QStringLiteral("无法读取")},
        {"undecodable bytes", true, good + QByteArray("\x81\x20=3=x\r\n"), false, false, QStringLiteral("第3行")},
        {"two pieces", true, good + TextFile::encode(QStringLiteral("\r\n赵六=4\r\n")), false, false,
         QStringLiteral("第4行")},
        {"one piece", true, TextFile::encode(QStringLiteral("赵六\r\n")) + good, false, false, QStringLiteral("第1行")},
        {"house undecodable", false, QByteArray("A101\r\nA102\r\n\xFF\r\n"), false, false, QStringLiteral("第3行")},
    };
    for (const RefusalCase &c : cases) {
        TempAppFolder app;
        app.writeText(kApplicants, QStringLiteral("旧=1=x\r\n"));
        app.writeText(kHouses, QStringLiteral("H1\r\n"));
        const QString source = app.path(QStringLiteral("源文件.txt"));
        // A folder under the source's name exists but cannot be read as a file, so it has to give
        // the same kind of message as a missing file.
        if (c.asDirectory)
            QDir().mkpath(source);
        else if (!c.missing)
            app.writeBytes(QStringLiteral("源文件.txt"), c.bytes);
        ImportLists lists = listsFor(app, ImportLists::Form::ApplicantsAndHouses);
        // Loads one applicant and one house; without this the comparisons at the end would only
        // compare empty lists.
        ASSERT_TRUE(lists.readBack().found);
        const QStringList applicantsBefore = lists.applicantLines().toStringList();
        const QStringList housesBefore = lists.houseLines().toStringList();

        const ImportLists::Append result =
            c.applicants ? lists.appendApplicantFile(source) : lists.appendHouseFile(source);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.added, 0) << c.name;
        EXPECT_TRUE(result.error.contains(QStringLiteral("源文件.txt")))
            << c.name << ": " << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(c.expected)) << c.name << ": " << result.error.toStdString();
        EXPECT_EQ(lists.applicantLines().toStringList(), applicantsBefore) << c.name;
        EXPECT_EQ(lists.houseLines().toStringList(), housesBefore) << c.name;
    }
}

// The encoding of a source is found from its bytes, so the same text in three forms has to give
// the same records and rows. The GBK form is checked first and then serves as the expected value.
TEST(ImportLists, Utf8SourceWithAndWithoutBomReadsLikeItsGbkTwin)
{
    const QString text =
        QStringLiteral("  李明=123456789012345678=东门社区 \r\n\r\n王五=123456789012345=西关社区=备注\r\n"
                       "𠀋华=110101199001011234=春晖社区\r\n");
    TempAppFolder app;
    app.writeBytes(QStringLiteral("gbk.txt"), TextFile::encode(text));
    app.writeBytes(QStringLiteral("utf8.txt"), text.toUtf8());
    // The three bytes of the mark must not end up in the first record, where they would come
    // before the spaces of the first name.
    app.writeBytes(QStringLiteral("bom.txt"), QByteArray("\xEF\xBB\xBF") + text.toUtf8());

    ImportLists gbk = listsFor(app);
    ASSERT_TRUE(gbk.appendApplicantFile(app.path(QStringLiteral("gbk.txt"))).ok());
    // Four lines go in, one of them blank.
    ASSERT_EQ(gbk.applicantCount(), 3);
    EXPECT_EQ(gbk.applicantLines().toStringList()[0], QStringLiteral("  李明=123456789012345678=东门社区 "));
    for (const QString &name : {QStringLiteral("utf8.txt"), QStringLiteral("bom.txt")}) {
        ImportLists utf8 = listsFor(app);
        const ImportLists::Append result = utf8.appendApplicantFile(app.path(name));
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(utf8.applicantLines().toStringList(), gbk.applicantLines().toStringList()) << name.toStdString();
        EXPECT_EQ(utf8.applicantRows(), gbk.applicantRows()) << name.toStdString();
    }
}

TEST(ImportLists, LongSourcesAreJudgedUtf8OnlyWhenValidThroughout)
{
    // Long runs without an ASCII byte, and a bad byte far into the file, must
    // not be missed however the file is looked at.
    const QString longName = QString(40000, QChar(u'李'));
    // The long name alone is 120000 bytes in UTF-8, three for each character, without an ASCII
    // byte among them. The short line before it and the 5000 after it bring the total to 5002
    // records.
    const QString text = QStringLiteral("王五=1=西关\r\n") + longName + QStringLiteral("=2=东门\r\n") +
                         applicantLines(5000).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    TempAppFolder app;
    app.writeBytes(QStringLiteral("utf8.txt"), text.toUtf8());
    ImportLists utf8 = listsFor(app);
    ASSERT_TRUE(utf8.appendApplicantFile(app.path(QStringLiteral("utf8.txt"))).ok());
    ASSERT_EQ(utf8.applicantCount(), 5002);
    EXPECT_EQ(utf8.applicantLines().toStringList()[1], longName + QStringLiteral("=2=东门"));

    // The same file with one GBK line at its end is not UTF-8; read as GBK its
    // UTF-8 lines do not decode, so the file is refused and nothing appended.
    app.writeBytes(QStringLiteral("mixed.txt"), text.toUtf8() + TextFile::encode(QStringLiteral("赵六=3=南湖\r\n")));
    // A new object, so that a count of 0 shows that none of the thousands of lines before the last
    // one was kept.
    ImportLists mixed = listsFor(app);
    const ImportLists::Append result = mixed.appendApplicantFile(app.path(QStringLiteral("mixed.txt")));
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(QStringLiteral("mixed.txt"))) << result.error.toStdString();
    EXPECT_EQ(mixed.applicantCount(), 0);
}

// ---- shuffle -------------------------------------------------------------

TEST(ImportLists, ShuffleKeepsRowsWithTheirRecordsAndEveryRowOnce)
{
    TempAppFolder app;
    // All lines are distinct, so after sorting, a lost or doubled line cannot hide behind an equal
    // one.
    QStringList applicants = applicantLines(300);
    applicants[5] = QStringLiteral("  李明=123456789012345=东门社区  "); // an imported line with end spaces
    app.writeText(QStringLiteral("a.txt"), crlf(applicants));
    QStringList houses;
    for (int i = 0; i < 200; ++i)
        houses.append(QStringLiteral("H%1").arg(i));
    app.writeText(QStringLiteral("h.txt"), crlf(houses));

    ImportLists lists = listsFor(app, ImportLists::Form::ApplicantsAndHouses);
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("a.txt"))).ok());
    ASSERT_TRUE(lists.appendHouseFile(app.path(QStringLiteral("h.txt"))).ok());
    // The fixed seed makes the orders the same on every run, so the checks that an order changed
    // cannot fail by chance now and then.
    SeededRandomSource random(7);

    // Holds the order before each shuffle. It is renewed at the end of a round, so the second
    // shuffle is compared with the first one's result and not with the source order.
    QStringList previous = lists.applicantLines().toStringList();
    for (int round = 0; round < 2; ++round) {
        lists.shuffle(random);
        EXPECT_NE(lists.applicantLines().toStringList(), previous) << "round " << round;
        // Compared with the lines as written to the source: a shuffle moves records and must not
        // trim the one with end spaces.
        EXPECT_EQ(sorted(lists.applicantLines().toStringList()), sorted(applicants));
        EXPECT_EQ(sorted(lists.houseLines().toStringList()), sorted(houses));
        EXPECT_NE(lists.houseLines().toStringList(), houses);
        // The rows must have moved together with their records.
        expectRowsMatchLines(lists);
        previous = lists.applicantLines().toStringList();
    }
    EXPECT_EQ(lists.applicantCountText(), QStringLiteral("共300名"));
    EXPECT_EQ(lists.houseCountText(), QStringLiteral("共200套"));
}

// Appending must not disturb an order already shuffled, and the next shuffle has to cover the
// whole list, not just the rows that were there at the first one.
TEST(ImportLists, ImportAfterShuffleAppendsAtTheEndAndTakesPartInTheNext)
{
    TempAppFolder app;
    app.writeText(QStringLiteral("a.txt"), crlf(applicantLines(50, QStringLiteral("甲"))));
    app.writeText(QStringLiteral("b.txt"), crlf(applicantLines(50, QStringLiteral("乙"))));
    ImportLists lists = listsFor(app);
    SeededRandomSource random(11);
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("a.txt"))).ok());
    lists.shuffle(random);
    // Kept to show that the second import leaves the first 50 places exactly as the shuffle put
    // them.
    const QStringList shuffled = lists.applicantLines().toStringList();
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("b.txt"))).ok());
    EXPECT_EQ(lists.applicantLines().toStringList().mid(0, 50), shuffled);
    EXPECT_EQ(lists.applicantLines().toStringList().mid(50), applicantLines(50, QStringLiteral("乙")));

    lists.shuffle(random);
    const QStringList shuffledAgain = lists.applicantLines().toStringList();
    // Before the second shuffle all 乙 lines stand in places 50 to 99. If the new rows were left
    // out of it, or shuffled only among themselves, none would reach the first 50 places. An even
    // shuffle brings about 25 there.
    const qsizetype lateInFirstHalf = std::count_if(shuffledAgain.begin(), shuffledAgain.begin() + 50,
                                                    [](const QString &line) { return line.startsWith(u'乙'); });
    EXPECT_GT(lateInFirstHalf, 0);
    expectRowsMatchLines(lists);
}

// A shuffle starts the stored files' checksums; every other change of the lists drops them, so a
// store never takes the checksum of lines it does not write. A copy of the lists changes apart.
TEST(ImportLists, EveryChangeAfterAShuffleDropsItsChecksums)
{
    TempAppFolder app;
    // The folder is shared by all the changes below, and each round ends with a store. The read
    // back in the last round therefore loads what the round before it stored, not the files
    // written here.
    app.writeText(QStringLiteral("a.txt"), crlf(applicantLines(40)));
    app.writeText(kApplicants, crlf(applicantLines(5, QStringLiteral("旧"))));
    app.writeText(kHouses, QStringLiteral("1-101\r\n"));
    const struct
    {
        const char *name;
        // Returns nothing, as a function with an ASSERT must. An ASSERT that fails inside leaves
        // only the lambda, and the checks after the call still run.
        std::function<void(ImportLists &)> change;
    } changes[] = {
        {"a source appended",
         [&](ImportLists &l) { ASSERT_TRUE(l.appendApplicantFile(app.path(QStringLiteral("a.txt"))).ok()); }},
        {"applicant lines appended", [](ImportLists &l) { l.appendApplicantLines({QStringLiteral("甲=1=乙")}); }},
        {"house lines appended", [](ImportLists &l) { l.appendHouseLines({QStringLiteral("9-901")}); }},
        {"read back", [](ImportLists &l) { ASSERT_TRUE(l.readBack().error.isEmpty()); }},
    };
    for (const auto &c : changes) {
        ImportLists lists = listsFor(app, ImportLists::Form::ApplicantsAndHouses);
        ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("a.txt"))).ok());
        // An append alone starts no checksums; they appear with the shuffle below.
        EXPECT_FALSE(lists.hasChecksums()) << c.name;
        SeededRandomSource random(3);
        lists.shuffle(random);
        EXPECT_TRUE(lists.hasChecksums()) << c.name;
        // Copied while the checksums are there. The change and the second shuffle then work on
        // lists only, and the copy must show neither.
        const ImportLists copy = lists;
        const QStringList copied = copy.applicantLines().toStringList();
        c.change(lists);
        EXPECT_FALSE(lists.hasChecksums()) << c.name;
        EXPECT_EQ(copy.applicantLines().toStringList(), copied) << c.name << ": the copy keeps its lines";
        // Starts the checksums again for the changed lists, so the store below runs with them
        // present and its file can be compared with the lines now held.
        lists.shuffle(random);
        EXPECT_EQ(copy.applicantLines().toStringList(), copied) << c.name << ": the copy keeps its order";
        // A null error pointer is accepted by a store that succeeds.
        ASSERT_TRUE(lists.store(nullptr)) << c.name;
        // The stored form is each line with its \r\n and then one more \r\n, a blank line at the
        // end.
        EXPECT_EQ(app.readBytes(kApplicants),
                  TextFile::encode(crlf(lists.applicantLines().toStringList()) + QStringLiteral("\r\n")))
            << c.name;
    }
}

// With fewer than two lines there is nothing to exchange. The empty lists go through the object,
// the single line through the static shuffle that works on a plain QStringList.
TEST(ImportLists, ShuffleOfEmptyAndSingleListsChangesNothing)
{
    TempAppFolder app;
    ImportLists lists = listsFor(app, ImportLists::Form::ApplicantsAndHouses);
    SeededRandomSource random(3);
    lists.shuffle(random);
    EXPECT_EQ(lists.applicantCount(), 0);
    EXPECT_EQ(lists.houseCount(), 0);
    QStringList one{QStringLiteral("a=b=c")};
    ImportLists::shuffle(one, random);
    EXPECT_EQ(one, QStringList{QStringLiteral("a=b=c")});
}

// Shuffles the same four lines again and again, each time from the same starting order, and counts
// the results. Swapping each position with any of the four would give 256 equally likely courses,
// which 24 orders cannot share evenly.
TEST(ImportLists, ShuffleGivesEveryOrderTheSameChance)
{
    // 4 lines have 24 orders; a biased shuffle (e.g. swapping with any
    // position) makes some orders clearly more frequent than others.
    SeededRandomSource random(2024);
    QMap<QString, int> seen;
    // 48000 rounds over 24 orders make 2000 expected for each. The limits of 1800 and 2200 lie
    // more than four standard deviations away, one being about 44.
    constexpr int kRounds = 48000;
    for (int round = 0; round < kRounds; ++round) {
        QStringList lines{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        ImportLists::shuffle(lines, random);
        // An order not seen before starts at 0, as QMap creates the missing value.
        ++seen[lines.join(QString())];
    }
    // All 24 orders have to turn up; one that never did would have no entry and so would escape
    // the loop below.
    ASSERT_EQ(seen.size(), 24);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        EXPECT_GT(it.value(), 1800) << it.key().toStdString();
        EXPECT_LT(it.value(), 2200) << it.key().toStdString();
    }
}

// ---- store ---------------------------------------------------------------

TEST(ImportLists, StoreWritesTheHeldOrderAsGbkListAndAgainIdentically)
{
    TempAppFolder app;
    app.writeText(QStringLiteral("src.txt"), QStringLiteral("  李明=1=东门  \r\n王五=2=西关=备注\r\n"));
    // Must survive the store unchanged, as this form has no house list of its own.
    app.writeText(kHouses, QStringLiteral("untouched\r\n"));
    ImportLists lists = listsFor(app);
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("src.txt"))).ok());
    SeededRandomSource random(5);
    lists.shuffle(random);
    lists.shuffle(random);
    // The order after two shuffles, which is the one the file has to show.
    const QStringList held = lists.applicantLines().toStringList();

    QString error;
    ASSERT_TRUE(lists.store(&error)) << error.toStdString();
    const QByteArray written = app.readBytes(kApplicants);
    // The first \r\n ends the last record and the second is the blank line that closes a stored
    // list.
    EXPECT_EQ(written, TextFile::encode(held.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n")));
    // The imported line keeps its end spaces in the file.
    EXPECT_TRUE(held.contains(QStringLiteral("  李明=1=东门  ")));
    // The applicants-only form leaves the house file alone.
    EXPECT_EQ(app.readText(kHouses), QStringLiteral("untouched\r\n"));

    // A second store replaces the file and does not add to it, so the bytes are the same.
    ASSERT_TRUE(lists.store(&error)) << error.toStdString();
    EXPECT_EQ(app.readBytes(kApplicants), written);

    // Read back and stored again, the line loses its end spaces.
    ImportLists again = listsFor(app);
    // Reading back trims, unlike appending a source, so this store writes the line without the
    // spaces that the first one kept.
    ASSERT_TRUE(again.readBack().found);
    ASSERT_TRUE(again.store(&error)) << error.toStdString();
    EXPECT_TRUE(app.readText(kApplicants).contains(QStringLiteral("李明=1=东门\r\n")));
    EXPECT_FALSE(app.readText(kApplicants).contains(QStringLiteral(" 李明")));
}

// The operator saves the source again in an editor (or a script empties it) after reading it:
// the import goes on with the lines as read, the second source appended to them too.
TEST(ImportLists, ASourceWrittenAfterItWasReadStoresTheLinesAsRead)
{
    TempAppFolder app;
    const QStringList first = applicantLines(2000);
    const QStringList second = applicantLines(300, QStringLiteral("次"));
    app.writeText(QStringLiteral("src.txt"), crlf(first));
    app.writeText(QStringLiteral("more.txt"), crlf(second));
    ImportLists lists = listsFor(app);
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("src.txt"))).ok());
    // An owner means that the lines still point into a buffer kept alive for them and not into
    // strings of their own. That is the condition under which a later change of the source could
    // reach them, so the test makes sure of it first.
    ASSERT_TRUE(lists.applicantLines().bufferOwner()) << "a source on the program's disk is mapped";
    QProcess editor;
    // Empties the source in place from another process. The path is passed as $1 and so needs no
    // quoting inside the command; the "sh" before it only fills $0.
    editor.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral(": > \"$1\""), QStringLiteral("sh"),
                                        app.path(QStringLiteral("src.txt"))});
    ASSERT_TRUE(editor.waitForFinished(120000));
    ASSERT_EQ(editor.exitCode(), 0);
    // Makes sure the source really is empty now; otherwise the rest would pass without showing
    // anything.
    ASSERT_TRUE(app.readBytes(QStringLiteral("src.txt")).isEmpty());
    // Appending more lines must not make the list go back to the first source for its old ones.
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("more.txt"))).ok());
    SeededRandomSource random(3);
    lists.shuffle(random);
    QString error;
    ASSERT_TRUE(lists.store(&error)) << error.toStdString();
    // 2300 lines are expected. They are sorted because of the shuffle, and as none has end spaces,
    // trimming by the reader makes no difference.
    EXPECT_EQ(sorted(DrawDataFiles::readLines(app.path(kApplicants)).lines), sorted(first + second));
}

// Both files are written even if one list is empty, so that an old list of the earlier import does
// not stay beside the new one. That is why old lines are put into both files first.
TEST(ImportLists, HouseFormStoresBothFilesEvenWhenOneListIsEmpty)
{
    struct Case
    {
        const char *name;
        QStringList applicants;
        QStringList houses;
    };
    const Case cases[] = {
        {"no houses", {QStringLiteral("李明=1=东门")}, {}},
        {"no applicants", {}, {QStringLiteral("A101"), QStringLiteral("A102")}},
        {"both", {QStringLiteral("李明=1=东门"), QStringLiteral("王五=2=西关")}, {QStringLiteral(" A101 ")}},
    };
    for (const Case &c : cases) {
        TempAppFolder app;
        app.writeText(kApplicants, QStringLiteral("旧=0=旧\r\n"));
        app.writeText(kHouses, QStringLiteral("旧房\r\n"));
        // For an empty list this is a file with a single line end, a source that is accepted and
        // adds no rows.
        app.writeText(QStringLiteral("a.txt"), crlf(c.applicants));
        app.writeText(QStringLiteral("h.txt"), crlf(c.houses));
        ImportLists lists = listsFor(app, ImportLists::Form::ApplicantsAndHouses);
        ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("a.txt"))).ok());
        ASSERT_TRUE(lists.appendHouseFile(app.path(QStringLiteral("h.txt"))).ok());
        QString error;
        ASSERT_TRUE(lists.store(&error)) << c.name << ": " << error.toStdString();
        // An empty list is stored as one \r\n. The empty case is handled apart because crlf()
        // already gives a line end for an empty list, and the expected text would then have two.
        EXPECT_EQ(app.readText(kApplicants),
                  QString(c.applicants.isEmpty() ? QString() : crlf(c.applicants)) + QStringLiteral("\r\n"))
            << c.name;
        EXPECT_EQ(app.readText(kHouses),
                  QString(c.houses.isEmpty() ? QString() : crlf(c.houses)) + QStringLiteral("\r\n"))
            << c.name;
    }
}

// Progress counts rows of both lists together: 9000 applicants and 180 houses make 9180, known
// before the store through storeTotal(). The total must be the same in every report.
TEST(ImportLists, StoreReportsProgressUpToApplicantsPlusHouses)
{
    TempAppFolder app;
    app.writeText(QStringLiteral("a.txt"), crlf(applicantLines(9000)));
    QStringList houses;
    for (int i = 0; i < 180; ++i)
        houses.append(QStringLiteral("H%1").arg(i));
    app.writeText(QStringLiteral("h.txt"), crlf(houses));
    ImportLists lists = listsFor(app, ImportLists::Form::ApplicantsAndHouses);
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("a.txt"))).ok());
    ASSERT_TRUE(lists.appendHouseFile(app.path(QStringLiteral("h.txt"))).ok());
    EXPECT_EQ(lists.storeTotal(), 9180);

    QList<qsizetype> reported;
    QString error;
    ASSERT_TRUE(lists.store(&error, [&](qsizetype done, qsizetype total) {
        EXPECT_EQ(total, 9180);
        reported.append(done);
    })) << error.toStdString();
    ASSERT_GE(reported.size(), 3); // the start, some steps on the way, the end
    EXPECT_EQ(reported.first(), 0);
    EXPECT_EQ(reported.last(), 9180);
    // Reports may repeat a number but must never go back.
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    // Far more than a 16-bit count, and nothing lost on the way.
    EXPECT_EQ(DrawDataFiles::readLines(app.path(kApplicants)).lines.size(), 9000);
}

// A store without rows is refused with a fixed message and creates no file. canStore() gives the
// same answer beforehand.
TEST(ImportLists, StoreWithNoRowsIsRefusedAndWritesNothing)
{
    for (ImportLists::Form form : {ImportLists::Form::Applicants, ImportLists::Form::ApplicantsAndHouses}) {
        TempAppFolder app;
        ImportLists lists = listsFor(app, form);
        EXPECT_FALSE(lists.canStore());
        QString error;
        EXPECT_FALSE(lists.store(&error));
        EXPECT_EQ(error, ImportLists::emptyStoreMessage());
        EXPECT_FALSE(QFile::exists(app.path(kApplicants)));
        EXPECT_FALSE(QFile::exists(app.path(kHouses)));
    }
    // The applicants-only form with only houses known has nothing to store.
    TempAppFolder app;
    // A stored list without records is found by readBack(), yet gives no rows. Storing is then
    // refused as well, and the file keeps its bytes.
    app.writeText(kApplicants, QStringLiteral("\r\n"));
    ImportLists lists = listsFor(app);
    ASSERT_TRUE(lists.readBack().found);
    QString error;
    EXPECT_FALSE(lists.store(&error));
    EXPECT_EQ(app.readBytes(kApplicants), QByteArray("\r\n"));
}

// A store must not replace the applicant file when the house file cannot be written. In the second
// and third cases the applicant file itself is writable, so a store that simply wrote one file
// after the other would have changed it before it failed.
TEST(ImportLists, StoreThatCannotWriteEveryFileLeavesAllAsTheyWere)
{
    struct Case
    {
        const char *name;
        // A plain function pointer, so the lambdas below cannot capture and get the folder as
        // their argument.
        void (*spoil)(const TempAppFolder &);
        const char *named; // in the message
    };
    const Case cases[] = {
        {"draw data folder missing",
         [](const TempAppFolder &app) { QDir(app.path(QStringLiteral("数据库/摇号数据"))).removeRecursively(); },
         "摇号数据"},
        {"house file is a folder", [](const TempAppFolder &app) { QDir().mkpath(app.path(kHouses)); }, "房源编号.txt"},
        {"house file read-only",
         [](const TempAppFolder &app) {
             app.writeText(kHouses, QStringLiteral("旧房\r\n"));
             QFile::setPermissions(app.path(kHouses), QFileDevice::ReadOwner);
         },
         "房源编号.txt"},
    };
    for (const Case &c : cases) {
        TempAppFolder app;
        app.writeText(kApplicants, QStringLiteral("旧=0=旧\r\n"));
        c.spoil(app);
        // Read after the spoiling, since the first case removes the applicant file together with
        // its folder.
        const QByteArray applicantsBefore = app.readBytes(kApplicants);
        ImportLists lists = listsFor(app, ImportLists::Form::ApplicantsAndHouses);
        // A valid source, so the store has a row to write and fails because of the files, not
        // because the lists are empty.
        app.writeText(QStringLiteral("a.txt"), QStringLiteral("李明=1=东门\r\n"));
        ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("a.txt"))).ok());
        QString error;
        EXPECT_FALSE(lists.store(&error)) << c.name;
        // The message has to name the file or folder that stood in the way, so an operator knows
        // where to look.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.named))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(app.readBytes(kApplicants), applicantsBefore) << c.name;
    }
}

// Closes the circle between storing and reading: DrawDataFiles::readLines must give the held lines
// in the held order, without the blank line at the end of the file.
TEST(ImportLists, StoredListIsWhatTheDrawReads)
{
    TempAppFolder app;
    // The added line has end spaces, which the object and the file keep and the reader takes off.
    // Without it the trimming below would change nothing.
    app.writeText(QStringLiteral("a.txt"), crlf(applicantLines(40)) + QStringLiteral("  末=9=尾  \r\n"));
    ImportLists lists = listsFor(app);
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("a.txt"))).ok());
    SeededRandomSource random(1);
    lists.shuffle(random);
    QString error;
    ASSERT_TRUE(lists.store(&error));
    QStringList trimmed;
    for (const QString &line : lists.applicantLines().toStringList())
        trimmed.append(TextFile::trimSpaces(line));
    EXPECT_EQ(DrawDataFiles::readLines(app.path(kApplicants)).lines, trimmed);
}

} // namespace
