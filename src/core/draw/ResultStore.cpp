#include "ResultStore.h"

#include "BackgroundTransaction.h"
#include "CheckedFile.h"
#include "DrawDataFiles.h"
#include "ListLinesWriter.h"
#include "SaveIntent.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString notSaved(const QString &reason)
{
    return QStringLiteral("摇号结果没有保存，中签名单、申购名单和数据库都保持原样。\n%1").arg(reason);
}

// Only when the files could not even be put back (the disk failing twice):
// the old contents are kept and the next start puts them back.
QString notSavedLeftForNextStart(const QString &reason)
{
    return QStringLiteral("摇号结果没有保存，数据库保持原样。\n%1").arg(reason);
}

// One file a save replaces and its new lines.
struct PlannedFile
{
    QString path;
    QStringList lines;               // each written followed by CR LF
    const PoolLines *list = nullptr; // a list file's lines as stored (used instead of lines), not copied
    bool trimLines = false;          // list files hold their items without end spaces
    bool extraLineEnd = false;       // list files end with one more CR LF
};

// Writes the lines a piece at a time, so a list of a million lines needs
// neither a second copy as one text nor one as encoded bytes.
bool writeLines(const PlannedFile &file, CheckedFile &out, QString *error)
{
    constexpr qsizetype kPiece = 1 << 20;
    QByteArray piece;
    if (file.list) {
        // A checksum worked out since the batch was drawn covers exactly these bytes.
        const EncodedLines::ListOptions form{file.trimLines, file.extraLineEnd};
        if (file.list->hasChecksum(form))
            out.expectChecksum([list = file.list, form] { return *list->checksum(form); });
        // The stored bytes: nothing is decoded or encoded.
        return ListLinesWriter::write(out, file.list->all(), file.trimLines, error, {}, file.list->taken()) &&
               (!file.extraLineEnd || out.write(QByteArrayView("\r\n", 2), error));
    }
    piece.reserve(kPiece + 4096);
    for (const QString &line : file.lines) {
        TextFile::appendEncoded(&piece, file.trimLines ? TextFile::trimSpaces(QStringView(line)) : QStringView(line));
        piece.append("\r\n", 2);
        if (piece.size() >= kPiece) {
            if (!out.write(piece, error))
                return false;
            piece.resize(0);
        }
    }
    if (file.extraLineEnd)
        piece.append("\r\n", 2);
    return out.write(piece, error);
}

PlannedFile plannedList(const QString &path, const PoolLines &items)
{
    PlannedFile file;
    file.path = path;
    file.list = &items;
    file.trimLines = PoolLines::kListFile.trimSpaces;
    file.extraLineEnd = PoolLines::kListFile.extraLineEnd;
    return file;
}

} // namespace

ResultStore::ResultStore(AppFolder folder) : m_folder(std::move(folder)), m_database(m_folder.databaseFile()) {}

QString ResultStore::winnersFile(const QString &currentGroupName) const
{
    return AppFolder::findEntry(m_folder.winnersFolder(), currentGroupName + QStringLiteral("中签名单.txt"));
}

QString ResultStore::discardFile(const QString &currentGroupName) const
{
    return AppFolder::findEntry(m_folder.winnersFolder(), currentGroupName + QStringLiteral("作废名单.txt"));
}

QString ResultStore::discardLine(const QString &row, const QDateTime &when)
{
    return row + QStringLiteral("  ") + when.toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
           when.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  作废");
}

bool ResultStore::discard(const BatchRecord &batch, const QDateTime &when, QString *error, Written *written) const
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("作废记录没有写入，本组结果没有作废，仍可保存。\n%1").arg(why);
        return false;
    };
    std::vector<PlannedFile> files;
    const QStringList rows = batch.resultText.isEmpty() ? QStringList() : TextFile::splitLines(batch.resultText);
    // An empty batch has no row to record; its pools still go to the lists.
    if (!rows.isEmpty()) {
        PlannedFile discarded;
        discarded.path = discardFile(batch.currentGroupName);
        if (QFileInfo(discarded.path).isFile()) {
            const TextFile::ReadResult read = TextFile::readRecordLines(discarded.path);
            if (!read.ok())
                return fail(read.error);
            discarded.lines = read.lines;
        }
        for (const QString &row : rows)
            discarded.lines.append(discardLine(row, when));
        files.push_back(std::move(discarded));
    }
    const DrawDataFiles dataFiles(m_folder);
    const QString group = batch.baseGroupName();
    files.push_back(plannedList(dataFiles.applicantListPath(group), batch.pool));
    if (batch.rewriteHouseList && group == batch.currentGroupName)
        files.push_back(plannedList(dataFiles.houseListPath(group), batch.housePool));

    for (const PlannedFile &file : files) {
        const QString problem = TextFile::replaceProblem(file.path);
        if (!problem.isEmpty())
            return fail(QStringLiteral("无法写入文件“%1”：%2。").arg(nativePath(file.path), problem));
    }
    // The files change together, also across a crash: an interrupted discard is
    // rolled back at the next start, so the batch is neither lost nor recorded twice.
    QString reason;
    SaveIntent intent(
        m_folder, QStringLiteral("作废“%1”的一组结果（%2名）").arg(batch.currentGroupName).arg(batch.winners.size()),
        false);
    for (const PlannedFile &file : files) {
        CheckedFile *out = intent.addTarget(file.path, &reason);
        if (!out || !writeLines(file, *out, &reason))
            return fail(reason);
    }
    if (!intent.commitFiles(&reason))
        return fail(reason);
    if (written)
        *written = intent.newContentChecksums();
    return true;
}

