#include "DrawPool.h"
#include "DrawSession.h"
#include "Globals.h"
#include "RandomSource.h"
#include "RemainingPositions.h"
#include "Sha256.h"
#include "TempAppFolder.h"
#include "TextLayout.h"

#include <QFile>

#include <gtest/gtest.h>

#include <QSet>

#include <random>

#include <climits>
#include <deque>

namespace {

const QString kTitle = QStringLiteral("Velmora经济适用住房");

// Hands out the indices a test scripts, so a test can name exactly which item each pick takes.
class ScriptedRandom : public RandomSource
{
public:
    explicit ScriptedRandom(std::initializer_list<quint64> indices) : m_indices(indices) {}
    // Notes the bound first, so a call is recorded even when the script has run out; from then on
    // it returns 0, the first item left. A scripted index past the end wraps: 7 with n = 5 gives
    // 2. While the script still has entries, n must be at least 1, because it is the divisor.
    quint64 index(quint64 n) override
    {
        bounds.push_back(n);
        if (m_indices.empty())
            return 0;
        const quint64 next = m_indices.front();
        m_indices.pop_front();
        return next % n;
    }
    std::vector<quint64> bounds; // the n of every call, in order

private:
    std::deque<quint64> m_indices;
};

// Pads the number to eight digits so the middle piece is 18 characters long: applicantLine(1) is
// 申请人1=110101199000000001=社区1. The number makes the lines distinct, which lets the tests use a
// whole line as the applicant's identity in sets. The community repeats after seven applicants.
QString applicantLine(int i)
{
    return QStringLiteral("申请人%1=1101011990%2=社区%3").arg(i).arg(i, 8, 10, QLatin1Char('0')).arg(i % 7);
}

QStringList applicants(int count, int first = 1)
{
    QStringList lines;
    for (int i = first; i < first + count; ++i)
        lines.append(applicantLine(i));
    return lines;
}

// The houses are distinct and in rising order: 1 gives 1-101, 99 gives 1-199, and 100 starts the
// next building with 2-100. The tests that look up a house by its text need this.
QStringList houses(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("%1-%2").arg(i / 100 + 1).arg(i % 100 + 100));
    return lines;
}

// The menu choice picks both the group and the kind of draw: 1 and 2 are the normal and the
// alternate draw of GroupName1, 3 and 4 of GroupName2, 5 and 6 of GroupName3. CurrentGroupName is
// left empty here, since load fills it in.
Globals settings(int menuChoice)
{
    Globals g;
    g.DrawTitle = kTitle;
    g.GroupName1 = QStringLiteral("一居室");
    g.GroupName2 = QStringLiteral("二居室");
    g.GroupName3 = QStringLiteral("三居室");
    g.MenuChoice = menuChoice;
    return g;
}

QString listFile(const QString &name)
{
    return QStringLiteral("数据库/摇号数据/") + name;
}

// An empty result must give no rows. Splitting an empty string would give a list with one empty
// string in it, and a count of 1.
QStringList resultRows(const DrawSession &session)
{
    return session.resultText().isEmpty() ? QStringList() : session.resultText().split(QStringLiteral("\r\n"));
}

// The pool after a batch must be the pool before it minus the winners, in the same order.
QStringList withoutWinners(const QStringList &before, const DrawSession &session)
{
    // Winners are taken out by their text, not by their position, so the list passed in must hold
    // no duplicates: of two equal lines, both would go when one of them wins.
    QSet<QString> won;
    for (const DrawSession::Winner &w : session.winners())
        won.insert(w.recordLine);
    QStringList rest;
    for (const QString &line : before) {
        if (!won.contains(line))
            rest.append(line);
    }
    return rest;
}

// ---------------------------------------------------------------- load

TEST(DrawSessionLoad, MenuChoiceChoosesGroupKindTitleAndFile)
{
    TempAppFolder app;
    // The three lists hold 2, 1 and 3 applicants, so the pool count alone tells which file a menu
    // choice read. An alternate draw reads the same file as the normal draw of its group: choices
    // 3 and 4 both find 1 applicant.
    app.writeText(listFile(QStringLiteral("一居室申购名单.txt")), QStringLiteral("甲=1=a\r\n乙=2=b\r\n"));
    app.writeText(listFile(QStringLiteral("二居室申购名单.txt")), QStringLiteral("丙=3=c\r\n"));
    app.writeText(listFile(QStringLiteral("三居室申购名单.txt")), QStringLiteral("丁=4=d\r\n戊=5=e\r\n己=6=f\r\n"));
    const struct
    {
        int choice;
        QString title;
        QString prefix;
        QString current;
        qsizetype count;
    } cases[] = {
        {1, kTitle + QStringLiteral("一居室第1组摇号"), kTitle + QStringLiteral("一居室第"), QStringLiteral("一居室"),
         2},
        {2, kTitle + QStringLiteral("一居室候补第1组摇号"), kTitle + QStringLiteral("一居室候补第"),
         QStringLiteral("一居室候补"), 2},
        {3, kTitle + QStringLiteral("二居室第1组摇号"), kTitle + QStringLiteral("二居室第"), QStringLiteral("二居室"),
         1},
        {4, kTitle + QStringLiteral("二居室候补第1组摇号"), kTitle + QStringLiteral("二居室候补第"),
         QStringLiteral("二居室候补"), 1},
        {5, kTitle + QStringLiteral("三居室第1组摇号"), kTitle + QStringLiteral("三居室第"), QStringLiteral("三居室"),
         3},
        {6, kTitle + QStringLiteral("三居室候补第1组摇号"), kTitle + QStringLiteral("三居室候补第"),
         QStringLiteral("三居室候补"), 3},
    };
    for (const auto &c : cases) {
        SeededRandomSource random(1);
        DrawSession session(random, DrawSession::Form::Applicants);
        // Made afresh for each case, because load writes CurrentGroupName into it and a name left
        // by the case before could hide a missing write.
        Globals g = settings(c.choice);
        const DrawSession::Outcome outcome = session.load(app.folder(), g);
        ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.message.isEmpty()) << c.choice;
        EXPECT_EQ(session.title(), c.title) << c.choice;
        EXPECT_EQ(session.titlePrefix(), c.prefix) << c.choice;
        EXPECT_EQ(session.currentGroupName(), c.current) << c.choice;
        EXPECT_EQ(g.CurrentGroupName, c.current) << c.choice;
        EXPECT_EQ(session.pool().size(), c.count) << c.choice;
        EXPECT_EQ(session.shownPoolCount(), c.count) << c.choice;
        EXPECT_EQ(session.rollingPool().toStringList(), session.pool()) << c.choice;
    }
}

TEST(DrawSessionLoad, StartsReadyForBatchOne)
{
    TempAppFolder app;
    app.writeText(listFile(QStringLiteral("一居室申购名单.txt")), QStringLiteral("甲=1=a\r\n"));
    SeededRandomSource random(1);
    DrawSession session(random, DrawSession::Form::Applicants);
    Globals g = settings(1);
    ASSERT_TRUE(session.load(app.folder(), g).ok);
    EXPECT_EQ(session.drawState(), DrawSession::Ready);
    EXPECT_EQ(session.saveState(), DrawSession::NothingUnsaved);
    EXPECT_EQ(session.batchNumber(), 1);
    EXPECT_EQ(session.startNumber(), 0);
    EXPECT_EQ(session.drawCount(), 18);
    // A blank box holds one space, not an empty string. The difference counts: an empty string is
    // what the box shows after a batch with no winners has been revealed.
    EXPECT_EQ(session.resultBoxText(), QStringLiteral(" "));
    EXPECT_EQ(session.resultBoxTop(), 2340);
    // The box is 700 high for each row to be drawn, not for each row shown, so it follows the draw
    // count even before anything is in it.
    EXPECT_EQ(session.resultBoxHeight(), 18 * 700);
    EXPECT_TRUE(session.resultText().isEmpty());
    const DrawSession::PanelTexts panel = session.panelTexts();
    EXPECT_EQ(panel.batchNumber, QStringLiteral("1"));
    EXPECT_EQ(panel.startNumber, QStringLiteral("0"));
    EXPECT_EQ(panel.drawCount, QStringLiteral("18"));
}

TEST(DrawSessionLoad, SkipsBlankLinesAndTrimsSpaces)
{
    TempAppFolder app;
    app.writeText(listFile(QStringLiteral("一居室申购名单.txt")),
                  QStringLiteral("\r\n  甲=1=a  \r\n   \r\n\r\n乙=2=b\r\n\t丙=3=c\r\n\r\n"));
    SeededRandomSource random(1);
    DrawSession session(random, DrawSession::Form::Applicants);
    Globals g = settings(1);
    ASSERT_TRUE(session.load(app.folder(), g).ok);
    // Spaces are trimmed but a tab is not, so the third applicant keeps the tab in front of the
    // name. A line of spaces alone counts as blank and is left out.
    EXPECT_EQ(session.pool(),
              (QStringList{QStringLiteral("甲=1=a"), QStringLiteral("乙=2=b"), QStringLiteral("\t丙=3=c")}));
    EXPECT_EQ(session.shownPoolCount(), 3);
}

