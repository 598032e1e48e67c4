#include "DrawDataFiles.h"
#include "ImportLists.h"
#include "RandomSource.h"
#include "ListCheck.h"
#include "TempAppFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = ListCheck::Kind;
const QDate kToday(2026, 12, 13);

// Rows count from 1 within their own list, and house tells which list that is: true for the
// houses, false for the applicants.
struct Expected
{
    Kind kind;
    bool house;
    qsizetype row;
    const char *textPiece; // a piece of the finding's text
};

struct CheckCase
{
    const char *name;
    std::vector<const char *> applicants;
    std::vector<const char *> houses;
    std::vector<Expected> findings;
};

QStringList strings(const std::vector<const char *> &texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

TEST(ListCheck, FindsEveryProblemWithItsRow)
{
    const QList<ListCheck::OtherList> others = {
        {QStringLiteral("二居室"),
         EncodedLines::fromLines(
             {QStringLiteral("张三=440304197912310016=南山"), QStringLiteral("钱七=110101198001010010=东门")}),
         {3, 5},
         QString()}};
    const CheckCase cases[] = {
        {"clean list", {"李明=110105199001011232=东门社区", "王芳=42010619850315019X=南山"}, {"A101", "A102"}, {}},
        {"same ID twice, lower-case x the same as X",
         {"王芳=42010619850315019X=南山", "李明=110105199001011232=东门", "王芳芳=42010619850315019x=南山"},
         {},
         {{Kind::DuplicateId, false, 3, "第1行重复"}}},
        {"ID stored in another group",
         {"李明=110105199001011232=东门", "张三=440304197912310016=南山"},
         {},
         {{Kind::IdInOtherGroup, false, 2, "二居室已存名单第3行"}}},
        {"failing IDs",
         {"甲=110105199001011233=东门", "乙=110105199002301232=东门", "丙=1.10105E+17=东门"},
         {},
         {{Kind::BadId, false, 1, "校验位"}, {Kind::BadId, false, 2, "出生日期"}, {Kind::BadId, false, 3, "位数"}}},
        {"empty pieces and short lines",
         {"=110105199001011232=东门", "李明==东门", "李明"},
         {},
         {{Kind::EmptyName, false, 1, "姓名为空"},
          {Kind::EmptyId, false, 2, "身份证号为空"},
          {Kind::IncompleteRecord, false, 3, "格式"}}},
        {"mis-decoded text",
         {"李\xEF\xBF\xBD=110105199001011232=东门", "王\xEE\x80\x80=42010619850315019X=南山",
          "赵\xC2\x85=320102199911110029=西关", "𠮷祥=110101198001010010=东门"},
         {"A\xEF\xBF\xBD"},
         {{Kind::MisdecodedText, false, 1, "乱码"},
          {Kind::MisdecodedText, false, 2, "乱码"},
          {Kind::MisdecodedText, false, 3, "乱码"},
          {Kind::IdInOtherGroup, false, 4, "第5行"},
          {Kind::MisdecodedText, true, 1, "乱码"}}},
        {"what a program writes for characters its encoding lacks",
         {"刘?=110105199001011232=东门", "陈？=42010619850315019X=南山", "杨洋=320102199911110029=西?关",
          "王五=110101198001010010?=东门"},
         {"12栋?单元"},
         {{Kind::MisdecodedText, false, 1, "乱码"},
          {Kind::MisdecodedText, false, 2, "乱码"},
          {Kind::MisdecodedText, false, 3, "乱码"},
          {Kind::BadId, false, 4, "身份证号"},
          {Kind::MisdecodedText, true, 1, "乱码"}}},
        {"an ID a spreadsheet rounded to 15 digits, check character valid or not",
         {"甲=440305199211302000=东门", "乙=110105199001011000=东门", "丙=11010519900101100X=东门"},
         {},
         {{Kind::RoundedId, false, 1, "15 位有效数字"},
          {Kind::RoundedId, false, 2, "15 位有效数字"},
          {Kind::BadId, false, 3, "校验位"}}},
        {"duplicate houses, end spaces ignored",
         {},
         {"A101", "A102", " A101 ", "1=2"},
         {{Kind::DuplicateHouse, true, 3, "第1行重复"}}},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ListCheck::Report report = ListCheck::check(strings(c.applicants), strings(c.houses), others, kToday);
        ASSERT_EQ(size_t(report.findings.size()), c.findings.size()) << report.lines().join(u'\n').toStdString();
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const ListCheck::Finding &f = report.findings[qsizetype(i)];
            EXPECT_EQ(f.kind, c.findings[i].kind) << i;
            EXPECT_EQ(f.house, c.findings[i].house) << i;
            EXPECT_EQ(f.row, c.findings[i].row) << i;
            const QString text = report.text(f);
            EXPECT_TRUE(text.startsWith(QStringLiteral("第%1行").arg(c.findings[i].row))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.findings[i].textPiece))) << text.toStdString();
        }
        EXPECT_EQ(report.clean(), c.findings.empty());
    }
}

