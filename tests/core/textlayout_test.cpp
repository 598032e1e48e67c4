/*
 * Pins down, space by space, the texts that TextLayout and DrawDataFiles::displayRow make for the
 * draw and import screens. A record line name=ID=community is cut into pieces, short names are
 * spaced out, and the pieces are padded by GBK width and joined into a row. The first tests cover
 * these steps one at a time, and the later ones cover whole rows, titles and headings. The row
 * kinds differ in their gaps, in their number column and in whether spaces at the end survive, so
 * an expected text from one cannot be reused for another.
 */
#include "DrawDataFiles.h"
#include "TextLayout.h"

#include <gtest/gtest.h>

namespace {

// ␣ marks one space in the expected texts, so the counts of spaces are readable.
QString spaces(const char16_t *text)
{
    // The text must end in a null character, as u"" literals do, because no length is passed.
    return QString::fromUtf16(text).replace(u'␣', u' ');
}

// Exactly as wide as the ID column, so padding adds nothing to it; the 15-digit one below takes
// three spaces.
const QString kId18 = QStringLiteral("123456789012345678");
const QString kId15 = QStringLiteral("123456789012345");
// U+20BB7, a rare name character outside the BMP (a surrogate pair in UTF-16).
const QString kRare = QString::fromUcs4(U"\U00020BB7");

TEST(TextLayout, GbkWidthCountsAsciiOnceAndEveryOtherCharacterTwice)
{
    // A栋101 is 1 + 2 + 3 = 6. The rare character counts 2 although it takes two UTF-16 units, so
    // the width has to be counted by character and not by QString length.
    const struct
    {
        QString text;
        int width;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("19"), 2},
        {QStringLiteral("李明"), 4},
        {QStringLiteral("A栋101"), 6},
        {kRare, 2},
        {kRare + QStringLiteral("明"), 4},
        {QStringLiteral("\u3000"), 2}, // the ideographic space is a full-width character
        {QStringLiteral("\t"), 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextLayout::gbkWidth(c.text), c.width) << c.text.toStdString();
}

TEST(TextLayout, PadToWidthFillsButNeverCuts)
{
    // The width is the GBK width: 甲乙 takes 4 and the 14 digits fill the rest of 18, so nothing is
    // added. A text already too wide, or a width of zero or less, gives the text back unchanged.
    const struct
    {
        QString text;
        int width;
        QString padded;
    } cases[] = {
        {QStringLiteral("19"), 6, spaces(u"19␣␣␣␣")},
        {QStringLiteral("1234567"), 6, QStringLiteral("1234567")},
        {QString(), 6, spaces(u"␣␣␣␣␣␣")},
        {kId18, 18, kId18},
        {kId15, 18, kId15 + spaces(u"␣␣␣")},
        {QStringLiteral("甲乙12345678901234"), 18, QStringLiteral("甲乙12345678901234")}, // 18 bytes
        {QStringLiteral("东门社区"), 9, spaces(u"东门社区␣")},
        {kRare + QStringLiteral("明"), 6, kRare + spaces(u"明␣␣")},
        {QStringLiteral("abc"), 0, QStringLiteral("abc")},
        {QStringLiteral("abc"), -2, QStringLiteral("abc")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextLayout::PadToWidth(c.text, c.width), c.padded) << c.text.toStdString() << " to " << c.width;
}

TEST(TextLayout, SpaceOutNameOnlyForTwoCharacterNames)
{
    // Two spaces go between the characters, which makes a two-character Chinese name as wide as a
    // three-character one: 2 + 2 + 2 = 6. Letters are treated the same, and names of other lengths
    // pass through.
    const struct
    {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("王五"), spaces(u"王␣␣五")},
        {QStringLiteral("李明"), spaces(u"李␣␣明")},
        {QStringLiteral("AB"), spaces(u"A␣␣B")},
        {QStringLiteral("王"), QStringLiteral("王")},
        {QStringLiteral("甲乙丙"), QStringLiteral("甲乙丙")},
        {QStringLiteral("欧阳子健"), QStringLiteral("欧阳子健")},
        {QString(), QString()},
        // Two characters of which one is outside the BMP: still a two-character name.
        {kRare + QStringLiteral("明"), kRare + spaces(u"␣␣明")},
        {QStringLiteral("明") + kRare, spaces(u"明␣␣") + kRare},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextLayout::SpaceOutName(c.name), c.shown) << c.name.toStdString();
}

TEST(TextLayout, NumberTextHasLeadingSpaceOrMinus)
{
    // The first place belongs to the sign, a space for zero and above. The draw rows below start
    // without that space, and the title takes its number without it too.
    EXPECT_EQ(TextLayout::NumberText(1), spaces(u"␣1"));
    EXPECT_EQ(TextLayout::NumberText(19), spaces(u"␣19"));
    EXPECT_EQ(TextLayout::NumberText(0), spaces(u"␣0"));
    EXPECT_EQ(TextLayout::NumberText(-3), QStringLiteral("-3"));
    EXPECT_EQ(TextLayout::NumberText(100000), spaces(u"␣100000"));
}

TEST(TextLayout, DrawRows)
{
    // The expected rows fit a number text padded to 6, one more space, and a trim of the finished
    // row. " 19" is padded with three spaces and gets one more; the trim takes the leading space
    // and leaves 19 with four spaces. -3 has no leading space to lose and so keeps five. The ID is
    // padded to 18 with two spaces on either side, and with an empty community the trim removes
    // that filling as well.
    const QString li = QStringLiteral("李明=") + kId18 + QStringLiteral("=东门社区");
    const struct
    {
        const char *name;
        int number;
        QString line;
        QString row;
    } cases[] = {
        {"19", 19, li, spaces(u"19␣␣␣␣李␣␣明␣␣123456789012345678␣␣东门社区")},
        {"1", 1, li, spaces(u"1␣␣␣␣␣李␣␣明␣␣123456789012345678␣␣东门社区")},
        {"100000", 100000, li, spaces(u"100000␣李␣␣明␣␣123456789012345678␣␣东门社区")},
        {"-3", -3, li, spaces(u"-3␣␣␣␣␣李␣␣明␣␣123456789012345678␣␣东门社区")},
        {"five digits", 12345, li, spaces(u"12345␣李␣␣明␣␣123456789012345678␣␣东门社区")},
        {"three-character name", 2, QStringLiteral("甲乙丙=") + kId18 + QStringLiteral("=西城"),
         spaces(u"2␣␣␣␣␣甲乙丙␣␣123456789012345678␣␣西城")},
        {"15-digit id", 7, QStringLiteral("甲乙丙=") + kId15 + QStringLiteral("=西城"),
         spaces(u"7␣␣␣␣␣甲乙丙␣␣123456789012345␣␣␣␣␣西城")},
        {"empty community", 3, QStringLiteral("甲乙丙=") + kId15 + QStringLiteral("="),
         spaces(u"3␣␣␣␣␣甲乙丙␣␣123456789012345")},
        {"empty community 18", 3, QStringLiteral("甲乙丙=") + kId18 + QStringLiteral("="),
         spaces(u"3␣␣␣␣␣甲乙丙␣␣123456789012345678")},
        {"fourth piece ignored", 4, li + QStringLiteral("=备注"),
         spaces(u"4␣␣␣␣␣李␣␣明␣␣123456789012345678␣␣东门社区")},
        {"line with end spaces", 5, spaces(u"␣␣") + li + spaces(u"␣"),
         spaces(u"5␣␣␣␣␣李␣␣明␣␣123456789012345678␣␣东门社区")},
        {"inner spaces of community kept", 6, QStringLiteral("甲乙丙=") + kId18 + QStringLiteral("=东 门"),
         spaces(u"6␣␣␣␣␣甲乙丙␣␣123456789012345678␣␣东␣门")},
        {"only a name", 8, QStringLiteral("甲乙丙"), spaces(u"8␣␣␣␣␣甲乙丙")},
        {"name and id", 9, QStringLiteral("李明=") + kId18, spaces(u"9␣␣␣␣␣李␣␣明␣␣123456789012345678")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextLayout::DrawRow(c.number, c.line), c.row) << c.name;
}

TEST(TextLayout, ResultLinesKeepTheirEnds)
{
    // The same name, ID and community columns as in a draw row, but with no number and no trim.
    // With a 15-digit ID and an empty community, the three filling spaces and the two of the gap
    // stay at the end.
    const struct
    {
        const char *name;
        QString line;
        QString text;
    } cases[] = {
        {"full", QStringLiteral("李明=") + kId18 + QStringLiteral("=东门社区"),
         spaces(u"李␣␣明␣␣123456789012345678␣␣东门社区")},
        {"15-digit id", QStringLiteral("甲乙丙=") + kId15 + QStringLiteral("=西城"),
         spaces(u"甲乙丙␣␣123456789012345␣␣␣␣␣西城")},
        {"empty community keeps the filling", QStringLiteral("甲乙丙=") + kId15 + QStringLiteral("="),
         spaces(u"甲乙丙␣␣123456789012345␣␣␣␣␣")},
        {"remark ignored", QStringLiteral("李明=") + kId18 + QStringLiteral("=东门社区=备注"),
         spaces(u"李␣␣明␣␣123456789012345678␣␣东门社区")},
        {"only a name", QStringLiteral("王五"), spaces(u"王␣␣五␣␣␣␣␣␣␣␣␣␣␣␣␣␣␣␣␣␣␣␣␣␣")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextLayout::ResultLine(c.line), c.text) << c.name;
}

TEST(TextLayout, HouseDrawRows)
{
    // A narrower layout: the number text is padded to 4 and the pieces are one space apart. The
    // house starts ten columns after the community does, so 东门社区 (8 wide) is followed by two
    // spaces and 城北 (4 wide) by six. The house text is trimmed at its ends only and is not split
    // at =. When it is empty, the row ends with the community.
    const struct
    {
        const char *name;
        int number;
        QString line;
        QString house;
        QString row;
    } cases[] = {
        {"1", 1, QStringLiteral("甲乙=") + kId18 + QStringLiteral("=东门社区"), QStringLiteral("3-201"),
         spaces(u"1␣␣␣甲␣␣乙␣123456789012345678␣东门社区␣␣3-201")},
        {"12", 12, QStringLiteral("甲乙丙=") + kId15 + QStringLiteral("=西城社区"), QStringLiteral("A栋101"),
         spaces(u"12␣␣甲乙丙␣123456789012345␣␣␣␣西城社区␣␣A栋101")},
        {"105", 105, QStringLiteral("甲乙丙=") + kId18 + QStringLiteral("=城北"), QStringLiteral("12"),
         spaces(u"105␣甲乙丙␣123456789012345678␣城北␣␣␣␣␣␣12")},
        {"house end spaces removed, inner kept", 2, QStringLiteral("甲乙丙=") + kId18 + QStringLiteral("=城北"),
         spaces(u"␣A␣101␣␣"), spaces(u"2␣␣␣甲乙丙␣123456789012345678␣城北␣␣␣␣␣␣A␣101")},
        {"house with =", 3, QStringLiteral("甲乙丙=") + kId18 + QStringLiteral("=城北"), QStringLiteral("1=2"),
         spaces(u"3␣␣␣甲乙丙␣123456789012345678␣城北␣␣␣␣␣␣1=2")},
        {"four digits", 1234, QStringLiteral("甲乙丙=") + kId18 + QStringLiteral("=城北"), QStringLiteral("9"),
         spaces(u"1234␣甲乙丙␣123456789012345678␣城北␣␣␣␣␣␣9")},
        {"no house", 7, QStringLiteral("甲乙=") + kId18 + QStringLiteral("=东门社区"), QString(),
         spaces(u"7␣␣␣甲␣␣乙␣123456789012345678␣东门社区")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextLayout::HouseDrawRow(c.number, c.line, c.house), c.row) << c.name;
}

TEST(TextLayout, WinnerRowWithoutHouseIsTheHouseRowWithAnEmptyHouse)
{
    const QString line = QStringLiteral("甲乙=") + kId18 + QStringLiteral("=东门社区");
    EXPECT_EQ(TextLayout::WinnerRowWithoutHouse(7, line), spaces(u"7␣␣␣甲␣␣乙␣123456789012345678␣东门社区"));
    // Ties the two functions together, so a change to the house row layout must reach both.
    EXPECT_EQ(TextLayout::WinnerRowWithoutHouse(7, line), TextLayout::HouseDrawRow(7, line, QString()));
}

TEST(TextLayout, Title)
{
    const QString prefix = QStringLiteral("Velmora经济适用住房一居室第");
    EXPECT_EQ(TextLayout::Title(prefix, 1), QStringLiteral("Velmora经济适用住房一居室第1组摇号"));
    EXPECT_EQ(TextLayout::Title(QStringLiteral("Velmora经济适用住房一居室候补第"), 2),
              QStringLiteral("Velmora经济适用住房一居室候补第2组摇号"));
    // The number is put in as plain digits at full length, with no space or padding around it.
    EXPECT_EQ(TextLayout::Title(prefix, 32767), QStringLiteral("Velmora经济适用住房一居室第32767组摇号"));
}

TEST(TextLayout, DisplayRowsAgreeWithTheImportScreens)
{
    // Single spaces divide the pieces here. A 15-digit ID is filled up to 18, but IDs of other
    // lengths, such as 12345 or 1, are not. Both dividing spaces stay when ID and community are
    // missing, so the lone name 李明 ends in two spaces.
    const struct
    {
        QString line;
        QString row;
    } cases[] = {
        {QStringLiteral("李明=") + kId18 + QStringLiteral("=东门社区"), spaces(u"李␣␣明␣123456789012345678␣东门社区")},
        {QStringLiteral("王五=") + kId15 + QStringLiteral("=西城"), spaces(u"王␣␣五␣123456789012345␣␣␣␣西城")},
        {QStringLiteral("王=") + kId18 + QStringLiteral("=西城"), spaces(u"王␣123456789012345678␣西城")},
        {QStringLiteral("甲乙丙=12345=西城=备注"), spaces(u"甲乙丙␣12345␣西城")},
        {spaces(u"␣␣李明=1=东␣"), spaces(u"李␣␣明␣1␣东")},
        {QStringLiteral("李明"), spaces(u"李␣␣明␣␣")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DrawDataFiles::displayRow(c.line), c.row) << c.line.toStdString();
    }
}

TEST(TextLayout, RecordPiecesReportShortLines)
{
    // The spaces at both ends of the line are removed before it is cut, and the fourth piece is
    // dropped without making the record incomplete.
    const TextLayout::Pieces full = TextLayout::RecordPieces(QStringLiteral(" 李明=1=东门=备注 "));
    EXPECT_EQ(full.name, QStringLiteral("李明"));
    EXPECT_EQ(full.idNumber, QStringLiteral("1"));
    EXPECT_EQ(full.community, QStringLiteral("东门"));
    EXPECT_TRUE(full.complete);

    // Complete means that the third piece exists, not that it holds text: the closing = is enough.
    // Without it, as in the next case, the pieces found are still filled in.
    const TextLayout::Pieces emptyCommunity = TextLayout::RecordPieces(QStringLiteral("李明=1="));
    EXPECT_TRUE(emptyCommunity.complete);
    EXPECT_TRUE(emptyCommunity.community.isEmpty());

    const TextLayout::Pieces two = TextLayout::RecordPieces(QStringLiteral("李明=1"));
    EXPECT_FALSE(two.complete);
    EXPECT_EQ(two.idNumber, QStringLiteral("1"));
    EXPECT_TRUE(two.community.isEmpty());

    EXPECT_FALSE(TextLayout::RecordPieces(QStringLiteral("李明")).complete);
}

TEST(TextLayout, HeadingsOfTheTwoDrawScreens)
{
    // The two headings differ in their spacing and the second has a house column, so each is
    // compared as an exact text.
    EXPECT_EQ(TextLayout::DrawHeading(), spaces(u"␣␣排序号␣姓␣名␣␣␣␣␣身␣␣份␣␣证␣␣␣号␣␣␣所属社区"));
    EXPECT_EQ(TextLayout::HouseDrawHeading(), spaces(u"序号␣姓␣名␣␣␣␣身␣份␣证␣号␣␣␣␣␣␣所属社区␣␣房屋编号"));
}

} // namespace