// The applicant list re-saved in Notepad as UTF-8 with a BOM opens with the applicants as written.
TEST(DrawSessionLoad, ReadsAListResavedAsUtf8)
{
    TempAppFolder app;
    // The path is joined at compile time from the LOTTERY_FIXTURES_DIR macro. The file is then
    // copied as bytes, since reading and writing it as text could lose the very encoding and byte
    // order mark that the test is about.
    QFile fixture(QStringLiteral(LOTTERY_FIXTURES_DIR "/encodings/notepad-resaved-stored-list.txt"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    app.writeBytes(listFile(QStringLiteral("一居室申购名单.txt")), fixture.readAll());
    SeededRandomSource random(1);
    DrawSession session(random, DrawSession::Form::Applicants);
    Globals g = settings(1);
    ASSERT_TRUE(session.load(app.folder(), g).ok);
    EXPECT_EQ(session.pool(), (QStringList{QStringLiteral("王堃=110101199001012345=西关社区"),
                                           QStringLiteral("李明=110101199001011234=东门社区")}));
}

TEST(DrawSessionLoad, ListHoldingOnlyALineEndOpensWithAnEmptyPool)
{
    TempAppFolder app;
    // The file exists and can be read but holds no applicant. That is no error, unlike a missing
    // list, which is refused: the session opens with a pool of 0.
    app.writeBytes(listFile(QStringLiteral("一居室申购名单.txt")), QByteArray("\r\n"));
    SeededRandomSource random(1);
    DrawSession session(random, DrawSession::Form::Applicants);
    Globals g = settings(2);
    ASSERT_TRUE(session.load(app.folder(), g).ok);
    EXPECT_TRUE(session.pool().isEmpty());
    EXPECT_EQ(session.shownPoolCount(), 0);
}

TEST(DrawSessionLoad, RefusesWithoutOpeningWhenItCannotSetUp)
{
    TempAppFolder app;
    app.writeText(listFile(QStringLiteral("二居室申购名单.txt")), QStringLiteral("甲=1=a\r\n"));
    // 0xFF never starts a GB18030 character: line 2 cannot be read.
    app.writeBytes(listFile(QStringLiteral("三居室申购名单.txt")), QByteArray("a=1=x\r\n\xFF\xFF=2=y\r\n"));
    const struct
    {
        const char *name;
        int choice;
        QString mustMention;
    } cases[] = {
        {"no menu choice", 0, QStringLiteral("菜单")},
        {"menu choice beyond the groups", 7, QStringLiteral("菜单")},
        {"missing applicant list", 1, QStringLiteral("一居室申购名单.txt")},
        {"undecodable applicant list names file", 5, QStringLiteral("三居室申购名单.txt")},
        {"undecodable applicant list names line", 6, QStringLiteral("第2行")},
    };
    for (const auto &c : cases) {
        SeededRandomSource random(1);
        DrawSession session(random, DrawSession::Form::Applicants);
        Globals g = settings(c.choice);
        // A marker value: if load set the name before it had read the list, a refused load would
        // leave the caller with a group that was not opened.
        g.CurrentGroupName = QStringLiteral("unchanged");
        const DrawSession::Outcome outcome = session.load(app.folder(), g);
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_TRUE(outcome.message.contains(c.mustMention)) << c.name << ": " << outcome.message.toStdString();
        EXPECT_EQ(g.CurrentGroupName, QStringLiteral("unchanged")) << c.name;
        EXPECT_TRUE(session.pool().isEmpty()) << c.name;
    }
}

TEST(DrawSessionLoad, ReportsLinesWithoutThreePiecesByLineNumber)
{
    TempAppFolder app;
    app.writeText(listFile(QStringLiteral("一居室申购名单.txt")),
                  QStringLiteral("甲=1=a\r\n\r\n乙=2\r\n丙=3=c=备注\r\n丁\r\n"));
    SeededRandomSource random(1);
    DrawSession session(random, DrawSession::Form::Applicants);
    Globals g = settings(1);
    const DrawSession::Outcome outcome = session.load(app.folder(), g);
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("第3、5行"))) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("2行"))) << outcome.message.toStdString();
    EXPECT_EQ(session.pool().size(), 4); // the short lines are still applicants
    // Drawing everyone, short lines included, crashes nothing and shows empty columns.
    ASSERT_TRUE(session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("4")}).ok);
    ASSERT_TRUE(session.startDraw().ok);
    const QStringList rows = resultRows(session);
    ASSERT_EQ(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QString &line = session.winners().at(i).recordLine;
        // The order is random, so the expected row is built from the winner that was in fact drawn
        // at this place. This also covers the applicant with two pieces.
        EXPECT_EQ(rows.at(i), TextLayout::DrawRow(i + 1, line));
        if (line == QStringLiteral("丁")) {
            // Spelled out by hand, without TextLayout: the number and five spaces fill six
            // columns, then comes the name, and the missing ID and community add nothing after it,
            // not even padding.
            EXPECT_EQ(rows.at(i), QString::number(i + 1) + QString(5, u' ') + QStringLiteral("丁"));
        }
    }
}

// The row width comes from the widest name, ID and community of the whole list, each piece
// ending at the next "=" wherever it falls in the line's bytes. Checked against a plain split
// of the text.
TEST(DrawSessionLoad, TheWidestPiecesOfTheListSetTheRowWidth)
{
    // Counts a character below 0x80 as one column and any other as two, so 朝阳 is 4 columns wide
    // and abc is 3.
    const auto columns = [](const QString &piece) {
        int width = 0;
        for (const QChar c : piece)
            width += c.unicode() < 0x80 ? 1 : 2;
        return width;
    };
    SeededRandomSource random(1);
    DrawSession session(random, DrawSession::Form::Applicants);
    session.setUp(kTitle, QStringLiteral("一居室"), false, QStringList{QStringLiteral("==")});
    // The part of the width that does not depend on the list: the number, the gaps and the least
    // width of the ID column. The expected widths below are this plus what the pieces add, so the
    // test needs no knowledge of the gaps.
    const int bare = session.widestRowColumns(); // every piece empty, the ID column at its 18
    QStringList lines;
    // A separator at each place of the first 24 bytes, before and after CJK bytes; a
    // "<" right after a "=" and the bytes 0xBD ("=" with the high bit, in 浇) never count as one.
    for (int at = 0; at < 24; ++at) {
        // Moves the separator along one byte at a time, first after plain letters, then after a
        // name that begins with a CJK character, and then behind an ID of growing length. A search
        // that looks at several bytes at once would have to find it at each offset.
        lines.append(QString(at, u'a') + QStringLiteral("=1=x"));
        lines.append(QStringLiteral("张") + QString(at, u'b') + QStringLiteral("=<<=东城"));
        lines.append(QStringLiteral("n=") + QString(at, u'9') + QStringLiteral("=") + QString(at % 5, u'区') +
                     QStringLiteral("=remark=more"));
    }
    // The odd shapes: spaces around the line and inside the pieces, a line with no separator, one
    // with two pieces, one with empty ID and community, and one with a remark after the third
    // piece, which must not count towards the community's width.
    lines += {QStringLiteral("  李四  =123456789012345678= 朝阳 "), QStringLiteral("王五"), QStringLiteral("a=b"),
              QStringLiteral("浇=="), QStringLiteral("欧阳娜娜=1101011990010112345678=朝阳区某某社区=备注")};
    // The list grows by one line a time, so a width that goes wrong is reported with the line that
    // was added last. The session is set up again each time, which also shows that no width is
    // carried over from the list before.
    for (qsizetype count = 1; count <= lines.size(); ++count) {
        const QStringList list = lines.first(count);
        int name = 0, id = 0, community = 0;
        for (const QString &line : list) {
            const QStringList pieces = line.trimmed().split(u'=');
            const QString first = pieces.value(0);
            // A name of two characters takes two columns more than its own width, so 李四 counts 4 +
            // 2 = 6, the same as a name of three CJK characters. The rule goes by length alone:
            // the name aa counts 4.
            name = std::max(name, columns(first) + (first.size() == 2 ? 2 : 0));
            id = std::max(id, columns(pieces.value(1)));
            community = std::max(community, columns(pieces.value(2)));
        }
        session.setUp(kTitle, QStringLiteral("一居室"), false, list);
        // The bare width already holds 18 columns for the ID, so just the excess is added: an ID
        // of 22 digits adds 4, and one of 10 digits adds nothing. Name and community have no such
        // least width.
        EXPECT_EQ(session.widestRowColumns(), bare + name + std::max(id, 18) - 18 + community)
            << count << " lines, the last " << list.last().toStdString();
    }
}

// The widths are measured by the threads that read the lists: the same as measured from the
// lines afterwards, for a small list, for one read in pieces side by side with its widest and
// malformed lines far down, and for a UTF-8 list (transcoded) whose first CJK line comes after 9 MB.
TEST(DrawSessionLoad, ListsMeasuredAsReadMatchTheirLinesInEveryEncoding)
{
    // ascii: lines no reader can tell from GB18030.
    const auto many = [](int count, const QString &tail, bool ascii = false) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines.append((ascii ? QStringLiteral("li%1=11010119900101%2=dongmen") : QStringLiteral("李%1=11010119900101%2=东门"))
                             .arg(i % 10)
                             .arg(i % 10000, 4, 10, QLatin1Char('0')));
        lines += tail.split(u'|');
        return lines;
    };
    const struct
    {
        const char *name;
        QStringList applicants;
        QStringList houses;
        bool utf8;
        bool oneMalformed;
    } cases[] = {
        {"small", {QStringLiteral("张三=1=东门"), QStringLiteral("欧阳娜娜=12=朝阳区")}, {QStringLiteral("1栋101")}, false,
         false},
        {"in pieces", many(300000, QStringLiteral("司马相如之=110101199001011234567=朝阳区某某社区|不成行")),
         {QStringLiteral("1栋101"), QStringLiteral("12栋2单元1502室")}, false, true},
        {"UTF-8, CJK late",
         QStringList{QStringLiteral("bucheng")} +
             many(300000, QStringLiteral("欧阳娜娜娜娜=1=东门|王五=2=朝阳区某某某社区|") +
                              many(100000, QStringLiteral("赵六=3=西关")).join(u'|'),
                  true),
         {QStringLiteral("1栋101")}, true, true},
    };
    for (const auto &c : cases) {
        TempAppFolder app;
        const QString applicantText = c.applicants.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        if (c.utf8)
            app.writeBytes(listFile(QStringLiteral("一居室申购名单.txt")), applicantText.toUtf8());
        else
            app.writeText(listFile(QStringLiteral("一居室申购名单.txt")), applicantText);
        app.writeText(listFile(QStringLiteral("一居室房源编号.txt")), c.houses.join(QStringLiteral("\r\n")));
        SeededRandomSource random(1);
        DrawSession loaded(random, DrawSession::Form::ApplicantsAndHouses);
        Globals g = settings(1);
        const DrawSession::Outcome outcome = loaded.load(app.folder(), g);
        ASSERT_TRUE(outcome.ok) << c.name << outcome.message.toStdString();
        DrawSession fromLines(random, DrawSession::Form::ApplicantsAndHouses);
        fromLines.setUp(kTitle, QStringLiteral("一居室"), false, c.applicants, c.houses);
        const DrawSession::Widths read = loaded.widestPieces();
        const DrawSession::Widths expected = fromLines.widestPieces();
        EXPECT_EQ(read.name, expected.name) << c.name;
        EXPECT_EQ(read.id, expected.id) << c.name;
        EXPECT_EQ(read.community, expected.community) << c.name;
        EXPECT_EQ(read.house, expected.house) << c.name;
        EXPECT_EQ(outcome.message.contains(QStringLiteral("有1行不是")), c.oneMalformed)
            << c.name << outcome.message.toStdString();
    }
}