TEST(ListCheck, DuplicatesAreToldApartAndEveryFindingCallsForGoingBack)
{
    const ListCheck::Report bad = ListCheck::check({QStringLiteral("甲=110105199001011233=东门")}, {}, {}, kToday);
    EXPECT_FALSE(bad.hasDuplicateIds());
    EXPECT_TRUE(bad.defaultsToGoingBack());
    EXPECT_FALSE(
        ListCheck::check({QStringLiteral("甲=110105199001011232=东门")}, {}, {}, kToday).defaultsToGoingBack());
    const ListCheck::Report twice = ListCheck::check(
        {QStringLiteral("甲=110105199001011232=东门"), QStringLiteral("乙=110105199001011232=东门")}, {}, {}, kToday);
    EXPECT_TRUE(twice.hasDuplicateIds());
    EXPECT_TRUE(twice.defaultsToGoingBack());
    EXPECT_TRUE(twice.summary().contains(QStringLiteral("本组重复身份证号 1 处")));
    EXPECT_EQ(twice.lines(),
              QStringList{QStringLiteral("名单第2行（乙 110105199001011232）：身份证号与本名单第1行重复")});
}

TEST(ListCheck, OtherGroupsAreTheStoredListsOfTheOtherNames)
{
    TempAppFolder app;
    const DrawDataFiles files(app.folder());
    app.writeText(QStringLiteral("数据库/摇号数据/一居室申购名单.txt"), QStringLiteral("甲=1=东门\r\n"));
    app.writeText(QStringLiteral("数据库/摇号数据/二居室申购名单.txt"), QStringLiteral("\r\n乙=2=东门\r\n"));
    QString error;
    // The group being checked is left out although its file exists. The third group has no file,
    // which gives neither an error nor an entry.
    const QList<ListCheck::OtherList> lists = ListCheck::otherGroupLists(
        files, {QStringLiteral("一居室"), QStringLiteral("二居室"), QStringLiteral("三居室")}, QStringLiteral("一居室"),
        &error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0].groupName, QStringLiteral("二居室"));
    EXPECT_EQ(lists[0].lines.toStringList(), QStringList{QStringLiteral("乙=2=东门")});
    // The finding names the file's line, counted with the blank line before it.
    const ListCheck::Report report = ListCheck::check(QStringList{QStringLiteral("丙=2=西关")}, {}, lists, kToday);
    EXPECT_TRUE(report.lines().join(u'\n').contains(QStringLiteral("二居室已存名单第2行")))
        << report.lines().join(u'\n').toStdString();
}

