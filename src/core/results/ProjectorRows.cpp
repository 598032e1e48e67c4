#include "ProjectorRows.h"

#include "ChineseIdNumber.h"
#include "DrawSession.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <algorithm>

namespace {

// An ID number is ASCII letters and digits with at least one digit: a name never is, and the
// row number before it is the row's first piece.
bool looksLikeId(QStringView piece)
{
    bool digit = false;
    for (const QChar c : piece) {
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber())
            return false;
        digit = digit || c.isDigit();
    }
    return digit;
}

// Where the run of non-spaces starting at or after from begins and ends.
std::pair<qsizetype, qsizetype> nextPiece(QStringView text, qsizetype from)
{
    qsizetype begin = from;
    while (begin < text.size() && text[begin] == u' ')
        ++begin;
    qsizetype end = begin;
    while (end < text.size() && text[end] != u' ')
        ++end;
    return {begin, end};
}

// A text placed at a column of a heading line, with at least one space before it.
void placeAt(QString &line, int column, const QString &word)
{
    const int width = TextLayout::gbkWidth(line);
    line += QString(std::max(line.isEmpty() ? 0 : 1, column - width), u' ') + word;
}

} // namespace

ProjectorRows::Columns ProjectorRows::columns(const DrawSession &session, bool fullIds)
{
    const DrawSession::Widths widest = session.widestPieces();
    Columns columns;
    columns.houses = session.form() == DrawSession::Form::ApplicantsAndHouses;
    columns.fullIds = fullIds;
    columns.nameWidth = std::max(6, widest.name);
    columns.idWidth = std::max(18, widest.id);
    columns.communityWidth = std::max(9, widest.community);
    return columns;
}

QString ProjectorRows::row(QStringView row, const Columns &columns)
{
    // The row number, then the name, the ID number and what follows it.
    const auto [numberBegin, numberEnd] = nextPiece(row, 0);
    if (numberBegin != 0 || numberEnd == row.size())
        return row.toString();
    const qsizetype nameBegin = nextPiece(row, numberEnd).first;
    qsizetype idBegin = -1;
    qsizetype idEnd = nameBegin;
    while (idEnd < row.size()) {
        const auto [begin, end] = nextPiece(row, idEnd);
        if (begin == end)
            break;
        if (looksLikeId(row.sliced(begin, end - begin))) {
            idBegin = begin;
            idEnd = end;
            break;
        }
        idEnd = end;
    }
    if (idBegin < 0)
        return row.toString();

    const QString name = TextFile::trimSpaces(row.sliced(nameBegin, idBegin - nameBegin)).toString();
    const QStringView id = row.sliced(idBegin, idEnd - idBegin);
    const QString shownId = columns.fullIds ? id.toString() : ChineseIdNumber::masked(id);
    const QStringView rest = TextFile::trimSpaces(row.sliced(idEnd));
    const QString separator = columns.houses ? QStringLiteral(" ") : QStringLiteral("  ");

    // The number keeps its own padding: numbers of up to five digits (three in the house
    // draw) already end in the same column.
    QString shown = row.first(nameBegin).toString() + TextLayout::PadToWidth(name, columns.nameWidth) + separator +
                    TextLayout::PadToWidth(shownId, std::max<int>(columns.idWidth, int(id.size())));
    if (!columns.houses) {
        if (!rest.isEmpty())
            shown += separator + rest.toString();
    } else {
        // The community is one piece, the house number the rest.
        const auto [communityBegin, communityEnd] = nextPiece(rest, 0);
        const QStringView community = rest.sliced(communityBegin, communityEnd - communityBegin);
        const QStringView house = TextFile::trimSpaces(rest.sliced(communityEnd));
        shown += separator + TextLayout::PadToWidth(community.toString(), columns.communityWidth) + separator +
                 house.toString();
    }
    return TextFile::trimSpaces(shown);
}

QString ProjectorRows::text(const QString &boxText, const Columns &columns)
{
    if (boxText.isEmpty() || boxText == QStringLiteral(" "))
        return boxText;
    QString shown;
    shown.reserve(boxText.size() + boxText.size() / 8);
    qsizetype begin = 0;
    while (true) {
        const qsizetype end = boxText.indexOf(u'\n', begin);
        QStringView line = QStringView(boxText).sliced(begin, (end < 0 ? boxText.size() : end) - begin);
        const bool crlf = line.endsWith(u'\r');
        if (crlf)
            line.chop(1);
        shown += row(line, columns);
        if (end < 0)
            break;
        shown += crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        begin = end + 1;
    }
    return shown;
}

QString ProjectorRows::heading(const Columns &columns)
{
    // Columns of the rows, counted from the heading's start.
    const int shift = headingShift(columns.houses);
    const int name = shift + (columns.houses ? 4 : 6);
    const int gap = columns.houses ? 1 : 2;
    const int id = name + columns.nameWidth + gap;
    const int community = id + columns.idWidth + gap;
    const QString idWord = columns.houses ? QStringLiteral("身 份 证 号") : QStringLiteral("身  份  证  号");
    QString line = columns.houses ? QStringLiteral("序号") : QStringLiteral("  排序号");
    placeAt(line, name, QStringLiteral("姓 名"));
    // The ID word stands in the middle of the numbers.
    placeAt(line, id + (columns.idWidth - TextLayout::gbkWidth(idWord)) / 2, idWord);
    placeAt(line, community, QStringLiteral("所属社区"));
    if (columns.houses)
        placeAt(line, community + columns.communityWidth + gap, QStringLiteral("房屋编号"));
    return line;
}