// ---------------------------------------------------------------- parameters

struct Fixture
{
    // The fixed seed makes a failing run repeat exactly. The session begins as setUp leaves it, at
    // batch 1, start number 0 and draw count 18, so a pool smaller than 18 needs applyParameters
    // before a draw can start.
    explicit Fixture(int poolSize, DrawSession::Form form = DrawSession::Form::Applicants, quint64 seed = 7)
        : random(seed), session(random, form)
    {
        session.setUp(kTitle, QStringLiteral("一居室"), false, applicants(poolSize));
    }
    // Must stay declared before session, which goes on drawing from it: members are built in the
    // order of their declaration and destroyed in the reverse order.
    SeededRandomSource random;
    DrawSession session;
};

TEST(DrawSessionParameters, AppliesNumbersRoundedDown)
{
    // Numbers go down to the next whole number, not towards zero: 2.9 becomes 2, but -0.5 becomes
    // -1. A start number may be negative, spaces around a number are ignored, and a draw count of
    // 0.99 becomes 0, which is allowed.
    const struct
    {
        DrawSession::PanelTexts texts;
        int batch;
        int start;
        int count;
    } cases[] = {
        {{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("5")}, 1, 0, 5},
        {{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2.9")}, 1, 0, 2},
        {{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("18.9")}, 1, 0, 18},
        {{QStringLiteral("3.7"), QStringLiteral("-0.5"), QStringLiteral("0")}, 3, -1, 0},
        {{QStringLiteral(" 32767 "), QStringLiteral("36"), QStringLiteral("18")}, 32767, 36, 18},
        {{QStringLiteral("2"), QStringLiteral("-3"), QStringLiteral("0.99")}, 2, -3, 0},
    };
    for (const auto &c : cases) {
        Fixture f(20);
        const DrawSession::Outcome outcome = f.session.applyParameters(c.texts);
        ASSERT_TRUE(outcome.ok) << c.texts.drawCount.toStdString() << ": " << outcome.message.toStdString();
        EXPECT_EQ(f.session.batchNumber(), c.batch);
        EXPECT_EQ(f.session.startNumber(), c.start);
        EXPECT_EQ(f.session.drawCount(), c.count);
        // Widened before multiplying, to match the height the session returns: a large draw count
        // times 700 would not fit an int.
        EXPECT_EQ(f.session.resultBoxHeight(), qint64(c.count) * 700);
        EXPECT_EQ(f.session.title(), kTitle + QStringLiteral("一居室第%1组摇号").arg(c.batch));
        // The pool and its count on screen are not touched.
        EXPECT_EQ(f.session.shownPoolCount(), 20);
        EXPECT_EQ(f.session.pool().size(), 20);
        EXPECT_EQ(f.session.drawState(), DrawSession::Ready);
    }
}

TEST(DrawSessionParameters, RefusesBadValuesAndChangesNothing)
{
    // The good values differ from the 1, 0 and 18 a new session starts with. If one bad field were
    // found after another had been stored, the checks at the end of the loop would see the 2, 10
    // or 5.
    const QString ok1 = QStringLiteral("2");
    const QString ok2 = QStringLiteral("10");
    const QString ok3 = QStringLiteral("5");
    const struct
    {
        DrawSession::PanelTexts texts;
        QString message;
    } cases[] = {
        {{ok1, ok2, QStringLiteral("abc")}, QStringLiteral("本组摇出数量必须是数字，请重新设置！")},
        {{ok1, ok2, QString()}, QStringLiteral("本组摇出数量必须是数字，请重新设置！")},
        {{ok1, ok2, QStringLiteral("inf")}, QStringLiteral("本组摇出数量必须是数字，请重新设置！")},
        {{ok1, ok2, QStringLiteral("-1")}, QStringLiteral("本组摇出数量不能小于0，请重新设置！")},
        {{ok1, ok2, QStringLiteral("-0.5")}, QStringLiteral("本组摇出数量不能小于0，请重新设置！")},
        {{ok1, ok2, QStringLiteral("3000000000")}, QStringLiteral("本组摇出数量超出范围，请重新设置！")},
        {{QStringLiteral("x"), ok2, ok3}, QStringLiteral("本组组号必须是数字，请重新设置！")},
        {{QStringLiteral("0"), ok2, ok3}, QStringLiteral("本组组号应在1到32767之间，请重新设置！")},
        {{QStringLiteral("0.5"), ok2, ok3}, QStringLiteral("本组组号应在1到32767之间，请重新设置！")},
        {{QStringLiteral("32768"), ok2, ok3}, QStringLiteral("本组组号应在1到32767之间，请重新设置！")},
        {{QStringLiteral("-4"), ok2, ok3}, QStringLiteral("本组组号应在1到32767之间，请重新设置！")},
        {{ok1, QStringLiteral("十"), ok3}, QStringLiteral("本组开始序号必须是数字，请重新设置！")},
        {{ok1, QStringLiteral("1e12"), ok3}, QStringLiteral("本组开始序号超出范围，请重新设置！")},
        {{ok1, QString::number(INT_MAX - 2), ok3}, QStringLiteral("本组开始序号加摇出数量超出范围，请重新设置！")},
    };
    for (const auto &c : cases) {
        Fixture f(20);
        const DrawSession::Outcome outcome = f.session.applyParameters(c.texts);
        EXPECT_FALSE(outcome.ok) << c.message.toStdString();
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(f.session.batchNumber(), 1);
        EXPECT_EQ(f.session.startNumber(), 0);
        EXPECT_EQ(f.session.drawCount(), 18);
    }
}

// ---------------------------------------------------------------- the applicant draw

TEST(DrawSessionDraw, PicksTheBatchAtOnceInPickOrder)
{
    // 20 applicants and the default count of 18 leave 2, so the test sees both who was taken and
    // who stayed.
    Fixture f(20);
    const QStringList before = f.session.pool();
    const DrawSession::Outcome outcome = f.session.startDraw();
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.message.isEmpty());
    EXPECT_EQ(f.session.drawState(), DrawSession::Rolling);
    // The winners are settled as soon as startDraw returns. What rolls on the screen afterwards
    // has no influence on them.
    ASSERT_EQ(f.session.winners().size(), 18);
    EXPECT_EQ(f.session.pool().size(), 2);
    EXPECT_EQ(f.session.pool(), withoutWinners(before, f.session));
    // Winners are distinct pool members; the rows follow them in pick order, numbered 1 to 18.
    QSet<QString> seen;
    const QStringList rows = resultRows(f.session);
    ASSERT_EQ(rows.size(), 18);
    // Rows are separated by line ends, not ended by them. With one at the end, splitting the text
    // would give a nineteenth, empty row.
    EXPECT_FALSE(f.session.resultText().endsWith(QStringLiteral("\r\n")));
    for (int i = 0; i < 18; ++i) {
        const QString &line = f.session.winners().at(i).recordLine;
        EXPECT_TRUE(before.contains(line));
        // The same applicant must not win twice, even within one batch. The check works because
        // the fixture's lines are all different.
        EXPECT_FALSE(seen.contains(line));
        seen.insert(line);
        EXPECT_FALSE(f.session.winners().at(i).hasHouse);
        EXPECT_EQ(rows.at(i), TextLayout::DrawRow(i + 1, line));
    }
    EXPECT_EQ(f.session.resultItems().size(), 18);
    EXPECT_EQ(f.session.resultItems().first(), f.session.winners().first().recordLine);
    // The rolling pool keeps everyone until the next batch; the count on screen is not updated yet.
    EXPECT_EQ(f.session.rollingPool().toStringList(), before);
    EXPECT_EQ(f.session.shownPoolCount(), 20);
}

TEST(DrawSessionDraw, EachPickTakesItemKOfWhatIsLeft)
{
    // With four picks scripted and four winners wanted, the script is used up exactly, and the
    // items can be followed by hand.
    ScriptedRandom random{1, 1, 0, 1};
    DrawSession session(random, DrawSession::Form::Applicants);
    const QStringList pool{QStringLiteral("a=1=x"), QStringLiteral("b=2=x"), QStringLiteral("c=3=x"),
                           QStringLiteral("d=4=x"), QStringLiteral("e=5=x")};
    session.setUp(kTitle, QStringLiteral("一居室"), false, pool);
    ASSERT_TRUE(session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("4")}).ok);
    ASSERT_TRUE(session.startDraw().ok);
    // b (item 1 of abcde), c (item 1 of acde), a (item 0 of ade), e (item 1 of de).
    EXPECT_EQ(session.resultItems(), (QStringList{QStringLiteral("b=2=x"), QStringLiteral("c=3=x"),
                                                  QStringLiteral("a=1=x"), QStringLiteral("e=5=x")}));
    // One random number for each pick, with a bound that shrinks as the pool does: 5, 4, 3, 2. A
    // constant bound of 5 would make some picks miss or would favour items.
    EXPECT_EQ(random.bounds, (std::vector<quint64>{5, 4, 3, 2}));
    EXPECT_EQ(session.pool(), QStringList{QStringLiteral("d=4=x")});
}

TEST(DrawSessionDraw, RefusesMoreThanThePoolWithTheSystemMessage)
{
    Fixture f(20);
    // One more than the pool holds. applyParameters accepts it, because the count is compared with
    // the pool when the draw starts, not when it is typed in.
    ASSERT_TRUE(f.session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("21")}).ok);
    const DrawSession::Outcome outcome = f.session.startDraw();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, QStringLiteral("本组摇出个数不能大于20，请重新设置！"));
    EXPECT_EQ(f.session.drawState(), DrawSession::Ready);
    // The check comes before the first pick, so a refusal leaves the pool whole rather than short
    // of some applicants.
    EXPECT_EQ(f.session.pool().size(), 20);
    EXPECT_TRUE(f.session.winners().isEmpty());
}

