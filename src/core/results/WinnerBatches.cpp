#include "WinnerBatches.h"

#include "DrawEvents.h"
#include "DrawRecord.h"
#include "RecordVerifier.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <map>

namespace {

QString text(const QJsonObject &line, const char *key)
{
    return line.value(QLatin1String(key)).toString();
}

qint64 number(const QJsonObject &line, const char *key)
{
    return qint64(line.value(QLatin1String(key)).toDouble(-1));
}

// The winners of a revealed batch as the rows show them, when there is one per row.
QList<WinnerRows::Winner> drawnWinners(const QJsonArray &winners, const QStringList &rows)
{
    QList<WinnerRows::Winner> result;
    if (winners.size() != rows.size())
        return result;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject drawn = winners.at(i).toObject();
        const TextLayout::Pieces pieces = TextLayout::RecordPieces(text(drawn, "applicant"));
        WinnerRows::Winner winner = WinnerRows::parseRow(rows.at(i), drawn.contains(QLatin1String("house")));
        // The row must be this winner's: same number and ID number, else the pieces are not used.
        if (winner.number != QString::number(number(drawn, "number")) || winner.idNumber != pieces.idNumber)
            return {};
        winner.name = pieces.name;
        winner.community = pieces.community;
        winner.house = text(drawn, "house");
        result.append(winner);
    }
    return result;
}

} // namespace

QHash<QString, QList<WinnerBatches::SavedBatch>> WinnerBatches::savedBatches(const AppFolder &folder)
{
    QHash<QString, QList<SavedBatch>> draws;
    for (const QString &path : RecordVerifier::recordFiles(folder)) {
        const DrawRecord::Reading reading = DrawRecord::read(path);
        if (reading.lines.isEmpty() || text(reading.lines.first(), "event") != DrawEvents::Opened)
            continue;
        QList<SavedBatch> &saved = draws[text(reading.lines.first(), "currentGroupName")];
        std::map<qint64, QString> batchNumbers;
        std::map<qint64, SavedBatch> revealed;
        for (const QJsonObject &line : reading.lines) {
            const QString event = text(line, "event");
            const qint64 batch = number(line, "batch");
            if (event == DrawEvents::BatchStarted) {
                batchNumbers[batch] = QString::number(number(line, "batchNumber"));
            } else if (event == DrawEvents::BatchRevealed) {
                SavedBatch &b = revealed[batch];
                for (const QJsonValue &row : line.value(QLatin1String("rows")).toArray()) {
                    const QString trimmed = TextFile::trimSpaces(row.toString());
                    if (!trimmed.isEmpty())
                        b.rows.append(trimmed);
                }
                b.winners = drawnWinners(line.value(QLatin1String("winners")).toArray(), b.rows);
            } else if (event == DrawEvents::BatchSaved) {
                const auto found = revealed.find(batch);
                const auto started = batchNumbers.find(batch);
                if (found == revealed.end() || started == batchNumbers.end())
                    continue;
                found->second.batchNumber = started->second;
                found->second.record = QFileInfo(path).fileName();
                found->second.batch = batch;
                saved.append(found->second);
            }
        }
    }
    return draws;
}

qsizetype WinnerBatches::fill(const AppFolder &folder, QList<WinnerRows::Group> *groups, QList<QList<Origin>> *origins)
{
    if (origins)
        origins->clear();
    qsizetype unknown = 0;
    const QHash<QString, QList<SavedBatch>> draws = savedBatches(folder);
    for (WinnerRows::Group &group : *groups) {
        QList<WinnerRows::Winner> &rows = group.winners;
        QHash<QString, QList<qsizetype>> positions;
        for (qsizetype i = 0; i < rows.size(); ++i)
            positions[rows.at(i).row].append(i);
        QList<bool> taken(rows.size(), false);
        QList<Origin> found(origins ? rows.size() : 0);
        const QList<SavedBatch> saved = draws.value(group.groupName);
        for (auto batch = saved.crbegin(); batch != saved.crend(); ++batch) {
            if (batch->rows.isEmpty())
                continue;
            for (const qsizetype start : positions.value(batch->rows.first())) {
                const qsizetype size = batch->rows.size();
                bool fits = start + size <= rows.size();
                for (qsizetype i = 0; fits && i < size; ++i)
                    fits = !taken.at(start + i) && rows.at(start + i).row == batch->rows.at(i);
                if (!fits)
                    continue;
                for (qsizetype i = 0; i < size; ++i) {
                    WinnerRows::Winner &winner = rows[start + i];
                    if (!batch->winners.isEmpty()) {
                        const QString row = winner.row;
                        winner = batch->winners.at(i);
                        winner.row = row;
                    }
                    winner.batch = batch->batchNumber;
                    if (origins)
                        found[start + i] = Origin{batch->record, batch->batch};
                    taken[start + i] = true;
                }
                break;
            }
        }
        unknown += std::count(taken.cbegin(), taken.cend(), false);
        if (origins)
            origins->append(found);
    }
    return unknown;
}
