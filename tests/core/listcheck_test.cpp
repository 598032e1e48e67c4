/*
 * Runs ListCheck over small applicant and house lists and compares the findings with hand-written
 * ones. A table gives the texts of both lists and the findings they must produce; one loop passes
 * them to check and compares kind, list, row and text in order. The other two tests look at how a
 * duplicate ID is summed up, and at how the stored lists of other groups are read from disk and
 * then handed to check.
 */
#include "DrawDataFiles.h"
#include "ListCheck.h"
#include "TempAppFolder.h"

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
    // One stored group whose two lines sit at rows 3 and 5 of their file: a match with the first
    // must say row 3, not its place in this list.
    const QList<ListCheck::OtherList> others = {
        {QStringLiteral("二居室"),
         EncodedLines::fromLines(
             {QStringLiteral("张三=440304197912310016=南山"), QStringLiteral("钱七=110101198001010010=东门")}),
         {3, 5},
         QString()}};
    // Among the failing IDs, the first has a weighted digit sum of 142, which leaves 10 modulo 11
    // and calls for a last digit of 2, not 3. The second names 30 February; its last digit is
    // wrong as well, yet a single finding about the date is expected. In the mis-decoded case the
    // fourth name starts with a surrogate pair, which must not count as garbled, so its row
    // reports only the stored ID.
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
        {"duplicate houses, end spaces ignored",
         {},
         {"A101", "A102", " A101 ", "1=2"},
         {{Kind::DuplicateHouse, true, 3, "第1行重复"}}},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ListCheck::Report report = ListCheck::check(strings(c.applicants), strings(c.houses), others, kToday);
        // Stops before the loop can index past the end of a shorter report, and prints the report
        // to show which finding differs.
        ASSERT_EQ(size_t(report.findings.size()), c.findings.size()) << report.lines().join(u'\n').toStdString();
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const ListCheck::Finding &f = report.findings[qsizetype(i)];
            EXPECT_EQ(f.kind, c.findings[i].kind) << i;
            EXPECT_EQ(f.house, c.findings[i].house) << i;
            EXPECT_EQ(f.row, c.findings[i].row) << i;
            EXPECT_TRUE(f.text.startsWith(QStringLiteral("第%1行").arg(c.findings[i].row))) << f.text.toStdString();
            EXPECT_TRUE(f.text.contains(QString::fromUtf8(c.findings[i].textPiece))) << f.text.toStdString();
        }
        EXPECT_EQ(report.clean(), c.findings.empty());
    }
}

TEST(ListCheck, OnlyDuplicateIdsCallForGoingBack)
{
    // A wrong last digit is a finding too, but must not count as a duplicate.
    const ListCheck::Report bad = ListCheck::check({QStringLiteral("甲=110105199001011233=东门")}, {}, {}, kToday);
    EXPECT_FALSE(bad.hasDuplicateIds());
    // Two lines sharing one ID make one duplicate, reported at the later line.
    const ListCheck::Report twice = ListCheck::check(
        {QStringLiteral("甲=110105199001011232=东门"), QStringLiteral("乙=110105199001011232=东门")}, {}, {}, kToday);
    EXPECT_TRUE(twice.hasDuplicateIds());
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

} // namespace
