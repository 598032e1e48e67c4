#include "SaveIntent.h"

#include "ResultDatabase.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const QString kRecordName = QStringLiteral("intent.json");
constexpr qint64 kCopyChunk = 1 << 20;

QString oldName(std::size_t i)
{
    return QStringLiteral("old-%1").arg(i);
}

QString newName(std::size_t i)
{
    return QStringLiteral("new-%1").arg(i);
}

QString uniqueId()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("%1-%2-%3")
        .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz")))
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1));
}

// A copy of a file where the file system gives no second names.
bool copyInto(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件“%1”。").arg(CheckedFile::shown(from));
        return false;
    }
    CheckedFile out(to, CheckedFile::Mode::CreateNew);
    if (!out.open(error))
        return false;
    for (;;) {
        const QByteArray chunk = in.read(kCopyChunk);
        if (chunk.isEmpty())
            break;
        if (!out.write(chunk, error))
            return false;
    }
    if (in.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("读取文件“%1”时出错。").arg(CheckedFile::shown(from));
        return false;
    }
    return out.commit(error);
}

} // namespace

struct SaveIntent::Record
{
    struct Target
    {
        QString path;     // absolute
        QString relative; // to the data folder, as stored
        bool existed = false;
        QByteArray checksum; // SHA-256 of the new content
        qint64 size = 0;
    };
    QString id;
    QString description;
    bool withDatabase = false;
    std::vector<Target> targets;

    QByteArray toJson() const
    {
        QJsonArray list;
        for (const Target &target : targets) {
            list.append(QJsonObject{{QStringLiteral("path"), target.relative},
                                    {QStringLiteral("existed"), target.existed},
                                    {QStringLiteral("sha256"), QString::fromLatin1(target.checksum.toHex())},
                                    {QStringLiteral("size"), target.size}});
        }
        const QJsonObject root{{QStringLiteral("version"), 1},
                               {QStringLiteral("id"), id},
                               {QStringLiteral("description"), description},
                               {QStringLiteral("database"), withDatabase},
                               {QStringLiteral("targets"), list}};
        return QJsonDocument(root).toJson();
    }

    // Only targets inside the data folder are accepted: the record steers renames and deletions.
    static bool fromJson(const QByteArray &bytes, const QString &dataFolder, Record *record)
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return false;
        const QJsonObject root = document.object();
        if (root.value(QStringLiteral("version")).toInt() != 1)
            return false;
        record->id = root.value(QStringLiteral("id")).toString();
        record->description = root.value(QStringLiteral("description")).toString();
        record->withDatabase = root.value(QStringLiteral("database")).toBool();
        const QJsonArray list = root.value(QStringLiteral("targets")).toArray();
        for (const QJsonValue &value : list) {
            const QJsonObject object = value.toObject();
            Target target;
            target.relative = object.value(QStringLiteral("path")).toString();
            const QString clean = QDir::cleanPath(target.relative);
            if (clean.isEmpty() || QDir::isAbsolutePath(clean) || clean == QStringLiteral("..") ||
                clean.startsWith(QStringLiteral("../")) || clean != target.relative)
                return false;
            target.path = QDir(dataFolder).filePath(clean);
            target.existed = object.value(QStringLiteral("existed")).toBool();
            target.checksum = QByteArray::fromHex(object.value(QStringLiteral("sha256")).toString().toLatin1());
            target.size = object.value(QStringLiteral("size")).toInteger();
            record->targets.push_back(std::move(target));
        }
        return !record->id.isEmpty();
    }
};

