#include "ProjectorRows.h"

#include "ChineseIdNumber.h"
#include "TextLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QString line(const char16_t *name, const char16_t *id, const char16_t *community)
{
    return QString::fromUtf16(name) + u'=' + QString::fromUtf16(id) + u'=' + QString::fromUtf16(community);
}

// Column (in half-width columns) at which text starts in row.
int columnOf(const QString &row, const QString &text)
{
    const qsizetype at = row.indexOf(text);
    EXPECT_GE(at, 0) << row.toStdString() << " / " << text.toStdString();
    return TextLayout::gbkWidth(QStringView(row).first(at));
}

struct Case
{
    const char16_t *name;
    const char16_t *id;
    const char16_t *masked;
};
// Names of two, three and four characters; 18- and 15-digit numbers, one ending in X.
const Case kCases[] = {
    {u"李明", u"110101199001011234", u"1101********1234"},
    {u"王小五", u"11010119900101123X", u"1101********123X"},
    {u"欧阳晓峰", u"110101900101123", u"1101********1123"},
    {u"张", u"11010119900101123x", u"1101********123x"},
};

TEST(ProjectorRows, MasksTheIdAndKeepsEveryColumnInPlace)
{
    for (const bool houses : {false, true}) {
        for (const bool fullIds : {false, true}) {
            ProjectorRows::Columns columns;
            columns.houses = houses;
            columns.fullIds = fullIds;
            columns.nameWidth = 8;
            const QString heading = ProjectorRows::heading(columns);
            const int shift = ProjectorRows::headingShift(houses);
            int idColumn = -1;
            for (const Case &c : kCases) {
                const QString record = line(c.name, c.id, u"东门社区");
                const QString stored = houses ? TextLayout::HouseDrawRow(7, record, QStringLiteral("3栋1502"))
                                              : TextLayout::DrawRow(7, record);
                const QString shown = ProjectorRows::row(stored, columns);
                SCOPED_TRACE(shown.toStdString());
                const QString id = QString::fromUtf16(fullIds ? c.id : c.masked);
                EXPECT_TRUE(shown.contains(id));
                if (!fullIds) {
                    EXPECT_FALSE(shown.contains(QString::fromUtf16(c.id)));
                }
                EXPECT_TRUE(shown.startsWith(QStringLiteral("7 ")));
                // Every field under its heading word, the same on every row.
                EXPECT_EQ(columnOf(shown, QString::fromUtf16(c.name).left(1)) + shift,
                          columnOf(heading, QStringLiteral("姓")));
                if (idColumn < 0)
                    idColumn = columnOf(shown, id);
                EXPECT_EQ(columnOf(shown, id), idColumn);
                EXPECT_EQ(columnOf(shown, QStringLiteral("东门社区")) + shift,
                          columnOf(heading, QStringLiteral("所属社区")));
                if (houses) {
                    EXPECT_EQ(columnOf(shown, QStringLiteral("3栋1502")) + shift,
                              columnOf(heading, QStringLiteral("房屋编号")));
                }
            }
            // The ID word in the middle of its 18 columns.
            const QString idWord = houses ? QStringLiteral("身 份 证 号") : QStringLiteral("身  份  证  号");
            const int wordStart = columnOf(heading, idWord) - shift;
            const int wordEnd = wordStart + TextLayout::gbkWidth(idWord);
            EXPECT_LE(std::abs((wordStart - idColumn) - (idColumn + 18 - wordEnd)), 1) << heading.toStdString();
        }
    }
}

TEST(ProjectorRows, MaskedIdKeepsTheWidthOfItsColumn)
{
    ProjectorRows::Columns columns;
    for (const Case &c : kCases) {
        const QString stored = TextLayout::DrawRow(12, line(c.name, c.id, u"南湖社区"));
        columns.fullIds = false;
        const QString masked = ProjectorRows::row(stored, columns);
        columns.fullIds = true;
        const QString full = ProjectorRows::row(stored, columns);
        EXPECT_EQ(TextLayout::gbkWidth(masked), TextLayout::gbkWidth(full)) << masked.toStdString();
        EXPECT_EQ(columnOf(masked, QStringLiteral("南湖社区")), columnOf(full, QStringLiteral("南湖社区")));
    }
    // With three-character names at most and full numbers, the screen shows the stored row itself.
    columns.fullIds = true;
    const QString stored = TextLayout::DrawRow(12, line(u"王小五", u"110101199001011234", u"南湖社区"));
    EXPECT_EQ(ProjectorRows::row(stored, columns), stored);
}

TEST(ProjectorRows, EdgeRows)
{
    ProjectorRows::Columns columns;
    // No community: the row ends with the masked number.
    EXPECT_EQ(ProjectorRows::row(TextLayout::DrawRow(3, QStringLiteral("李明=110101199001011234=")), columns),
              QStringLiteral("3     李  明  1101********1234"));
    // A name with digits in it is still the name; the number after it is masked.
    EXPECT_EQ(ProjectorRows::row(TextLayout::DrawRow(3, QStringLiteral("李明1=110101199001011234=东门社区")), columns),
              QStringLiteral("3     李明1   1101********1234    东门社区"));
    // A short number is all stars, as in the exports.
    EXPECT_EQ(ProjectorRows::row(TextLayout::DrawRow(3, QStringLiteral("王小五=1234=东门社区")), columns),
              QStringLiteral("3     王小五  ********            东门社区"));
    // A row without any ID-like piece, the blank box and the empty text stay as they are.
    EXPECT_EQ(ProjectorRows::row(QStringLiteral("3     王小五  东门社区"), columns),
              QStringLiteral("3     王小五  东门社区"));
    EXPECT_EQ(ProjectorRows::text(QStringLiteral(" "), columns), QStringLiteral(" "));
    EXPECT_EQ(ProjectorRows::text(QString(), columns), QString());
    // The box's rows keep their CR LF.
    const QString two = TextLayout::DrawRow(1, QStringLiteral("李明=110101199001011234=东门社区")) +
                        QStringLiteral("\r\n") +
                        TextLayout::DrawRow(2, QStringLiteral("张三=110101900101123=西城社区"));
    EXPECT_EQ(
        ProjectorRows::text(two, columns),
        QStringLiteral("1     李  明  1101********1234    东门社区\r\n2     张  三  1101********1123    西城社区"));
}

} // namespace