TEST(DrawSessionDraw, PoolEqualToTheCountDrawsEveryone)
{
    Fixture f(18);
    ASSERT_TRUE(f.session.startDraw().ok);
    EXPECT_TRUE(f.session.pool().isEmpty());
    // The order of the winners is random, so both lists are sorted before they are compared. Equal
    // lists mean that nobody was left out and nobody was drawn twice.
    QStringList drawn = f.session.resultItems();
    drawn.sort();
    QStringList all = applicants(18);
    all.sort();
    EXPECT_EQ(drawn, all);
}

TEST(DrawSessionDraw, DrawCountZeroRollsNothingAndRevealsAnEmptyResult)
{
    Fixture f(5);
    ASSERT_TRUE(f.session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")}).ok);
    // A batch of no winners still goes through the same states as any other: it rolls, is revealed
    // and then waits to be saved or discarded.
    ASSERT_TRUE(f.session.startDraw().ok);
    EXPECT_EQ(f.session.drawState(), DrawSession::Rolling);
    EXPECT_TRUE(f.session.winners().isEmpty());
    ASSERT_TRUE(f.session.rollTick());
    // The tick is accepted because the session is rolling, but it has no row to show, so the box
    // keeps its single space. After the reveal it holds the empty result text instead.
    EXPECT_EQ(f.session.resultBoxText(), QStringLiteral(" "));
    ASSERT_TRUE(f.session.revealDraw());
    EXPECT_TRUE(f.session.resultBoxText().isEmpty());
    EXPECT_EQ(f.session.saveState(), DrawSession::Unsaved);
    EXPECT_EQ(f.session.pool().size(), 5);
}

TEST(DrawSessionDraw, KeysInTheWrongStateAreIgnored)
{
    Fixture f(20);
    EXPECT_FALSE(f.session.revealDraw());
    EXPECT_FALSE(f.session.rollTick());
    EXPECT_EQ(f.session.saveState(), DrawSession::NothingUnsaved);
    EXPECT_EQ(f.session.resultBoxText(), QStringLiteral(" "));

    ASSERT_TRUE(f.session.startDraw().ok);
    const QStringList winners = f.session.resultItems();
    // A second start while the batch rolls is refused with no message, since a repeated key press
    // needs no answer. A start after the reveal is refused with a message, because there the user
    // has something to do first.
    const DrawSession::Outcome again = f.session.startDraw();
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.message.isEmpty());
    // Had the second start drawn again, the winners would have changed and 2 applicants would not
    // have been enough for another 18.
    EXPECT_EQ(f.session.resultItems(), winners);
    EXPECT_EQ(f.session.pool().size(), 2);
}

TEST(DrawSessionDraw, RevealShowsTheResultAndMarksItUnsaved)
{
    Fixture f(20);
    ASSERT_TRUE(f.session.startDraw().ok);
    ASSERT_TRUE(f.session.rollTick());
    // The two texts are sure to differ: the box rolls 14 rows at most, while the result has 18.
    EXPECT_NE(f.session.resultBoxText(), f.session.resultText());
    ASSERT_TRUE(f.session.revealDraw());
    EXPECT_EQ(f.session.drawState(), DrawSession::Ready);
    EXPECT_EQ(f.session.resultBoxText(), f.session.resultText());
    EXPECT_EQ(f.session.saveState(), DrawSession::Unsaved);
    EXPECT_FALSE(f.session.rollTick()); // a queued tick after the reveal finds the screen ready
    EXPECT_EQ(f.session.resultBoxText(), f.session.resultText());
    // Saving changes the save state alone here; the result that was revealed stays available for
    // printing.
    f.session.markSaved();
    EXPECT_EQ(f.session.saveState(), DrawSession::NothingUnsaved);
}

TEST(DrawSessionDraw, StartAfterARevealNeedsTheBatchSavedOrDiscarded)
{
    Fixture f(40);
    ASSERT_TRUE(f.session.startDraw().ok);
    ASSERT_TRUE(f.session.revealDraw());
    const QStringList first = f.session.resultItems();
    // A revealed batch must not be replaced unnoticed, so the start is refused with a message
    // until the batch has been saved or discarded. The pool keeps its 40 - 18 = 22.
    const DrawSession::Outcome refused = f.session.startDraw();
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.message.isEmpty());
    EXPECT_EQ(f.session.resultItems(), first);
    EXPECT_EQ(f.session.pool().size(), 22);

    // Discarded (once the store has recorded it): a new batch from what is left, same numbering.
    ASSERT_TRUE(f.session.markDiscarded());
    EXPECT_EQ(f.session.saveState(), DrawSession::NothingUnsaved);
    EXPECT_EQ(f.session.resultBoxText(), QStringLiteral(" "));
    ASSERT_TRUE(f.session.startDraw().ok);
    const QStringList second = f.session.resultItems();
    // The discarded winners do not go back into the pool: 22 - 18 = 4. A second batch can
    // therefore never name somebody from the first.
    EXPECT_EQ(f.session.pool().size(), 4);
    for (const QString &line : second)
        EXPECT_FALSE(first.contains(line));
    // Discarding does not move the start number on, so the new batch is numbered from 1 again and
    // stays batch 1. prepareNextBatch is what moves both.
    EXPECT_TRUE(resultRows(f.session).first().startsWith(QStringLiteral("1 ")));
    EXPECT_EQ(f.session.batchNumber(), 1);
    ASSERT_TRUE(f.session.revealDraw());
    EXPECT_EQ(f.session.saveState(), DrawSession::Unsaved);
}

TEST(DrawSessionDraw, RowsNumberOnFromTheStartNumber)
{
    Fixture f(40);
    // The start number is the last number already given out, not the first to be used: with 18 the
    // rows run from 18 + 1 = 19 to 18 + 18 = 36.
    ASSERT_TRUE(f.session.applyParameters({QStringLiteral("3"), QStringLiteral("18"), QStringLiteral("18")}).ok);
    ASSERT_TRUE(f.session.startDraw().ok);
    const QStringList rows = resultRows(f.session);
    ASSERT_EQ(rows.size(), 18);
    // The number fills six columns whatever its length: two digits are followed by four spaces,
    // one digit by five.
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("19    ")));
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("36    ")));
}

// ---------------------------------------------------------------- rolling and scrolling

TEST(DrawSessionRolling, ShowsAtMostFourteenRowsOfTheRollingPool)
{
    // The number of rolling rows is the draw count, but at most 14: 5 gives 5, while 30 gives 14.
    // The result itself is not cut.
    const struct
    {
        int drawCount;
        int rows;
    } cases[] = {{5, 5}, {14, 14}, {30, 14}, {1, 1}};
    for (const auto &c : cases) {
        Fixture f(40);
        ASSERT_TRUE(
            f.session.applyParameters({QStringLiteral("1"), QStringLiteral("100"), QString::number(c.drawCount)}).ok);
        ASSERT_TRUE(f.session.startDraw().ok);
        EXPECT_EQ(f.session.rollRows(), c.rows);
        // A tick shows rows picked at random, so one look could pass by luck. Twenty ticks in a
        // row must hold to the same rules.
        for (int tick = 0; tick < 20; ++tick) {
            ASSERT_TRUE(f.session.rollTick());
            const QStringList rows = f.session.resultBoxText().split(QStringLiteral("\r\n"));
            ASSERT_EQ(rows.size(), c.rows) << c.drawCount;
            for (int i = 0; i < rows.size(); ++i) {
                // Each row is the draw row of some applicant of the rolling pool, numbered like the batch.
                bool found = false;
                // Nothing tells which applicant a rolling row was made from, so the row is built
                // again for each applicant of the rolling pool until one matches. The number is
                // known: with start number 100 row i carries 101 + i.
                for (const QString &line : f.session.rollingPool().toStringList()) {
                    if (rows.at(i) == TextLayout::DrawRow(101 + i, line)) {
                        found = true;
                        break;
                    }
                }
                EXPECT_TRUE(found) << rows.at(i).toStdString();
            }
        }
    }
}

TEST(DrawSessionRolling, RollingPoolStillShowsTheBatchWinners)
{
    Fixture f(18);
    ASSERT_TRUE(f.session.startDraw().ok);
    // Everyone has been drawn, so the real pool has nothing left to roll. The rolling pool is a
    // separate view that still holds all 18, and that is why the tick below can fill 14 rows.
    EXPECT_TRUE(f.session.pool().isEmpty());
    ASSERT_TRUE(f.session.rollTick());
    EXPECT_EQ(f.session.resultBoxText().split(QStringLiteral("\r\n")).size(), 14);
}