// Rows are named by the file and the row the operator sees there: a text file's line (blank
// lines counted), a sheet's row (header and title rows counted), the stored list's line, for
// files appended one after another and after a shuffle.
TEST(ListCheck, NamesTheFileAndRowOfEveryFindingThroughAppendsAndShuffles)
{
    TempAppFolder app;
    app.writeText(QStringLiteral("数据库/摇号数据/一居室申购名单.txt"),
                  QStringLiteral("甲=110105199001011232=东门\r\n乙=1=东门\r\n"));
    app.writeText(QStringLiteral("first.txt"), QStringLiteral("\r\n丙=42010619850315019X=南山\r\n  \r\n"
                                                              "丁=110105199001011232=东门\r\n"));
    ImportLists lists(DrawDataFiles(app.folder()), QStringLiteral("一居室"), ImportLists::Form::ApplicantsAndHouses);
    ASSERT_TRUE(lists.readBack().error.isEmpty());
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("first.txt"))).ok());
    // A sheet with a title row and a header row above its rows, and a blank row between them.
    const QList<qsizetype> sheetRows{3, 4, 6};
    lists.appendApplicantLines({QStringLiteral("戊=42010619850315019X=西关"), QStringLiteral("己=2=西关"),
                                QStringLiteral("庚=320102199911110029=西关")},
                               QStringLiteral("/x/名单.xlsx"), sheetRows);
    lists.appendHouseLines({QStringLiteral("A101"), QStringLiteral("A102"), QStringLiteral("A101")},
                           QStringLiteral("/x/房源.csv"), QList<qsizetype>{2, 3, 5});

    const QStringList expected{
        QStringLiteral("名单 文件“一居室申购名单.txt”第2行（乙 1）：身份证号位数不对"),
        QStringLiteral(
            "名单 文件“first.txt”第4行（丁 110105199001011232）：身份证号与文件“一居室申购名单.txt”第1行重复"),
        QStringLiteral("名单 文件“名单.xlsx”第3行（戊 42010619850315019X）：身份证号与文件“first.txt”第2行重复"),
        QStringLiteral("名单 文件“名单.xlsx”第4行（己 2）：身份证号位数不对"),
        QStringLiteral("房源 文件“房源.csv”第5行（A101）：房屋编号与文件“房源.csv”第2行重复")};
    const auto lines = [&] {
        return ListCheck::check(lists.applicantLines(), lists.houseLines(), {},
                                {&lists.applicantOrigins(), &lists.houseOrigins()}, kToday)
            .lines();
    };
    const QStringList before = lines();
    ASSERT_EQ(before.size(), expected.size()) << before.join(u'\n').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(before[i].startsWith(expected[i].section(u'：', 0, 0))) << before[i].toStdString();
    for (qsizetype i : {1, 2, 4})
        EXPECT_EQ(before[i], expected[i]);
    // Shuffled, the same rows are named: only which of two equal IDs counts as the first may change.
    SeededRandomSource random(5);
    for (int round = 0; round < 3; ++round) {
        lists.shuffle(random);
        const QStringList after = lines();
        ASSERT_EQ(after.size(), expected.size());
        EXPECT_TRUE(after.contains(before[0]));
        EXPECT_TRUE(after.contains(before[3]));
        const QString all = after.join(u'\n');
        for (const QString &row : {QStringLiteral("“first.txt”第4行"), QStringLiteral("“名单.xlsx”第3行"),
                                   QStringLiteral("“一居室申购名单.txt”第1行"), QStringLiteral("“first.txt”第2行"),
                                   QStringLiteral("“房源.csv”第5行"), QStringLiteral("“房源.csv”第2行")})
            EXPECT_TRUE(all.contains(row)) << all.toStdString();
    }
}

// A stored list read back is numbered from its file's bytes as they are read: blank
// lines counted, the file's lines never held as text; the report's texts are made from the
// lists' bytes it shares, after the lists themselves are gone.
TEST(ListCheck, StoredListRowsAreCountedFromTheFileAndTextsOutliveTheLists)
{
    TempAppFolder app;
    app.writeText(QStringLiteral("数据库/摇号数据/一居室申购名单.txt"),
                  QStringLiteral("\r\n甲=110105199001011232=东门\r\n  \r\n乙=2=东门\r\n"));
    app.writeText(QStringLiteral("数据库/摇号数据/一居室房源编号.txt"), QStringLiteral("A101\r\n\r\nA102\r\n"));
    app.writeText(QStringLiteral("more.txt"), QStringLiteral("丙=110105199001011232=南山\r\n"));
    app.writeText(QStringLiteral("houses.txt"), QStringLiteral("A102\r\n"));
    ListCheck::Report report;
    {
        ImportLists lists(DrawDataFiles(app.folder()), QStringLiteral("一居室"),
                          ImportLists::Form::ApplicantsAndHouses);
        ASSERT_TRUE(lists.readBack().error.isEmpty());
        ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("more.txt"))).ok());
        ASSERT_TRUE(lists.appendHouseFile(app.path(QStringLiteral("houses.txt"))).ok());
        ASSERT_EQ(lists.houseCount(), 3) << DrawDataFiles(app.folder()).houseListPath(QStringLiteral("一居室")).toStdString();
        report = ListCheck::check(lists.applicantLines(), lists.houseLines(), {},
                                  {&lists.applicantOrigins(), &lists.houseOrigins()}, kToday);
    }
    EXPECT_EQ(report.lines(),
              (QStringList{QStringLiteral("名单 文件“一居室申购名单.txt”第4行（乙 2）：身份证号位数不对（应为18位或15位）"),
                           QStringLiteral("名单 文件“more.txt”第1行（丙 110105199001011232）：身份证号与文件“"
                                          "一居室申购名单.txt”第2行重复"),
                           QStringLiteral("房源 文件“houses.txt”第1行（A102）：房屋编号与文件“一居室房源编号.txt”第3行重复")}));
}

