#include "SheetColumns.h"

#include <QStringList>

#include <algorithm>

namespace {

// Header words, the longer ones first: a header cell that contains one names its column.
const QStringList &idWords()
{
    static const QStringList words = {QStringLiteral("身份证号码"),   QStringLiteral("身份证号"),
                                      QStringLiteral("公民身份号码"), QStringLiteral("身份证"),
                                      QStringLiteral("证件号码"),     QStringLiteral("证件号")};
    return words;
}
const QStringList &nameWords()
{
    static const QStringList words = {QStringLiteral("姓名"), QStringLiteral("申请人"), QStringLiteral("名字")};
    return words;
}
const QStringList &communityWords()
{
    static const QStringList words = {QStringLiteral("所属社区"), QStringLiteral("社区"), QStringLiteral("街道")};
    return words;
}
const QStringList &houseWords()
{
    static const QStringList words = {QStringLiteral("房屋编号"), QStringLiteral("房源编号"), QStringLiteral("房号"),
                                      QStringLiteral("房屋号"), QStringLiteral("房源号")};
    return words;
}

// A header cell is its word and little more ("身份证号码（必填）", "申请人姓名"); a title
// ("2026年第一批…申请人名单") or a note ("本表第二页为申请人名单") that holds a word is not.
constexpr qsizetype kHeaderCellExtra = 4;

bool names(const QString &cell, const QStringList &words)
{
    QString text = cell;
    text.remove(u' ').remove(QChar(0x3000));
    for (const QString &word : words)
        if (text.size() <= word.size() + kHeaderCellExtra && text.contains(word))
            return true;
    return false;
}

} // namespace

SheetColumns SheetColumns::guess(const SheetTable &table)
{
    for (qsizetype r = 0; r < std::min(table.rows.size(), kHeaderSearchRows); ++r) {
        const SheetColumns columns = guessWithHeader(table, r);
        if (columns.headerRow >= 0)
            return columns;
    }
    return guessWithHeader(table, -1);
}

SheetColumns SheetColumns::guessWithHeader(const SheetTable &table, qsizetype headerRow)
{
    SheetColumns columns;
    columns.sheet = table.sheet;
    bool header = false;
    if (headerRow >= 0 && headerRow < table.rows.size()) {
        const SheetRow &first = table.rows.at(headerRow);
        for (qsizetype c = 0; c < first.cells.size(); ++c) {
            const SheetCell &cell = first.cells.at(c);
            if (cell.numeric)
                continue;
            // The ID word first: 身份证号 must not be taken for a name column.
            if (columns.idNumber < 0 && names(cell.text, idWords()))
                columns.idNumber = c;
            else if (columns.house < 0 && names(cell.text, houseWords()))
                columns.house = c;
            else if (columns.name < 0 && names(cell.text, nameWords()))
                columns.name = c;
            else if (columns.community < 0 && names(cell.text, communityWords()))
                columns.community = c;
        }
        // A community word alone is no header: 东门社区 is a community, not a column name.
        header = columns.idNumber >= 0 || columns.name >= 0 || columns.house >= 0;
    }
    if (header) {
        columns.headerRow = headerRow;
    } else {
        columns = SheetColumns();
        columns.sheet = table.sheet;
        columns.name = 0;
        columns.idNumber = 1;
        columns.community = 2;
        columns.house = 0;
    }
    return columns;
}