TEST(DrawSessionRolling, EmptyRollingPoolLeavesTheBoxBlank)
{
    SeededRandomSource random(1);
    DrawSession session(random, DrawSession::Form::Applicants);
    session.setUp(kTitle, QStringLiteral("一居室"), false, QStringList());
    // The default count of 18 would be refused with an empty pool. With 0 the draw can start, and
    // the tick then meets a rolling pool from which no row can be picked.
    ASSERT_TRUE(session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")}).ok);
    ASSERT_TRUE(session.startDraw().ok);
    ASSERT_TRUE(session.rollTick());
    EXPECT_EQ(session.resultBoxText(), QStringLiteral(" "));
}

TEST(DrawSessionRolling, ScrollGlidesUpAndReentersFromTheBottom)
{
    Fixture f(10);
    ASSERT_TRUE(f.session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3")}).ok);
    EXPECT_EQ(f.session.resultBoxTop(), 2340);
    // A tick moves the box up by 50: 2340 - 50 = 2290.
    f.session.scrollTick();
    EXPECT_EQ(f.session.resultBoxTop(), 2290);
    // 2340 - 89 * 50 = -2110 is the first top below -(3 * 700); the tick after it wraps.
    for (int i = 1; i < 89; ++i)
        f.session.scrollTick();
    // The position is tested before the move. At -2060 the box is not yet below -2100, so that
    // tick still moves it to -2110; the next one finds it below the limit and puts it at 10000
    // instead of moving it by 50.
    EXPECT_EQ(f.session.resultBoxTop(), -2110);
    f.session.scrollTick();
    EXPECT_EQ(f.session.resultBoxTop(), 10000);
    f.session.scrollTick();
    EXPECT_EQ(f.session.resultBoxTop(), 9950);
    // Takes the box back to its first place from wherever the scrolling has got to.
    f.session.showResultsHome();
    EXPECT_EQ(f.session.resultBoxTop(), 2340);

    // The threshold follows DrawCount: with 2 rows the box wraps once its top is below -1400.
    Fixture g(10);
    ASSERT_TRUE(g.session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")}).ok);
    for (int i = 0; i < 74; ++i)
        g.session.scrollTick();
    // 2340 - 74 * 50 = -1360, still above the limit of -(2 * 700) = -1400. One more move gives
    // -1410, and the tick after that wraps.
    EXPECT_EQ(g.session.resultBoxTop(), -1360);
    g.session.scrollTick();
    EXPECT_EQ(g.session.resultBoxTop(), -1410);
    g.session.scrollTick();
    EXPECT_EQ(g.session.resultBoxTop(), 10000);
}

// ---------------------------------------------------------------- next batch

TEST(DrawSessionNextBatch, NumbersOnAndRefreshesTheRollingPool)
{
    Fixture f(60);
    ASSERT_TRUE(f.session.startDraw().ok);
    ASSERT_TRUE(f.session.revealDraw());
    // Moves the box away from its first place, so that the check for 2340 below proves that the
    // next batch puts it back.
    for (int i = 0; i < 3; ++i)
        f.session.scrollTick();
    // prepareNextBatch refuses while a revealed batch is neither saved nor discarded, so this has
    // to come first.
    f.session.markSaved();
    ASSERT_TRUE(f.session.prepareNextBatch());
    EXPECT_EQ(f.session.batchNumber(), 2);
    // The new start number is the old one plus the draw count, 0 + 18 = 18, and the second batch
    // then takes it to 36. The draw count itself is carried over to the next batch.
    EXPECT_EQ(f.session.startNumber(), 18);
    EXPECT_EQ(f.session.drawCount(), 18);
    EXPECT_EQ(f.session.title(), kTitle + QStringLiteral("一居室第2组摇号"));
    EXPECT_EQ(f.session.panelTexts().batchNumber, QStringLiteral("2"));
    EXPECT_EQ(f.session.panelTexts().startNumber, QStringLiteral("18"));
    EXPECT_EQ(f.session.panelTexts().drawCount, QStringLiteral("18"));
    // The count on screen follows only now: 60 - 18 = 42. During the batch it stays at 60, in step
    // with the rolling pool.
    EXPECT_EQ(f.session.shownPoolCount(), 42);
    EXPECT_EQ(f.session.rollingPool().toStringList(), f.session.pool());
    // The old winners are cleared here, so a caller that still needs them must copy them before
    // this step.
    EXPECT_TRUE(f.session.winners().isEmpty());
    EXPECT_EQ(f.session.resultBoxText(), QStringLiteral(" "));
    EXPECT_EQ(f.session.resultBoxTop(), 2340);
    EXPECT_EQ(f.session.drawState(), DrawSession::Ready);
    EXPECT_EQ(f.session.saveState(), DrawSession::NothingUnsaved);

    ASSERT_TRUE(f.session.startDraw().ok);
    const QStringList rows = resultRows(f.session);
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("19    ")));
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("36    ")));
    f.session.revealDraw();
    f.session.markSaved();
    ASSERT_TRUE(f.session.prepareNextBatch());
    EXPECT_EQ(f.session.title(), kTitle + QStringLiteral("一居室第3组摇号"));
    EXPECT_EQ(f.session.startNumber(), 36);
}

TEST(DrawSessionNextBatch, AlternateTitleNumbersOn)
{
    SeededRandomSource random(3);
    DrawSession session(random, DrawSession::Form::Applicants);
    session.setUp(kTitle, QStringLiteral("一居室"), true, applicants(5));
    // With no batch drawn there is nothing to save or discard, so the session can move straight
    // on. The numbers still advance by the default count, 0 + 18 + 18 = 36, while no applicant
    // leaves the pool.
    session.prepareNextBatch();
    session.prepareNextBatch();
    EXPECT_EQ(session.title(), kTitle + QStringLiteral("一居室候补第3组摇号"));
    EXPECT_EQ(session.startNumber(), 36);
}

// ---------------------------------------------------------------- what a save writes

TEST(DrawSessionRecord, HoldsTheBatchAsTheStoresWriteIt)
{
    Fixture f(30);
    // With start number 18 and five winners, the record must carry the numbers 19 to 23.
    ASSERT_TRUE(f.session.applyParameters({QStringLiteral("2"), QStringLiteral("18"), QStringLiteral("5")}).ok);
    ASSERT_TRUE(f.session.startDraw().ok);
    ASSERT_TRUE(f.session.revealDraw());
    const BatchRecord record = f.session.batchRecord();
    EXPECT_EQ(record.currentGroupName, QStringLiteral("一居室"));
    EXPECT_EQ(record.baseGroupName(), QStringLiteral("一居室"));
    EXPECT_EQ(record.resultText, f.session.resultText());
    // The record holds the applicants who are left after the draw, 30 - 5 = 25, because that is
    // what the applicant list will hold once the batch is saved.
    EXPECT_EQ(record.pool.lines().toStringList(), f.session.pool());
    // The applicant form draws no houses, so the record must not ask for a house list to be
    // written: an empty house pool would otherwise wipe the file.
    EXPECT_FALSE(record.rewriteHouseList);
    EXPECT_TRUE(record.housePool.isEmpty());
    ASSERT_EQ(record.winners.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(record.winners.at(i).number, 19 + i);
        EXPECT_EQ(record.winners.at(i).recordLine, f.session.winners().at(i).recordLine);
        EXPECT_TRUE(record.winners.at(i).house.isEmpty());
    }
}

// The panel belongs to the time between batches: refused while a batch is
// rolling, revealed or saved and not yet followed by the next batch, so a
// batch's count and numbers never change under it.
TEST(DrawSessionRecord, ParametersOnlyBetweenBatches)
{
    Fixture f(30);
    const DrawSession::PanelTexts five{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("5")};
    // Differs from the first panel in start number and count, so a refusal that had stored either
    // of them would show. With it in force the first winner would be number 11 instead of 1.
    const DrawSession::PanelTexts three{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("3")};
    ASSERT_TRUE(f.session.applyParameters(five).ok);
    ASSERT_TRUE(f.session.startDraw().ok);
    // Called in three states of the same batch. An ASSERT that fails inside this lambda leaves the
    // lambda alone, and the test goes on; the word passed in tells at which stage it failed.
    const auto refusedNow = [&](const char *when) {
        EXPECT_FALSE(f.session.parametersAllowed().ok) << when;
        const DrawSession::Outcome outcome = f.session.applyParameters(three);
        EXPECT_FALSE(outcome.ok) << when;
        EXPECT_FALSE(outcome.message.isEmpty()) << when;
        EXPECT_EQ(f.session.drawCount(), 5) << when;
        EXPECT_EQ(f.session.startNumber(), 0) << when;
        const BatchRecord record = f.session.batchRecord();
        ASSERT_EQ(record.winners.size(), 5) << when;
        EXPECT_EQ(record.winners.first().number, 1) << when;
    };
    refusedNow("rolling");
    ASSERT_TRUE(f.session.revealDraw());
    refusedNow("revealed");
    f.session.markSaved();
    // Saving does not open the panel again. Until prepareNextBatch has run, the five winners are
    // still the current batch and would be renumbered by a new start number.
    refusedNow("saved");
    ASSERT_TRUE(f.session.prepareNextBatch());
    EXPECT_TRUE(f.session.applyParameters(three).ok);
    EXPECT_EQ(f.session.drawCount(), 3);
}

// 保存结果 stores a revealed batch once; never a rolling one, an empty screen or a saved one.
TEST(DrawSessionRecord, SaveOnlyARevealedBatchAndOnlyOnce)
{
    Fixture f(30);
    // Nothing has been drawn yet, so there is nothing to save. Of the three stages before the
    // save, the session allows it just after the reveal.
    EXPECT_FALSE(f.session.saveAllowed().ok);
    ASSERT_TRUE(f.session.startDraw().ok);
    EXPECT_FALSE(f.session.saveAllowed().ok);
    EXPECT_FALSE(f.session.printAllowed().ok);
    // Leaving while the batch rolls would lose winners that are already picked but not yet shown
    // or stored.
    EXPECT_FALSE(f.session.leaveAllowed().ok);
    EXPECT_FALSE(f.session.prepareNextBatch());
    ASSERT_TRUE(f.session.revealDraw());
    EXPECT_TRUE(f.session.saveAllowed().ok);
    EXPECT_TRUE(f.session.printAllowed().ok);
    EXPECT_FALSE(f.session.prepareNextBatch()) << "a revealed batch is saved or discarded first";
    f.session.markSaved();
    const DrawSession::Outcome again = f.session.saveAllowed();
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, QStringLiteral("本组结果已经保存"));
    EXPECT_FALSE(f.session.markDiscarded()) << "a saved batch cannot be discarded";
    // Unlike saving, printing may be repeated: it stays allowed after the save.
    EXPECT_TRUE(f.session.printAllowed().ok);
}

TEST(DrawSessionRecord, AlternateDrawRewritesTheBaseGroupsList)
{
    SeededRandomSource random(3);
    DrawSession session(random, DrawSession::Form::Applicants);
    session.setUp(kTitle, QStringLiteral("二居室"), true, applicants(20));
    // The default count of 18 is drawn from 20 applicants, which leaves the 2 checked at the end.
    ASSERT_TRUE(session.startDraw().ok);
    const BatchRecord record = session.batchRecord();
    EXPECT_EQ(record.currentGroupName, QStringLiteral("二居室候补"));
    // The record carries two names: the alternate name for the batch, and the base name for the
    // list, since an alternate draw takes its applicants from the list of the normal group and has
    // to write back to it.
    EXPECT_EQ(record.baseGroupName(), QStringLiteral("二居室"));
    EXPECT_EQ(session.baseGroupName(), QStringLiteral("二居室"));
    EXPECT_EQ(record.pool.size(), 2);
}

// ---------------------------------------------------------------- the house draw