namespace {

using Record = SaveIntent::Record;

bool syncFolders(const Record &record, QStringList *problems)
{
    std::set<QString> folders;
    for (const Record::Target &target : record.targets)
        folders.insert(QFileInfo(target.path).absolutePath());
    bool ok = true;
    for (const QString &folder : folders) {
        QString error;
        if (!CheckedFile::syncFolder(folder, &error)) {
            problems->append(error);
            ok = false;
        }
    }
    return ok;
}

// Every target back to its old content. A kept old content disappears only by
// being renamed back, so a missing one means that target is back already.
bool rollBackTargets(const QString &directory, const Record &record, QStringList *problems)
{
    bool ok = true;
    for (std::size_t i = record.targets.size(); i-- > 0;) {
        const Record::Target &target = record.targets[i];
        QString error;
        if (target.existed) {
            const QString kept = QDir(directory).filePath(oldName(i));
            if (QFileInfo::exists(kept) && !CheckedFile::rename(kept, target.path, &error)) {
                problems->append(error);
                ok = false;
            }
        } else if (QFileInfo::exists(target.path) && CheckedFile::fileChecksum(target.path) == target.checksum) {
            // Created by this intent: nothing of the operator's is removed.
            if (!CheckedFile::remove(target.path, &error)) {
                problems->append(error);
                ok = false;
            }
        }
    }
    return syncFolders(record, problems) && ok;
}

// Every target to its new content, checked against the record.
bool completeTargets(const QString &directory, const Record &record, QStringList *problems)
{
    bool ok = true;
    for (std::size_t i = 0; i < record.targets.size(); ++i) {
        const Record::Target &target = record.targets[i];
        const QString fresh = QDir(directory).filePath(newName(i));
        QString error;
        if (QFileInfo::exists(fresh)) {
            if (CheckedFile::fileChecksum(fresh) != target.checksum) {
                problems->append(QStringLiteral("保存的新内容“%1”已损坏").arg(CheckedFile::shown(fresh)));
                ok = false;
            } else if (!CheckedFile::rename(fresh, target.path, &error)) {
                problems->append(error);
                ok = false;
            }
        } else if (CheckedFile::fileChecksum(target.path) != target.checksum) {
            problems->append(QStringLiteral("文件“%1”的内容与保存记录不符").arg(CheckedFile::shown(target.path)));
            ok = false;
        }
    }
    return syncFolders(record, problems) && ok;
}

// Removes the files' names now and leaves freeing their space to a thread of
// its own: giving back the blocks of a kept million-line list takes the file
// system tens of milliseconds that the operator need not wait for.
void removeFreeingLater(const QStringList &paths)
{
    std::vector<int> open;
    for (const QString &path : paths) {
        const QByteArray name = QFile::encodeName(path);
        // Held open, the file's space is given back only when the last descriptor closes.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        ::unlink(name.constData());
        if (fd >= 0)
            open.push_back(fd);
    }
    if (open.empty())
        return;
    const auto closeAll = [open] {
        for (const int fd : open)
            ::close(fd);
    };
    try {
        std::thread(closeAll).detach();
    } catch (const std::system_error &) {
        closeAll(); // no thread to be had: the space is given back now
    }
}

// Done: the record goes first (synced), then what it named, all the program's own files.
bool removeIntentFolder(const QString &directory, QString *error)
{
    const QDir dir(directory);
    if (!CheckedFile::remove(dir.filePath(kRecordName), error) || !CheckedFile::syncFolder(directory, error))
        return false;
    QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (QString &entry : entries)
        entry = dir.filePath(entry);
    removeFreeingLater(entries);
    QDir().rmdir(directory);
    return true;
}

QString completedMessage(const Record &record)
{
    return QStringLiteral("上次%1时程序中断。这次保存已补充完成：名单、中签名单和数据库都包含这批结果。")
        .arg(record.description);
}

QString rolledBackMessage(const Record &record)
{
    return QStringLiteral("上次%1时程序中断。这次操作已撤销：有关文件都恢复为操作之前的内容%2。")
        .arg(record.description, record.withDatabase ? QStringLiteral("，数据库中也没有这批结果") : QString());
}

QString unresolvedMessage(const QString &description, const QString &problem, const QString &directory)
{
    return QStringLiteral("上次%1时程序中断，现在无法处理：%2\n原来的内容保存在“%3”中，请排除问题后重新启动程序。")
        .arg(description, problem, CheckedFile::shown(directory));
}

SaveIntent::Outcome decide(const QString &directory, const Record &record, const ResultDatabase &database)
{
    SaveIntent::Outcome outcome;
    bool committed = false;
    if (record.withDatabase) {
        QString error;
        if (!database.hasSave(record.id, &committed, &error)) {
            outcome.message = unresolvedMessage(record.description, error, directory);
            return outcome;
        }
    }
    QStringList problems;
    const bool done =
        committed ? completeTargets(directory, record, &problems) : rollBackTargets(directory, record, &problems);
    QString error;
    if (!done || !removeIntentFolder(directory, &error)) {
        if (!error.isEmpty())
            problems.append(error);
        outcome.message = unresolvedMessage(record.description, problems.join(QStringLiteral("；")), directory);
        return outcome;
    }
    outcome.kind = committed ? SaveIntent::Outcome::Kind::Completed : SaveIntent::Outcome::Kind::RolledBack;
    outcome.message = committed ? completedMessage(record) : rolledBackMessage(record);
    return outcome;
}

} // namespace

