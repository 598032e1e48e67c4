#include "WinnerRows.h"

#include "ResultStore.h"
#include "TextFile.h"

#include <QFileInfo>

WinnerRows::Winner WinnerRows::parseRow(const QString &row, bool houseForm)
{
    Winner winner;
    const QStringList tokens = row.split(u' ', Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return winner;
    winner.number = tokens.at(0);
    // The name is spaced out ("李  明"), so it may be several tokens; the ID number
    // is the first token after it that starts with a digit.
    qsizetype id = 1;
    while (id < tokens.size() && !(tokens.at(id).front() >= u'0' && tokens.at(id).front() <= u'9'))
        ++id;
    for (qsizetype i = 1; i < id && i < tokens.size(); ++i)
        winner.name += tokens.at(i);
    if (id >= tokens.size())
        return winner;
    winner.idNumber = tokens.at(id);
    const QStringList rest = tokens.mid(id + 1);
    if (houseForm) {
        if (!rest.isEmpty())
            winner.community = rest.first();
        winner.house = rest.mid(1).join(u' ');
    } else {
        winner.community = rest.join(u' ');
    }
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
            for (const QString &line : read.lines)
                group.winners.append(parseRow(line, houseForm));
            groups.append(group);
        }
    }
    if (error)
        *error = problems.join(u'\n');
    return groups;
}
