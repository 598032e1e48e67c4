#include "ResultStore.h"

#include "DrawDataFiles.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

// One file a save replaces, with what it held before so it can be put back.
struct PlannedFile
{
    QString path;
    QByteArray bytes;
    bool existed = false;
    QByteArray oldBytes;
};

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

// Puts back the files already replaced; says which could not be put back.
QString restore(const QList<PlannedFile> &files, qsizetype written)
{
    QStringList problems;
    for (qsizetype i = 0; i < written; ++i) {
        const PlannedFile &file = files.at(i);
        QString error;
        if (file.existed) {
            if (!replaceFile(file.path, file.oldBytes, &error))
                problems.append(QStringLiteral("文件“%1”未能恢复原样：%2").arg(nativePath(file.path), error));
        } else if (!QFile::remove(file.path)) {
            problems.append(QStringLiteral("新建的文件“%1”未能删除").arg(nativePath(file.path)));
        }
    }
    return problems.join(QStringLiteral("；"));
}

} // namespace

ResultStore::ResultStore(AppFolder folder) : m_folder(std::move(folder)), m_database(m_folder.databaseFile()) {}

QString ResultStore::winnersFile(const QString &currentGroupName) const
{
    return AppFolder::findEntry(m_folder.winnersFolder(), currentGroupName + QStringLiteral("中签名单.txt"));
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

QString ResultStore::winnersText(const QStringList &existingLines, const QString &resultText)
{
    qsizetype length = resultText.size() + 2;
    for (const QString &line : existingLines)
        length += line.size() + 2;
    QString text;
    text.reserve(length);
    for (const QString &line : existingLines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    text += resultText;
    text += QLatin1String("\r\n");
    return text;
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
    const auto failAndRestore = [&](const QString &why, const QList<PlannedFile> &files, qsizetype written) {
        const QString problems = restore(files, written);
        if (error)
            *error = problems.isEmpty() ? notSaved(why) : notSavedButChanged(why, problems);
        return false;
    };

    // 1. Every file's new content, before anything is written.
    QList<PlannedFile> files;
    {
        PlannedFile winners;
        winners.path = winnersFile(batch.currentGroupName);
        QStringList existing;
        if (QFileInfo(winners.path).isFile()) {
            // The earlier batches, with blank lines and the spaces around lines dropped.
            const TextFile::ReadResult read = TextFile::readRecordLines(winners.path);
            if (!read.ok())
                return fail(read.error);
            existing = read.lines;
        }
        winners.bytes = TextFile::encode(winnersText(existing, batch.resultText));
        files.append(std::move(winners));
    }
    const DrawDataFiles dataFiles(m_folder);
    const QString group = batch.baseGroupName();
    const auto listBytes = [](const QStringList &items) {
        QStringList trimmed;
        trimmed.reserve(items.size());
        for (const QString &item : items)
            trimmed.append(TextFile::trimSpaces(item));
        return TextFile::encode(TextFile::listText(trimmed));
    };
    files.append(PlannedFile{dataFiles.applicantListPath(group), listBytes(batch.pool), false, {}});
    // An alternate draw pairs no houses, so it never touches the house list.
    const bool alternate = group != batch.currentGroupName;
    if (batch.rewriteHouseList && !alternate)
        files.append(PlannedFile{dataFiles.houseListPath(group), listBytes(batch.housePool), false, {}});

    // 2. Every target must be replaceable, and its present bytes are kept to put back.
    for (PlannedFile &file : files) {
        const QString problem = TextFile::replaceProblem(file.path);
        if (!problem.isEmpty())
            return fail(QStringLiteral("无法写入文件“%1”：%2。").arg(nativePath(file.path), problem));
        QFile old(file.path);
        file.existed = old.exists();
        if (file.existed) {
            if (!old.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("无法读取文件“%1”：%2").arg(nativePath(file.path), old.errorString()));
            file.oldBytes = old.readAll();
            if (old.error() != QFileDevice::NoError)
                return fail(QStringLiteral("读取文件“%1”时出错：%2").arg(nativePath(file.path), old.errorString()));
        }
    }

    // 3. The rows go in under the database's write lock, but are committed only after the files.
    const std::unique_ptr<ResultDatabase::Transaction> transaction = m_database.begin(&reason);
    if (!transaction)
        return fail(reason);
    if (!transaction->appendRows(ResultDatabase::Table::Results, resultRows(batch, false), &reason))
        return fail(reason);

    // 4. The files, each replaced atomically; a failure puts the earlier ones back.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!replaceFile(files.at(i).path, files.at(i).bytes, &reason)) {
            transaction->rollback();
            return failAndRestore(reason, files, i);
        }
    }

    // 5. The rows. When they cannot be committed, the files go back to how they were.
    if (!transaction->commit(&reason))
        return failAndRestore(reason, files, files.size());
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