ResultRow ResultStore::resultRow(const BatchRecord &batch, qsizetype i, bool withHouse)
{
    const BatchWinner &winner = batch.winners.at(i);
    return {TextLayout::NumberText(winner.number), TextLayout::ResultLine(TextFile::trimSpaces(winner.recordLine)),
            batch.currentGroupName, withHouse ? winner.house : QString()};
}

QList<ResultRow> ResultStore::resultRows(const BatchRecord &batch, bool withHouse)
{
    QList<ResultRow> rows;
    rows.reserve(batch.winners.size());
    for (qsizetype i = 0; i < batch.winners.size(); ++i)
        rows.append(resultRow(batch, i, withHouse));
    return rows;
}

bool ResultStore::save(const BatchRecord &batch, QString *error, const QString &saveId, Written *written) const
{
    QString reason;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = notSaved(why);
        return false;
    };
    // 1. What each file will hold.
    std::vector<PlannedFile> files;
    {
        PlannedFile winners;
        winners.path = winnersFile(batch.currentGroupName);
        if (QFileInfo(winners.path).isFile()) {
            // The earlier batches, with blank lines and the spaces around lines dropped.
            const TextFile::ReadResult read = TextFile::readRecordLines(winners.path);
            if (!read.ok())
                return fail(read.error);
            winners.lines = read.lines;
        }
        // ResultText holds the batch's rows joined by CR LF: they follow the old rows line by line.
        winners.lines.append(batch.resultText);
        files.push_back(std::move(winners));
    }
    const DrawDataFiles dataFiles(m_folder);
    const QString group = batch.baseGroupName();
    files.push_back(plannedList(dataFiles.applicantListPath(group), batch.pool));
    // An alternate draw pairs no houses, so it never touches the house list.
    const bool alternate = group != batch.currentGroupName;
    if (batch.rewriteHouseList && !alternate)
        files.push_back(plannedList(dataFiles.houseListPath(group), batch.housePool));

    // 2. Every target must be replaceable.
    for (const PlannedFile &file : files) {
        const QString problem = TextFile::replaceProblem(file.path);
        if (!problem.isEmpty())
            return fail(QStringLiteral("无法写入文件“%1”：%2。").arg(nativePath(file.path), problem));
    }

    // 3. The rows and the save's mark go in under the database's write lock, on
    // a thread of their own while the files are written, but are committed only
    // after the files are in place.
    SaveIntent intent(
        m_folder, QStringLiteral("保存“%1”的中签结果（%2名）").arg(batch.currentGroupName).arg(batch.winners.size()),
        true, saveId);
    BackgroundTransaction transaction(
        m_database, ResultDatabase::Table::Results,
        ResultRows{batch.winners.size(), [&batch](qsizetype i) { return resultRow(batch, i, false); }}, intent.id());

    // 4. Every file's new content and its old one kept, then the synced record:
    // from here a crash is completed or rolled back at the next start.
    for (const PlannedFile &file : files) {
        CheckedFile *out = intent.addTarget(file.path, &reason);
        if (!out || !writeLines(file, *out, &reason))
            return fail(reason);
        // A list's million lines go to the disk while the next file is written.
        if (file.list)
            out->startSync();
    }
    if (!transaction.waitUntilWritten(&reason) || !intent.prepare(&reason))
        return fail(reason);
    // What the files will hold once in place; for the caller only when the save succeeds.
    if (written)
        *written = intent.newContentChecksums();

    // 5. The files put in place; a failure puts them back.
    if (!intent.apply(&reason)) {
        transaction.rollback();
        if (intent.leftForNextStart()) {
            if (error)
                *error = notSavedLeftForNextStart(reason);
            return false;
        }
        return fail(reason);
    }

    // 6. The rows. Whether a failed commit stored them is asked of the database, as after a crash.
    if (!transaction.commit(&reason)) {
        const SaveIntent::Outcome outcome = intent.resolve(m_database);
        if (outcome.kind == SaveIntent::Outcome::Kind::Completed)
            return true;
        if (error)
            *error = outcome.kind == SaveIntent::Outcome::Kind::RolledBack
                         ? notSaved(reason)
                         : reason + QLatin1Char('\n') + outcome.message;
        return false;
    }
    // Everything is stored; an intent left behind is completed at the next start.
    (void)intent.finish(&reason);
    return true;
}

bool ResultStore::print(const BatchRecord &batch, QString *error) const
{
    QString reason;
    if (!m_database.replaceRows(ResultDatabase::Table::Printed, resultRows(batch, true), &reason)) {
        if (error)
            *error = QStringLiteral("打印数据没有写入：%1").arg(reason);
        return false;
    }
    return true;
}