QString SaveIntent::folderName()
{
    return QStringLiteral(".lottery-intent");
}

QString SaveIntent::intentsFolder(const AppFolder &folder)
{
    return QDir(folder.dataFolder()).filePath(folderName());
}

QString SaveIntent::newId()
{
    return uniqueId();
}

SaveIntent::SaveIntent(AppFolder folder, QString description, bool withDatabase, QString id)
    : m_folder(std::move(folder)), m_id(id.isEmpty() ? uniqueId() : std::move(id)), m_record(std::make_unique<Record>())
{
    m_directory = QDir(intentsFolder(m_folder)).filePath(m_id);
    m_record->id = m_id;
    m_record->description = std::move(description);
    m_record->withDatabase = withDatabase;
}

SaveIntent::~SaveIntent()
{
    m_newFiles.clear();
    if (m_ended)
        return;
    if (m_prepared) {
        QString error;
        (void)rollBack(&error);
    } else if (QFileInfo(m_directory).isDir()) {
        // Nothing was changed: only the program's own files are removed.
        QString error;
        (void)removeIntentFolder(m_directory, &error);
    }
}

CheckedFile *SaveIntent::addTarget(const QString &path, QString *error)
{
    if (m_record->targets.empty() &&
        (!CheckedFile::makeFolder(intentsFolder(m_folder), error) || !CheckedFile::makeFolder(m_directory, error)))
        return nullptr;
    const std::size_t i = m_record->targets.size();
    Record::Target target;
    target.path = path;
    target.relative = QDir(m_folder.dataFolder()).relativeFilePath(path);
    target.existed = QFileInfo(path).isFile();
    if (target.existed) {
        // A second name costs nothing whatever the file's size; a copy where links are not supported.
        const QString kept = QDir(m_directory).filePath(oldName(i));
        if (!CheckedFile::link(path, kept, nullptr) && !copyInto(path, kept, error))
            return nullptr;
    }
    auto file = std::make_unique<CheckedFile>(QDir(m_directory).filePath(newName(i)), CheckedFile::Mode::CreateNew);
    if (!file->open(error))
        return nullptr;
    m_record->targets.push_back(std::move(target));
    m_newFiles.push_back(std::move(file));
    return m_newFiles.back().get();
}

bool SaveIntent::prepare(QString *error)
{
    // Every file's tail goes to the disk at once, so each sync below waits only for its own.
    for (const std::unique_ptr<CheckedFile> &file : m_newFiles)
        file->startWriteback();
    // The new files' folder entries are synced once, with the folder, below.
    for (std::size_t i = 0; i < m_newFiles.size(); ++i) {
        CheckedFile &file = *m_newFiles[i];
        if (!file.commitWithoutFolder(error))
            return false;
        m_record->targets[i].checksum = file.checksum();
        m_record->targets[i].size = file.size();
    }
    // The record's own replacement syncs the intent's folder, and with it the new
    // files' entries; then the folders above it. Nothing outside the intent's
    // folder has changed yet, so until all of this is on disk a crash rolls back.
    if (!CheckedFile::replace(QDir(m_directory).filePath(kRecordName), m_record->toJson(), error) ||
        !CheckedFile::syncFolder(intentsFolder(m_folder), error) ||
        !CheckedFile::syncFolder(m_folder.dataFolder(), error))
        return false;
    m_prepared = true;
    return true;
}