struct HouseFixture
{
    // Pass 0 houses for an alternate draw, which gives none. With houses and alternate false, both
    // pools must cover the draw count of 18 unless the test sets a smaller one or the group's own
    // name ends in 候补.
    HouseFixture(int applicantCount, int houseCount, bool alternate = false,
                 const QString &group = QStringLiteral("一居室"), quint64 seed = 5)
        : random(seed), session(random, DrawSession::Form::ApplicantsAndHouses)
    {
        session.setUp(kTitle, group, alternate, applicants(applicantCount), houses(houseCount));
    }
    SeededRandomSource random;
    DrawSession session;
};

// The pools a save writes are fixed once a batch is drawn, and their files' checksums are
// worked out from then on; every later change of a pool leaves the old checksum behind.
TEST(DrawSessionRecord, ABatchsPoolsCarryTheirFilesChecksumsUntilTheyChange)
{
    HouseFixture f(40, 30);
    // Works the checksum out directly from the complete bytes of the list file, to compare with
    // the one the session prepared on its own.
    const auto checksumOf = [](const PoolLines &pool) { return Sha256::hash(pool.listBytes(PoolLines::kListFile)); };
    for (int batch = 1; batch <= 3; ++batch) {
        // Five winners a batch, so the start numbers are 0, 5 and 10, the same values that
        // prepareNextBatch has already set; the applicants left are 35, 30 and 25.
        ASSERT_TRUE(
            f.session.applyParameters({QString::number(batch), QString::number(5 * (batch - 1)), QStringLiteral("5")})
                .ok);
        ASSERT_TRUE(f.session.startDraw().ok);
        ASSERT_TRUE(f.session.revealDraw());
        const BatchRecord record = f.session.batchRecord();
        // Asserted before the checksum is read, because the lines below dereference it and need
        // one to be there.
        ASSERT_TRUE(record.pool.hasChecksum(PoolLines::kListFile)) << batch;
        ASSERT_TRUE(record.housePool.hasChecksum(PoolLines::kListFile)) << batch;
        EXPECT_EQ(*record.pool.checksum(PoolLines::kListFile), checksumOf(record.pool)) << batch;
        EXPECT_EQ(*record.housePool.checksum(PoolLines::kListFile), checksumOf(record.housePool)) << batch;
        EXPECT_EQ(record.pool.size(), 40 - 5 * batch);
        // Asking for Pools::Left gives a record whose pool has no prepared checksum, even while
        // the drawn batch's own pools have theirs.
        EXPECT_FALSE(f.session.batchRecord(DrawSession::Pools::Left).pool.hasChecksum(PoolLines::kListFile));
        f.session.markSaved();
        ASSERT_TRUE(f.session.prepareNextBatch());
        // Settled: what is left is named afresh, without the drawn batch's checksum.
        EXPECT_FALSE(f.session.batchRecord().pool.hasChecksum(PoolLines::kListFile)) << batch;
    }
    // A session closed while its checksums are worked out does not wait for them to finish.
    HouseFixture closed(4000, 4000);
    // The test ends right here, so the session is destroyed while the checksums of two pools of
    // 3982 lines each may still be in work. Its destructor has to cope with that.
    ASSERT_TRUE(closed.session.startDraw().ok);
}

TEST(HouseDrawSessionLoad, NormalDrawReadsBothListsAlternateOnlyTheApplicants)
{
    TempAppFolder app;
    QString applicantText;
    for (const QString &line : applicants(120))
        applicantText += line + QStringLiteral("\r\n");
    // Blank lines at the start and after each house must not be counted: the file holds 100
    // houses, and shownHouseCount has to say so.
    QString houseText = QStringLiteral("\r\n   \r\n");
    for (const QString &house : houses(100))
        houseText += house + QStringLiteral("\r\n\r\n");
    app.writeText(listFile(QStringLiteral("二居室申购名单.txt")), applicantText);
    app.writeText(listFile(QStringLiteral("二居室房源编号.txt")), houseText);
    app.writeText(listFile(QStringLiteral("一居室申购名单.txt")), applicantText);
    // Group 1's house list cannot be decoded: an alternate draw must not even open it.
    app.writeBytes(listFile(QStringLiteral("一居室房源编号.txt")), QByteArray("\xFF\xFF\r\n"));

    SeededRandomSource random(1);
    DrawSession normal(random, DrawSession::Form::ApplicantsAndHouses);
    // Choice 3 is the normal draw of group 2, the one group here with both lists readable.
    Globals g = settings(3);
    const DrawSession::Outcome loaded = normal.load(app.folder(), g);
    ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
    EXPECT_EQ(normal.shownPoolCount(), 120);
    EXPECT_EQ(normal.shownHouseCount(), 100);
    EXPECT_EQ(normal.housePool(), houses(100));
    EXPECT_EQ(normal.rollingHousePool().toStringList(), normal.housePool());
    EXPECT_TRUE(normal.hasHousePool());
    EXPECT_EQ(g.CurrentGroupName, QStringLiteral("二居室"));

    DrawSession alternate(random, DrawSession::Form::ApplicantsAndHouses);
    // Choice 2 is the alternate draw of group 1, whose house list would make the load fail if it
    // were read. Success and a house count of 0 show that it was not.
    Globals g2 = settings(2);
    const DrawSession::Outcome alternateLoaded = alternate.load(app.folder(), g2);
    ASSERT_TRUE(alternateLoaded.ok) << alternateLoaded.message.toStdString();
    EXPECT_EQ(alternate.shownPoolCount(), 120);
    EXPECT_EQ(alternate.shownHouseCount(), 0);
    EXPECT_TRUE(alternate.housePool().isEmpty());
    EXPECT_FALSE(alternate.hasHousePool());
    EXPECT_EQ(alternate.title(), kTitle + QStringLiteral("一居室候补第1组摇号"));
    EXPECT_EQ(g2.CurrentGroupName, QStringLiteral("一居室候补"));

    // The applicant form never reads a house list either.
    DrawSession applicantsOnly(random, DrawSession::Form::Applicants);
    // The same choice as the first load, with both files in place. The form alone decides that the
    // houses are not read.
    Globals g3 = settings(3);
    ASSERT_TRUE(applicantsOnly.load(app.folder(), g3).ok);
    EXPECT_TRUE(applicantsOnly.housePool().isEmpty());
}

TEST(HouseDrawSessionLoad, HouseLinesKeepInnerSpacesAndDuplicates)
{
    TempAppFolder app;
    app.writeText(listFile(QStringLiteral("一居室申购名单.txt")), QStringLiteral("甲=1=a\r\n"));
    // A house is the whole line, so 1=2 is one house and not two pieces, and the space in A 101
    // stays. The two equal lines remain two houses that can be given to two winners.
    app.writeText(listFile(QStringLiteral("一居室房源编号.txt")),
                  QStringLiteral("  A栋101  \r\nA 101\r\n1=2\r\n3-201\r\n3-201\r\n"));
    SeededRandomSource random(1);
    DrawSession session(random, DrawSession::Form::ApplicantsAndHouses);
    Globals g = settings(1);
    ASSERT_TRUE(session.load(app.folder(), g).ok);
    EXPECT_EQ(session.housePool(),
              (QStringList{QStringLiteral("A栋101"), QStringLiteral("A 101"), QStringLiteral("1=2"),
                           QStringLiteral("3-201"), QStringLiteral("3-201")}));
}

TEST(HouseDrawSessionLoad, NormalDrawWithoutItsHouseListDoesNotOpen)
{
    TempAppFolder app;
    app.writeText(listFile(QStringLiteral("一居室房源编号.txt")), QStringLiteral("1\r\n"));
    app.writeText(listFile(QStringLiteral("二居室申购名单.txt")), QStringLiteral("甲=1=a\r\n"));
    const struct
    {
        int choice;
        QString mustMention;
    } cases[] = {
        {1, QStringLiteral("一居室申购名单.txt")}, // only the house list exists
        {3, QStringLiteral("二居室房源编号.txt")}, // only the applicant list exists
    };
    for (const auto &c : cases) {
        SeededRandomSource random(1);
        DrawSession session(random, DrawSession::Form::ApplicantsAndHouses);
        Globals g = settings(c.choice);
        const DrawSession::Outcome outcome = session.load(app.folder(), g);
        EXPECT_FALSE(outcome.ok) << c.choice;
        EXPECT_TRUE(outcome.message.contains(c.mustMention)) << outcome.message.toStdString();
        // In the second case the applicant list was read without trouble before the house list was
        // missed. The group name must still not be set, so it can be set only once both lists are
        // in.
        EXPECT_TRUE(g.CurrentGroupName.isEmpty());
    }
}

TEST(HouseDrawSessionDraw, PairsEachWinnerWithADistinctHouse)
{
    HouseFixture f(120, 100);
    const QStringList applicantsBefore = f.session.pool();
    const QStringList housesBefore = f.session.housePool();
    ASSERT_TRUE(f.session.startDraw().ok);
    ASSERT_EQ(f.session.winners().size(), 18);
    // Both pools shrink by 18: 120 - 18 = 102 applicants and 100 - 18 = 82 houses.
    EXPECT_EQ(f.session.pool().size(), 102);
    EXPECT_EQ(f.session.housePool().size(), 82);
    EXPECT_EQ(f.session.pool(), withoutWinners(applicantsBefore, f.session));

    QStringList paired;
    const QStringList rows = resultRows(f.session);
    const QStringList items = f.session.resultItems();
    ASSERT_EQ(rows.size(), 18);
    for (int i = 0; i < 18; ++i) {
        const DrawSession::Winner &w = f.session.winners().at(i);
        ASSERT_TRUE(w.hasHouse);
        paired.append(w.house);
        // The row for the screen and the item for the list are built from the same pair, so
        // applicant and house cannot drift apart between them.
        EXPECT_EQ(rows.at(i), TextLayout::HouseDrawRow(i + 1, w.recordLine, w.house));
        EXPECT_EQ(items.at(i), w.recordLine + u'=' + w.house);
    }
    // The paired houses are exactly the ones missing from the house pool, which keeps its order.
    QStringList rest;
    for (const QString &house : housesBefore) {
        if (!paired.contains(house))
            rest.append(house);
    }
    EXPECT_EQ(f.session.housePool(), rest);
    // A set drops duplicates, so 18 entries mean that no house was given to two winners.
    EXPECT_EQ(QSet<QString>(paired.begin(), paired.end()).size(), 18);
    // The counts on screen and the rolling pools wait for the next batch.
    EXPECT_EQ(f.session.shownHouseCount(), 100);
    EXPECT_EQ(f.session.rollingHousePool().toStringList(), housesBefore);
}

