#include "ResultStore.h"

#include "DrawDataFiles.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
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

// Only when a file written already could not be put back (the disk failing twice).
QString notSavedButChanged(const QString &reason, const QString &restoreProblems)
{
    return QStringLiteral("摇号结果没有保存，数据库保持原样，但有文件未能恢复，请核对：%1\n%2")
        .arg(restoreProblems, reason);
}

// One file a save replaces: its new lines, and what it held before so it can be put back.
struct PlannedFile
{
    QString path;
    QStringList lines;         // each written followed by CR LF
    bool trimLines = false;    // list files hold their items without end spaces
    bool extraLineEnd = false; // list files end with one more CR LF
    bool existed = false;
    QString backup;                   // a second name of the old file, held until the save ends
    QByteArray oldBytes;              // the old content, where the file system gives no second names
    std::unique_ptr<QSaveFile> draft; // the new content, written in full but not yet in place
};

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

bool replaceFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法写入文件“%1”：%2").arg(nativePath(path), file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("写入文件“%1”失败：%2").arg(nativePath(path), file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

// Writes the lines into the draft a piece at a time, so a list of a million
// lines needs neither a second copy as one text nor one as encoded bytes.
bool writeDraft(PlannedFile *file, QString *error)
{
    file->draft = std::make_unique<QSaveFile>(file->path);
    QSaveFile &draft = *file->draft;
    if (!draft.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法写入文件“%1”：%2").arg(nativePath(file->path), draft.errorString());
        return false;
    }
    constexpr qsizetype kPiece = 1 << 20;
    QByteArray piece;
    piece.reserve(kPiece + 4096);
    const auto flush = [&] {
        if (draft.write(piece) != piece.size()) {
            *error = QStringLiteral("写入文件“%1”失败：%2").arg(nativePath(file->path), draft.errorString());
            return false;
        }
        piece.resize(0);
        return true;
    };
    for (const QString &line : std::as_const(file->lines)) {
        TextFile::appendEncoded(&piece, file->trimLines ? TextFile::trimSpaces(QStringView(line)) : QStringView(line));
        piece.append("\r\n", 2);
        if (piece.size() >= kPiece && !flush())
            return false;
    }
    if (file->extraLineEnd)
        piece.append("\r\n", 2);
    return flush();
}

// Keeps the old file to put back: a hard link costs nothing whatever the
// file's size (replacing the file then only unlinks its old name); where links
// are not supported the old bytes are read instead.
bool keepOld(PlannedFile *file, QString *error)
{
    QFile old(file->path);
    file->existed = old.exists();
    if (!file->existed)
        return true;
    const QString backup = file->path + QStringLiteral(".bak");
    std::error_code code;
    std::filesystem::remove(fsPath(backup), code); // left by a save that was cut off
    code.clear();
    std::filesystem::create_hard_link(fsPath(file->path), fsPath(backup), code);
    if (!code) {
        file->backup = backup;
        return true;
    }
    if (!old.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件“%1”：%2").arg(nativePath(file->path), old.errorString());
        return false;
    }
    file->oldBytes = old.readAll();
    if (old.error() != QFileDevice::NoError) {
        *error = QStringLiteral("读取文件“%1”时出错：%2").arg(nativePath(file->path), old.errorString());
        return false;
    }
    return true;
}

// Puts back the files already replaced; says which could not be put back.
QString restore(std::vector<PlannedFile> &files, qsizetype written)
{
    QStringList problems;
    for (qsizetype i = 0; i < written; ++i) {
        PlannedFile &file = files[std::size_t(i)];
        QString error;
        if (!file.backup.isEmpty()) {
            std::error_code code;
            std::filesystem::rename(fsPath(file.backup), fsPath(file.path), code);
            if (code)
                problems.append(
                    QStringLiteral("文件“%1”未能恢复原样（原内容在“%2”）：%3")
                        .arg(nativePath(file.path), nativePath(file.backup), QString::fromStdString(code.message())));
            else
                file.backup.clear();
        } else if (file.existed) {
            if (!replaceFile(file.path, file.oldBytes, &error))
                problems.append(QStringLiteral("文件“%1”未能恢复原样：%2").arg(nativePath(file.path), error));
        } else if (!QFile::remove(file.path)) {
            problems.append(QStringLiteral("新建的文件“%1”未能删除").arg(nativePath(file.path)));
        }
    }
    return problems.join(QStringLiteral("；"));
}

// Removes the second names once the save has ended, whichever way it ended.
struct BackupCleaner
{
    std::vector<PlannedFile> &files;
    ~BackupCleaner()
    {
        for (const PlannedFile &file : files) {
            if (!file.backup.isEmpty())
                QFile::remove(file.backup);
        }
    }
};

PlannedFile plannedList(const QString &path, const QStringList &items)
{
    PlannedFile file;
    file.path = path;
    file.lines = items;
    file.trimLines = true;
    file.extraLineEnd = true;
    return file;
}

