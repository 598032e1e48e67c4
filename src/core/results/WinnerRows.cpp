#include "WinnerRows.h"

#include "ResultStore.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QFileInfo>

namespace {

// An ID number as the rows hold it: 15 digits, or 17 digits and a check character.
bool idShaped(QStringView token)
{
    if (token.size() != 15 && token.size() != 18)
        return false;
    for (qsizetype i = 0; i < token.size(); ++i) {
        const QChar c = token[i];
        const bool last = i == 17;
        if (!(c >= u'0' && c <= u'9') && !(last && (c == u'X' || c == u'x')))
            return false;
    }
    return true;
}

// The widths of the ID number and community columns in the house form (see TextLayout::HouseDrawRow).
constexpr int kIdWidth = 18;
constexpr int kCommunityWidth = 9;

} // namespace

WinnerRows::Winner WinnerRows::parseRow(const QString &row, bool houseForm)
{
    Winner winner;
    winner.row = row;
    // The tokens and where each starts, so the fields after the ID number are cut by position.
    QList<QStringView> tokens;
    const QStringView text(row);
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        const qsizetype end = text.indexOf(u' ', i);
        tokens.append(text.sliced(i, (end < 0 ? text.size() : end) - i));
        i = end < 0 ? text.size() : end;
    }
    if (tokens.isEmpty())
        return winner;
    winner.number = tokens.at(0).toString();
    // The name is spaced out ("李  明"), so it may be several tokens; the ID number is the
    // first token after it shaped like one, else the first that starts with a digit.
    qsizetype id = 1;
    while (id < tokens.size() && !idShaped(tokens.at(id)))
        ++id;
    if (id >= tokens.size()) {
        id = 1;
        while (id < tokens.size() && !(tokens.at(id).front() >= u'0' && tokens.at(id).front() <= u'9'))
            ++id;
    }
    for (qsizetype i = 1; i < id && i < tokens.size(); ++i)
        winner.name += tokens.at(i);
    if (id >= tokens.size())
        return winner;
    winner.idNumber = tokens.at(id).toString();
    const QStringView idToken = tokens.at(id);
    const qsizetype idEnd = idToken.data() - text.data() + idToken.size();
    if (!houseForm) {
        winner.community = TextFile::trimSpaces(text.sliced(idEnd)).toString();
        return winner;
    }
    // The community column starts after the ID number's padded column and one space; a row
    // not laid out that way is taken from its first character after the ID number.
    const qsizetype column = idEnd + qMax(0, kIdWidth - TextLayout::gbkWidth(idToken)) + 1;
    const bool laidOut = column <= text.size() && TextFile::trimSpaces(text.sliced(idEnd, column - idEnd)).isEmpty();
    const QStringView rest = laidOut ? text.sliced(column) : TextFile::trimSpaces(text.sliced(idEnd));
    // The community is padded to its column and followed by one space, the house number
    // is the rest: the first space where the column is full ends the community, so a
    // space inside a short community or inside the house number is kept where it belongs.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == u' ' && TextLayout::gbkWidth(rest.first(i)) >= kCommunityWidth) {
            winner.community = TextFile::trimSpaces(rest.first(i)).toString();
            winner.house = TextFile::trimSpaces(rest.sliced(i)).toString();
            return winner;
        }
    }
    winner.community = TextFile::trimSpaces(rest).toString();
    return winner;
}

QList<WinnerRows::Group> WinnerRows::read(const AppFolder &folder, const QStringList &groupNames, bool houseForm,
                                          QString *error)
{
    QList<Group> groups;
    QStringList problems;
    const ResultStore store(folder);
    for (const QString &base : groupNames) {
        if (base.isEmpty())
            continue;
        for (const QString &draw : {base, base + QStringLiteral("候补")}) {
            const QString path = store.winnersFile(draw);
            if (!QFileInfo::exists(path))
                continue;
            const TextFile::ReadResult read = TextFile::readRecordLines(path);
            if (!read.ok()) {
                problems.append(read.error);
                continue;
            }
            Group group;
            group.groupName = draw;
            // An alternate draw pairs no houses: its rows end with the community.
            const bool withHouse = houseForm && draw == base;
            for (const QString &line : read.lines)
                group.winners.append(parseRow(line, withHouse));
            groups.append(group);
        }
    }
    if (error)
        *error = problems.join(u'\n');
    return groups;
}