TEST(HouseDrawSessionDraw, ApplicantIsDrawnBeforeItsHouse)
{
    // The numbers are used in pairs, applicant first. Index 2 of 3 applicants is applicant 3, and
    // index 0 of 4 houses is 3-201. Then index 0 of the 2 left is applicant 1, and index 2 of
    // 3-202, 3-203, 3-204 is 3-204.
    ScriptedRandom random{2, 0, 0, 2};
    DrawSession session(random, DrawSession::Form::ApplicantsAndHouses);
    session.setUp(kTitle, QStringLiteral("一居室"), false, applicants(3),
                  {QStringLiteral("3-201"), QStringLiteral("3-202"), QStringLiteral("3-203"), QStringLiteral("3-204")});
    ASSERT_TRUE(session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")}).ok);
    ASSERT_TRUE(session.startDraw().ok);
    // The bounds alternate between the two pools: 3 applicants, 4 houses, 2 applicants, 3 houses.
    // Drawing all applicants before the houses would give 3, 2, 4, 3, and other winners from the
    // same random numbers.
    EXPECT_EQ(random.bounds, (std::vector<quint64>{3, 4, 2, 3}));
    EXPECT_EQ(session.resultItems(),
              (QStringList{applicantLine(3) + QStringLiteral("=3-201"), applicantLine(1) + QStringLiteral("=3-204")}));
    EXPECT_EQ(session.housePool(), (QStringList{QStringLiteral("3-202"), QStringLiteral("3-203")}));
}

TEST(HouseDrawSessionDraw, ChecksBothPoolsWithTheSystemMessages)
{
    // All cases use the default count of 18. A normal draw needs 18 in both pools and names both
    // sizes when one is short; an alternate draw looks at the applicants alone. Exactly 18
    // applicants are enough. The last case shows that the check goes by the ending of the group
    // name: with 10 applicants and 100 houses it gives the message for alternates.
    const struct
    {
        const char *name;
        int applicantCount;
        int houseCount;
        bool alternate;
        QString group;
        QString message; // empty: the batch is drawn
    } cases[] = {
        {"more than the houses", 120, 10, false, QStringLiteral("一居室"),
         QStringLiteral("本组参与摇号数为120，参选的房源为10，摇出数量设置错误，请重新设置！")},
        {"more than the applicants", 10, 100, false, QStringLiteral("一居室"),
         QStringLiteral("本组参与摇号数为10，参选的房源为100，摇出数量设置错误，请重新设置！")},
        {"no houses left", 40, 0, false, QStringLiteral("一居室"),
         QStringLiteral("本组参与摇号数为40，参选的房源为0，摇出数量设置错误，请重新设置！")},
        {"every applicant, houses to spare", 18, 30, false, QStringLiteral("一居室"), QString()},
        {"alternate, too few applicants", 10, 0, true, QStringLiteral("一居室"),
         QStringLiteral("本组参与候补摇号数为10，摇出数量设置错误，请重新设置！")},
        {"alternate", 40, 0, true, QStringLiteral("一居室"), QString()},
        {"own name ends in 候补: checked as alternate", 10, 100, false, QStringLiteral("三居室候补"),
         QStringLiteral("本组参与候补摇号数为10，摇出数量设置错误，请重新设置！")},
    };
    for (const auto &c : cases) {
        HouseFixture f(c.applicantCount, c.houseCount, c.alternate, c.group);
        const DrawSession::Outcome outcome = f.session.startDraw();
        EXPECT_EQ(outcome.ok, c.message.isEmpty()) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(f.session.drawState(), DrawSession::Ready) << c.name;
            // The check covers both pools before the first pick, so no applicant is taken when it
            // is the houses that run short.
            EXPECT_EQ(f.session.pool().size(), c.applicantCount) << c.name;
            EXPECT_TRUE(f.session.winners().isEmpty()) << c.name;
        }
    }
}

TEST(HouseDrawSessionDraw, AlternateDrawGivesNoHouses)
{
    HouseFixture f(40, 0, true);
    ASSERT_TRUE(f.session.startDraw().ok);
    const QStringList rows = resultRows(f.session);
    ASSERT_EQ(rows.size(), 18);
    for (int i = 0; i < 18; ++i) {
        const DrawSession::Winner &w = f.session.winners().at(i);
        EXPECT_FALSE(w.hasHouse);
        // The separator is there even without a house, so the item has the same number of pieces
        // as in a normal draw, the last one being empty.
        EXPECT_EQ(f.session.resultItems().at(i), w.recordLine + u'=');
        EXPECT_EQ(rows.at(i), TextLayout::WinnerRowWithoutHouse(i + 1, w.recordLine));
    }
    const BatchRecord record = f.session.batchRecord();
    // No houses were loaded, so the save must leave the house list alone; writing the empty pool
    // would erase houses that are still free.
    EXPECT_FALSE(record.rewriteHouseList);
    EXPECT_EQ(record.currentGroupName, QStringLiteral("一居室候补"));
    EXPECT_TRUE(record.winners.first().house.isEmpty());
}

TEST(HouseDrawSessionDraw, GroupNamedLikeAnAlternateStillPairsItsLoadedHouses)
{
    // A normal draw of a group whose own name ends in 候补: checked as an alternate draw, but the
    // houses it loaded are paired, and the save must write the house list back without them.
    HouseFixture f(30, 5, false, QStringLiteral("三居室候补"));
    // Eight winners for five houses would be refused by the check for a normal draw. The check for
    // alternates compares 8 with the 30 applicants and lets it pass.
    ASSERT_TRUE(f.session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("8")}).ok);
    ASSERT_TRUE(f.session.startDraw().ok);
    int withHouse = 0;
    for (const DrawSession::Winner &w : f.session.winners())
        withHouse += w.hasHouse ? 1 : 0;
    EXPECT_EQ(withHouse, 5);
    // The houses run out after the fifth winner: the later winners get none.
    EXPECT_FALSE(f.session.winners().last().hasHouse);
    EXPECT_TRUE(f.session.housePool().isEmpty());
    const BatchRecord record = f.session.batchRecord();
    // Whether the house list is rewritten depends on the houses having been loaded, not on the
    // name or on any being left. All five are gone, so an empty pool has to be written, or they
    // would be offered again.
    EXPECT_TRUE(record.rewriteHouseList);
    EXPECT_TRUE(record.housePool.isEmpty());
    EXPECT_EQ(f.session.groupName(), QStringLiteral("三居室候补"));
}

TEST(HouseDrawSessionRolling, RowsShowAHouseFromTheRollingHousePool)
{
    HouseFixture f(60, 40);
    // Start number 36 and 20 winners: the 14 rows on screen are numbered 37 to 50.
    ASSERT_TRUE(f.session.applyParameters({QStringLiteral("1"), QStringLiteral("36"), QStringLiteral("20")}).ok);
    ASSERT_TRUE(f.session.startDraw().ok);
    ASSERT_TRUE(f.session.rollTick());
    const QStringList rows = f.session.resultBoxText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(rows.size(), 14);
    for (int i = 0; i < rows.size(); ++i) {
        bool found = false;
        // A rolling row may join any applicant with any house, so all pairs of the two rolling
        // pools are tried. The break leaves the inner loop alone, but found stays true whatever
        // the later pairs give.
        for (const QString &line : f.session.rollingPool().toStringList()) {
            for (const QString &house : f.session.rollingHousePool().toStringList()) {
                if (rows.at(i) == TextLayout::HouseDrawRow(37 + i, line, house)) {
                    found = true;
                    break;
                }
            }
        }
        EXPECT_TRUE(found) << rows.at(i).toStdString();
    }

    HouseFixture alternate(30, 0, true);
    ASSERT_TRUE(alternate.session.startDraw().ok);
    ASSERT_TRUE(alternate.session.rollTick());
    const QStringList alternateRows = alternate.session.resultBoxText().split(QStringLiteral("\r\n"));
    ASSERT_EQ(alternateRows.size(), 14);
    bool found = false;
    // Without houses the rolling row uses the same layout as the alternate draw's result.
    // Comparing the first row is enough to tell the two layouts apart.
    for (const QString &line : alternate.session.rollingPool().toStringList())
        found = found || alternateRows.first() == TextLayout::WinnerRowWithoutHouse(1, line);
    EXPECT_TRUE(found) << alternateRows.first().toStdString();
}

TEST(HouseDrawSessionNextBatch, RealignsTheHouseCountAndRollingHousePool)
{
    HouseFixture f(120, 100);
    ASSERT_TRUE(f.session.startDraw().ok);
    // The houses are copied now because prepareNextBatch clears the winners, and the list is
    // needed after it.
    const QStringList paired = [&] {
        QStringList list;
        for (const DrawSession::Winner &w : f.session.winners())
            list.append(w.house);
        return list;
    }();
    ASSERT_TRUE(f.session.revealDraw());
    // Discarded rather than saved, to show that the houses of a discarded batch are spent too: 82
    // of 100 are left, and none of the paired ones rolls again.
    ASSERT_TRUE(f.session.markDiscarded());
    ASSERT_TRUE(f.session.prepareNextBatch());
    EXPECT_EQ(f.session.shownHouseCount(), 82);
    EXPECT_EQ(f.session.shownPoolCount(), 102);
    EXPECT_EQ(f.session.rollingHousePool().toStringList(), f.session.housePool());
    EXPECT_EQ(f.session.rollingPool().toStringList(), f.session.pool());
    for (const QString &house : paired)
        EXPECT_FALSE(f.session.rollingHousePool().toStringList().contains(house));
    const QStringList rollingHouses = f.session.rollingHousePool().toStringList();
    // The houses left must still be 82 different ones; a house put back in the wrong place or
    // copied twice would lower this count.
    EXPECT_EQ(QSet<QString>(rollingHouses.begin(), rollingHouses.end()).size(), 82);
}