// Replaces every planned file or none: each is checked and kept, written in
// full beside itself, then put in place; a failure puts back the ones already
// replaced. problems says which could not be put back.
bool replaceAll(std::vector<PlannedFile> &files, QString *reason, QString *problems)
{
    const BackupCleaner cleaner{files};
    for (PlannedFile &file : files) {
        const QString problem = TextFile::replaceProblem(file.path);
        if (!problem.isEmpty()) {
            *reason = QStringLiteral("无法写入文件“%1”：%2。").arg(nativePath(file.path), problem);
            return false;
        }
        if (!keepOld(&file, reason))
            return false;
    }
    for (PlannedFile &file : files) {
        if (!writeDraft(&file, reason))
            return false;
    }
    for (qsizetype i = 0; i < qsizetype(files.size()); ++i) {
        QSaveFile &draft = *files.at(std::size_t(i)).draft;
        if (!draft.commit()) {
            *reason = QStringLiteral("写入文件“%1”失败：%2")
                          .arg(nativePath(files.at(std::size_t(i)).path), draft.errorString());
            *problems = restore(files, i);
            return false;
        }
    }
    return true;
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

bool ResultStore::discard(const BatchRecord &batch, const QDateTime &when, QString *error) const
{
    const auto fail = [&](const QString &why, const QString &problems = QString()) {
        if (error) {
            *error = problems.isEmpty()
                         ? QStringLiteral("作废记录没有写入，本组结果没有作废，仍可保存。\n%1").arg(why)
                         : QStringLiteral("作废记录没有写入，但有文件未能恢复，请核对：%1\n%2").arg(problems, why);
        }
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

    QString reason;
    QString problems;
    if (!replaceAll(files, &reason, &problems))
        return fail(reason, problems);
    return true;
}

QList<ResultRow> ResultStore::resultRows(const BatchRecord &batch, bool withHouse)
{
    QList<ResultRow> rows;
    rows.reserve(batch.winners.size());
    for (const BatchWinner &winner : batch.winners) {
        rows.append({TextLayout::NumberText(winner.number),
                     TextLayout::ResultLine(TextFile::trimSpaces(winner.recordLine)), batch.currentGroupName,
                     withHouse ? winner.house : QString()});
    }
    return rows;
}

bool ResultStore::save(const BatchRecord &batch, QString *error) const
{
    QString reason;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = notSaved(why);
        return false;
    };
    // After some files were written: they are put back before reporting.
    const auto failAndRestore = [&](const QString &why, std::vector<PlannedFile> &files, qsizetype written) {
        const QString problems = restore(files, written);
        if (error)
            *error = problems.isEmpty() ? notSaved(why) : notSavedButChanged(why, problems);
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
    const auto list = [](const QString &path, const QStringList &items) {
        PlannedFile file;
        file.path = path;
        file.lines = items;
        file.trimLines = true;
        file.extraLineEnd = true;
        return file;
    };
    files.push_back(list(dataFiles.applicantListPath(group), batch.pool));
    // An alternate draw pairs no houses, so it never touches the house list.
    const bool alternate = group != batch.currentGroupName;
    if (batch.rewriteHouseList && !alternate)
        files.push_back(list(dataFiles.houseListPath(group), batch.housePool));

    // 2. Every target must be replaceable, and what it holds is kept to put back.
    const BackupCleaner cleaner{files};
    for (PlannedFile &file : files) {
        const QString problem = TextFile::replaceProblem(file.path);
        if (!problem.isEmpty())
            return fail(QStringLiteral("无法写入文件“%1”：%2。").arg(nativePath(file.path), problem));
        if (!keepOld(&file, &reason))
            return fail(reason);
    }

    // 3. The rows go in under the database's write lock, but are committed only after the files.
    const std::unique_ptr<ResultDatabase::Transaction> transaction = m_database.begin(&reason);
    if (!transaction)
        return fail(reason);
    if (!transaction->appendRows(ResultDatabase::Table::Results, resultRows(batch, false), &reason))
        return fail(reason);

    // 4. Every file's new content in full beside the file; nothing is in place yet.
    for (PlannedFile &file : files) {
        if (!writeDraft(&file, &reason))
            return fail(reason);
    }

    // 5. The files put in place, each atomically; a failure puts the earlier ones back.
    for (qsizetype i = 0; i < qsizetype(files.size()); ++i) {
        QSaveFile &draft = *files.at(std::size_t(i)).draft;
        if (!draft.commit()) {
            reason = QStringLiteral("写入文件“%1”失败：%2")
                         .arg(nativePath(files.at(std::size_t(i)).path), draft.errorString());
            transaction->rollback();
            return failAndRestore(reason, files, i);
        }
    }

    // 6. The rows. When they cannot be committed, the files go back to how they were.
    if (!transaction->commit(&reason))
        return failAndRestore(reason, files, qsizetype(files.size()));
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