bool SaveIntent::apply(QString *error)
{
    QStringList problems;
    bool ok = true;
    for (std::size_t i = 0; ok && i < m_record->targets.size(); ++i) {
        QString problem;
        if (!CheckedFile::rename(QDir(m_directory).filePath(newName(i)), m_record->targets[i].path, &problem)) {
            problems.append(problem);
            ok = false;
        }
    }
    ok = ok && syncFolders(*m_record, &problems);
    if (ok)
        return true;
    QString restoreProblem;
    if (!rollBack(&restoreProblem))
        problems.append(restoreProblem);
    if (error)
        *error = problems.join(QStringLiteral("\n"));
    return false;
}

bool SaveIntent::rollBack(QString *error)
{
    if (!m_prepared) {
        m_newFiles.clear();
        m_ended = true;
        QString ignored;
        (void)removeIntentFolder(m_directory, &ignored);
        return true;
    }
    QStringList problems;
    QString removeProblem;
    if (!rollBackTargets(m_directory, *m_record, &problems) || !removeIntentFolder(m_directory, &removeProblem)) {
        if (!removeProblem.isEmpty())
            problems.append(removeProblem);
        // The kept contents stay where they are: the next start puts them back.
        if (error)
            *error = QStringLiteral("有文件未能恢复原样：%1\n原来的内容保存在“%2”中，程序下次启动时会自动恢复。")
                         .arg(problems.join(QStringLiteral("；")), CheckedFile::shown(m_directory));
        m_ended = true;
        m_leftBehind = true;
        return false;
    }
    m_ended = true;
    return true;
}

bool SaveIntent::finish(QString *error)
{
    if (!removeIntentFolder(m_directory, error)) {
        // With the database committed the save stands: the record stays for the
        // next start to complete, and nothing here may roll it back.
        if (m_record->withDatabase)
            m_ended = true;
        return false;
    }
    m_ended = true;
    return true;
}

bool SaveIntent::commitFiles(QString *error)
{
    if (!prepare(error) || !apply(error))
        return false;
    QString reason;
    if (finish(&reason))
        return true;
    QString restoreProblem;
    if (!rollBack(&restoreProblem))
        reason += QLatin1Char('\n') + restoreProblem;
    if (error)
        *error = reason;
    return false;
}

QHash<QString, QByteArray> SaveIntent::newContentChecksums() const
{
    QHash<QString, QByteArray> checksums;
    if (m_prepared) {
        for (const Record::Target &target : m_record->targets)
            checksums.insert(target.path, target.checksum);
    }
    return checksums;
}

SaveIntent::Outcome SaveIntent::resolve(const ResultDatabase &database)
{
    m_ended = true;
    return decide(m_directory, *m_record, database);
}

QList<SaveIntent::Outcome> SaveIntent::recoverAll(const AppFolder &folder, const ResultDatabase &database)
{
    QList<Outcome> outcomes;
    const QDir intents(intentsFolder(folder));
    if (!intents.exists())
        return outcomes;
    const QStringList entries = intents.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries) {
        const QString directory = intents.filePath(entry);
        QFile file(QDir(directory).filePath(kRecordName));
        if (!file.exists()) {
            // Left before its record was written (nothing changed) or after it was removed (all done).
            const QDir dir(directory);
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
                QFile::remove(dir.filePath(name));
            intents.rmdir(entry);
            continue;
        }
        Record record;
        if (!file.open(QIODevice::ReadOnly) || !Record::fromJson(file.readAll(), folder.dataFolder(), &record)) {
            outcomes.append({Outcome::Kind::Unresolved,
                             unresolvedMessage(QStringLiteral("保存"), QStringLiteral("保存记录无法读取"), directory)});
            continue;
        }
        outcomes.append(decide(directory, record, database));
    }
    return outcomes;
}