TEST(HouseDrawSessionRecord, NormalDrawRewritesTheHouseList)
{
    // Applicant 1 gets index 2 of the four houses, 3-203. Applicant 2, now first of those left,
    // gets index 0 of the remaining three, 3-201. So 3-202 and 3-204 are left, in their old order.
    ScriptedRandom random{0, 2, 0, 0};
    DrawSession session(random, DrawSession::Form::ApplicantsAndHouses);
    session.setUp(kTitle, QStringLiteral("一居室"), false, applicants(4),
                  {QStringLiteral("3-201"), QStringLiteral("3-202"), QStringLiteral("3-203"), QStringLiteral("3-204")});
    ASSERT_TRUE(session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")}).ok);
    ASSERT_TRUE(session.startDraw().ok);
    ASSERT_TRUE(session.revealDraw());
    const BatchRecord record = session.batchRecord();
    EXPECT_TRUE(record.rewriteHouseList);
    EXPECT_EQ(record.housePool.lines().toStringList(), (QStringList{QStringLiteral("3-202"), QStringLiteral("3-204")}));
    ASSERT_EQ(record.winners.size(), 2);
    EXPECT_EQ(record.winners.at(0).house, QStringLiteral("3-203"));
    EXPECT_EQ(record.winners.at(1).house, QStringLiteral("3-201"));
    EXPECT_EQ(record.winners.at(0).recordLine, applicantLine(1));
    // Numbers count from the start number plus 1, so with a start number of 0 the second winner is
    // number 2.
    EXPECT_EQ(record.winners.at(1).number, 2);
    EXPECT_TRUE(record.resultText.split(QStringLiteral("\r\n")).last().endsWith(QStringLiteral("3-201")));
}

// ---------------------------------------------------------------- remaining positions

TEST(RemainingPositions, TakesLikeRemovingFromTheShrinkingList)
{
    SeededRandomSource random(11);
    // Sizes around the 64 positions of a word and the powers of two of the tree over the words.
    RemainingPositions positions;
    for (const qsizetype size : {1, 2, 3, 7, 63, 64, 65, 127, 128, 129, 1000, 4095, 4096, 4097, 8193}) {
        positions.reset(size); // reused: nothing of the size before may be left over
        // The model is the plain way to do the same thing: a list of positions from which the
        // chosen one is erased. With 5 positions, take(1) gives 1, and a second take(1) gives 2,
        // because 1 is gone and the rest have moved up.
        std::vector<qsizetype> model(static_cast<std::size_t>(size));
        for (qsizetype i = 0; i < size; ++i)
            model[std::size_t(i)] = i;
        while (!model.empty()) {
            // The index counts among the positions that are left, from 0 to one less than their
            // number. The loop ends with an empty model, so no index is asked for when nothing
            // remains.
            const qsizetype k = qsizetype(random.index(quint64(model.size())));
            ASSERT_EQ(positions.take(k), model[std::size_t(k)]) << size;
            model.erase(model.begin() + k);
            ASSERT_EQ(positions.remaining(), qsizetype(model.size()));
        }
    }
}

TEST(RemainingPositions, TakesAroundPositionsRemovedBeforehand)
{
    // A pool indexed again after a batch was picked: the batch's positions are removed first.
    SeededRandomSource random(12);
    for (const qsizetype size : {5, 64, 200, 5000}) {
        RemainingPositions positions(size);
        std::vector<qsizetype> model(static_cast<std::size_t>(size));
        for (qsizetype i = 0; i < size; ++i)
            model[std::size_t(i)] = i;
        // Every third position, the first and the last.
        for (qsizetype i = size - 1; i >= 0; --i) {
            if (i % 3 == 0 || i == size - 1) {
                // remove names an original position, whereas take is given a rank among those
                // left. The two numbers agree just as long as nothing before them is missing.
                positions.remove(i);
                model.erase(model.begin() + i);
            }
        }
        ASSERT_EQ(positions.remaining(), qsizetype(model.size())) << size;
        while (!model.empty()) {
            // The ranks must now skip the gaps made above: with size 5 and positions 1 and 2 left,
            // take(0) has to give 1.
            const qsizetype k = qsizetype(random.index(quint64(model.size())));
            ASSERT_EQ(positions.take(k), model[std::size_t(k)]) << size;
            model.erase(model.begin() + k);
        }
    }
}

TEST(RemainingPositions, WithoutKeepsTheOrderOfTheRest)
{
    const QStringList list{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e")};
    // The positions may come in any order and all refer to the list as it was: 4, 0 and 2 are e, a
    // and c. Applied one after another to the shrinking list, they would hit the wrong items.
    EXPECT_EQ(RemainingPositions::without(list, {4, 0, 2}), (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_EQ(RemainingPositions::without(list, {}), list);
    EXPECT_TRUE(RemainingPositions::without(list, {0, 1, 2, 3, 4}).isEmpty());

    QStringList inPlace = list;
    // Removes from the list it is given. At this point inPlace and list still share their data, as
    // Qt containers do after a copy.
    RemainingPositions::removeFrom(inPlace, {4, 0, 2});
    EXPECT_EQ(inPlace, (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_EQ(list.size(), 5); // a shared list is copied, not changed under its other owner
    // This list has no second owner, so it can be changed where it stands; the result must be the
    // same as for a shared one.
    QStringList unshared{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    RemainingPositions::removeFrom(unshared, {1});
    EXPECT_EQ(unshared, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    RemainingPositions::removeFrom(unshared, {0, 1});
    EXPECT_TRUE(unshared.isEmpty());
}

TEST(DrawPool, TakesFromWhatIsLeftAndSettlesInOrder)
{
    DrawPool pool;
    pool.reset(EncodedLines::fromLines(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
    // Positions count among the items left, although the settled list still holds all five: after
    // b is gone, position 1 is c.
    EXPECT_EQ(pool.take(1), QStringLiteral("b"));
    EXPECT_EQ(pool.take(1), QStringLiteral("c"));
    EXPECT_EQ(pool.size(), 3);
    EXPECT_EQ(pool.items().toStringList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("e")}));
    EXPECT_EQ(pool.settled().size(), 5); // still shows the taken items until settled
    pool.settle();
    EXPECT_EQ(pool.settled().toStringList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("e")}));
    // After a settle, positions count in the settled list.
    EXPECT_EQ(pool.take(2), QStringLiteral("e"));
    EXPECT_EQ(pool.take(0), QStringLiteral("a"));
    EXPECT_EQ(pool.take(0), QStringLiteral("d"));
    EXPECT_TRUE(pool.isEmpty());
    // Settling with everything taken must give an empty list, and a reset after it must work as on
    // a new pool, with no trace of the items taken before.
    pool.settle();
    EXPECT_TRUE(pool.settled().isEmpty());
    pool.reset(EncodedLines::fromLines({QStringLiteral("x")}));
    EXPECT_EQ(pool.take(0), QStringLiteral("x"));
}

// A save writes what remaining() names while the screen goes on: a settle or a reset after it
// changes the pool, never the lines named.
TEST(DrawPool, RemainingNamesWhatIsLeftAndOutlivesASettle)
{
    DrawPool pool;
    pool.reset(EncodedLines::fromLines(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")}));
    EXPECT_EQ(pool.remaining().lines(), pool.items());
    EXPECT_EQ(pool.take(3), QStringLiteral("d"));
    EXPECT_EQ(pool.take(0), QStringLiteral("a"));
    // Taken between two batches of changes: d and a are already gone, and everything done to the
    // pool from here on must leave these lines as they are.
    const PoolLines named = pool.remaining();
    const QStringList left{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("e")};
    EXPECT_EQ(named.size(), 3);
    EXPECT_EQ(named.lines().toStringList(), left);
    // The file bytes of the named lines must equal those of a fresh list of b, c and e, so the
    // gaps left by a and d may not show in what is written.
    EXPECT_EQ(named.listBytes({true, true}), EncodedLines::fromLines(left).listBytes({true, true}));
    pool.settle();
    // Position 0 of the settled list b, c, e. The pool goes on without b, while the named lines
    // still include it.
    EXPECT_EQ(pool.take(0), QStringLiteral("b"));
    pool.settle();
    EXPECT_EQ(pool.settled().toStringList(), (QStringList{QStringLiteral("c"), QStringLiteral("e")}));
    pool.reset(EncodedLines::fromLines({QStringLiteral("x")}));
    EXPECT_EQ(named.lines().toStringList(), left);
    // The named lines rest on the full list of five with two left out, and that list has to live
    // on although the pool has been reset to another.
    EXPECT_EQ(named.all().size(), 5);
    EXPECT_TRUE(PoolLines().isEmpty());
}

// The index takes use may be given back at any time: rebuilt, it still leaves out every item
// taken, and the same choices take the same items as without the release.
TEST(DrawPool, ReleasingTheIndexChangesNoTake)
{
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines.append(QStringLiteral("人%1").arg(i));
    DrawPool kept;
    DrawPool released;
    kept.reset(EncodedLines::fromLines(lines));
    released.reset(EncodedLines::fromLines(lines));
    // A fixed seed, and a generator whose numbers are set by the C++ standard, so the same items
    // are taken on each run.
    std::mt19937 random(11);
    QSet<QString> taken;
    for (int batch = 0; batch < 6; ++batch) {
        for (int i = 0; i < 30; ++i) {
            // One index serves both pools, so they have to stay the same size; the first take that
            // differs would make the later ones differ as well.
            const qsizetype k = qsizetype(random() % quint32(kept.size()));
            const QString item = kept.take(k);
            EXPECT_EQ(released.take(k), item) << batch << " " << i;
            // The items are all different, so finding one again means that a rebuilt index has
            // brought back something already taken.
            EXPECT_FALSE(taken.contains(item)) << item.toStdString();
            taken.insert(item);
            // True for i = 3, 10, 17 and 24, so the index is rebuilt four times within a batch,
            // with a different number of items missing each time.
            if (i % 7 == 3)
                released.releaseIndex(); // also in the middle of a batch
        }
        released.releaseIndex();
        EXPECT_EQ(released.items(), kept.items());
        // Settles after batches 1, 3 and 5. In the batches that follow an unsettled one, the
        // rebuilt index has to leave out the items of two batches, up to 60, and not just those of
        // the current one.
        if (batch % 2 == 1) { // and across batches settled or not
            kept.settle();
            released.settle();
        }
    }
    // Six batches of 30 take 180 items and leave 320.
    EXPECT_EQ(released.size(), 500 - 180);
}

} // namespace