// A stored list's rows are numbered when it is read back, in the encoding it was read in (an
// editor may have re-saved it as UTF-8): the file changed or gone by the check names the rows
// the operator was shown.
TEST(ListCheck, StoredListRowsAreNumberedAsReadBack)
{
    TempAppFolder app;
    const QString applicantFile = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
    const QString houseFile = QStringLiteral("数据库/摇号数据/一居室房源编号.txt");
    app.writeBytes(applicantFile, QByteArray("\xEF\xBB\xBF\r\n") +
                                      QStringLiteral("甲=110105199001011232=东门\r\n\r\n乙=2=东门\r\n").toUtf8());
    app.writeText(houseFile, QStringLiteral("A101\r\n\r\n \r\nA101\r\n"));
    ImportLists lists(DrawDataFiles(app.folder()), QStringLiteral("一居室"), ImportLists::Form::ApplicantsAndHouses);
    ASSERT_TRUE(lists.readBack().error.isEmpty());
    ASSERT_EQ(lists.applicantCount(), 2);
    ASSERT_EQ(lists.houseCount(), 2);
    ASSERT_TRUE(QFile::remove(app.path(applicantFile)));
    app.writeText(houseFile, QStringLiteral("A101\r\nA101\r\n"));
    EXPECT_EQ(ListCheck::check(lists.applicantLines(), lists.houseLines(), {},
                               {&lists.applicantOrigins(), &lists.houseOrigins()}, kToday)
                  .lines(),
              (QStringList{QStringLiteral("名单 文件“一居室申购名单.txt”第4行（乙 2）：身份证号位数不对（应为18位或15位）"),
                           QStringLiteral("房源 文件“一居室房源编号.txt”第4行（A101）：房屋编号与文件“一居室房源编号.txt”第1行重复")}));
}

// A text file's kept lines are numbered as its lines, in every encoding and line end.
TEST(ListCheck, TextLinesAreNumberedAsTheFileHasThem)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        SourceText::Encoding encoding;
        qsizetype bom;
        std::vector<qsizetype> rows;
    };
    const QByteArray utf16 =
        QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(u"a\r\n \r\nb\rc\n\nd"), 2 * 12);
    const Case cases[] = {
        {"CR LF, blank and space-only lines", "a\r\n\r\n  \r\nb\r\nc", SourceText::Encoding::Gb18030, 0, {1, 4, 5}},
        {"LF and lone CR", "\na\rb\n\n\nc\n", SourceText::Encoding::Utf8, 0, {2, 3, 6}},
        {"UTF-8 BOM", "\xEF\xBB\xBF\r\na\r\nb", SourceText::Encoding::Utf8, 3, {2, 3}},
        {"UTF-16LE BOM", utf16, SourceText::Encoding::Utf16Le, 2, {1, 3, 4, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SourceText::Verdict verdict;
        verdict.encoding = c.encoding;
        verdict.bomLength = c.bom;
        const RowOrigins::Numbering numbering = RowOrigins::Numbering::ofText(c.bytes, verdict);
        for (size_t k = 0; k < c.rows.size(); ++k)
            EXPECT_EQ(numbering.row(qsizetype(k)), c.rows[k]) << k;
    }
}

} // namespace
