#include "RecordVerifier.h"

#include "DrawDataFiles.h"
#include "DrawRecord.h"
#include "DrawSession.h"
#include "ImportRecord.h"
#include "ListFingerprint.h"
#include "PickStream.h"
#include "RecordedDraw.h"
#include "ResultDatabase.h"
#include "ResultStore.h"
#include "SessionPickSource.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <map>

namespace {

// One saved batch as the record and the replay agree on it.
struct SavedBatch
{
    qint64 line = 0;
    qint64 batch = 0;
    QString currentGroupName;
    QStringList rows;       // the winners file rows
    QList<ResultRow> table; // the 中签结果表 rows
    QJsonArray files;       // the files and their fingerprints after the save
};

struct RecordReplay
{
    bool ok = false;
    QString divergence;
    QStringList report;
    QString openedAt;
    QList<SavedBatch> saved;
};

QString str(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

qint64 num(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toInteger(-1);
}

class Replayer
{
public:
    Replayer(const QString &path, const QString &appRoot) : m_path(path), m_appRoot(appRoot) {}

    RecordReplay run()
    {
        m_result.report.append(QStringLiteral("摇号记录：%1").arg(QDir::toNativeSeparators(m_path)));
        const DrawRecord::Reading reading = DrawRecord::read(m_path);
        if (!reading.ok())
            return fail(reading.problemLine, 0, reading.problem);
        m_result.report.append(QStringLiteral("记录共%1行，链接完整；最后一行的哈希值：%2")
                                   .arg(reading.lines.size())
                                   .arg(reading.lineHashes.value(reading.lineHashes.size() - 1)));
        if (reading.lines.isEmpty() || str(reading.lines.first(), "event") != RecordedDraw::Opened)
            return fail(1, 0, QStringLiteral("记录的第一行不是摇号界面打开的记录"));
        const QJsonObject &last = reading.lines.last();
        if (str(last, "event") != RecordedDraw::Closed)
            return fail(reading.lines.size(), 0,
                        QStringLiteral("记录没有以“摇号界面关闭”结束（界面未正常关闭，或记录末尾被删除），"
                                       "会话秘密值没有公开，无法复算"));
        if (!setUp(reading.lines.first(), last, reading.lines.size()))
            return m_result;
        for (qsizetype i = 1; i < reading.lines.size(); ++i) {
            if (!step(reading.lines.at(i), i + 1, i == reading.lines.size() - 1))
                return m_result;
        }
        if (m_session->drawState() == DrawSession::Rolling || m_unrevealed)
            m_result.report.append(QStringLiteral("第%1批已开始但没有揭晓").arg(m_batch));
        m_result.report.append(QStringLiteral("共摇%1批；已保存：%2；作废：%3")
                                   .arg(m_batch)
                                   .arg(m_savedList.isEmpty() ? QStringLiteral("无") : m_savedList.join(u'、'))
                                   .arg(m_discarded.isEmpty() ? QStringLiteral("无") : m_discarded.join(u'、')));
        m_result.ok = true;
        return m_result;
    }

private:
    RecordReplay fail(qint64 line, qint64 batch, const QString &what)
    {
        QString place = QStringLiteral("%1 第%2行").arg(QFileInfo(m_path).fileName()).arg(line);
        if (batch > 0)
            place += QStringLiteral("（第%1批）").arg(batch);
        m_result.ok = false;
        m_result.divergence = place + QStringLiteral("：") + what;
        return m_result;
    }

    bool setUp(const QJsonObject &opened, const QJsonObject &closed, qint64 closedLine)
    {
        m_result.openedAt = str(opened, "time");
        const QByteArray secret = QByteArray::fromHex(str(closed, "secret").toLatin1());
        const QString commitment = str(opened, "commitment");
        if (secret.size() != PickStream::SecretSize || PickStream::commitment(secret) != commitment) {
            fail(closedLine, 0, QStringLiteral("公开的会话秘密值与打开时显示的承诺值（%1）不符").arg(commitment));
            return false;
        }
        m_result.report.append(QStringLiteral("组别：%1；承诺值：%2，与公开的秘密值相符")
                                   .arg(str(opened, "currentGroupName"), commitment));
        const QString folder = QFileInfo(m_path).absolutePath();
        QStringList applicants;
        QStringList houses;
        for (const QJsonValue &value : opened.value(QLatin1String("lists")).toArray()) {
            const QJsonObject list = value.toObject();
            const QString fingerprint = str(list, "fingerprint");
            const QString copy = DrawRecord::listCopyPathIn(folder, fingerprint);
            QString error;
            if (ListFingerprint::ofFile(copy, &error) != fingerprint) {
                fail(1, 0,
                     QStringLiteral("名单“%1”的副本 %2 缺失或已被改动")
                         .arg(str(list, "file"), fingerprint + QStringLiteral(".txt")));
                return false;
            }
            const TextFile::ReadResult lines = DrawDataFiles::readLines(copy);
            if (!lines.ok() || lines.lines.size() != num(list, "lines")) {
                fail(1, 0, QStringLiteral("名单“%1”的行数与记录不符").arg(str(list, "file")));
                return false;
            }
            (str(list, "role") == QStringLiteral("houses") ? houses : applicants) = lines.lines;
            m_result.report.append(QStringLiteral("名单：%1，%2行，指纹 %3")
                                       .arg(str(list, "file"))
                                       .arg(lines.lines.size())
                                       .arg(fingerprint));
        }
        const DrawSession::Form form = str(opened, "form") == QStringLiteral("houses")
                                           ? DrawSession::Form::ApplicantsAndHouses
                                           : DrawSession::Form::Applicants;
        m_source = std::make_unique<SessionPickSource>(secret, QString());
        m_session = std::make_unique<DrawSession>(*m_source, form);
        m_session->setUp(QString(), str(opened, "group"), opened.value(QLatin1String("alternate")).toBool(), applicants,
                         houses);
        if (m_session->currentGroupName() != str(opened, "currentGroupName")) {
            fail(1, 0, QStringLiteral("组别与是否候补的记录不一致"));
            return false;
        }
        return true;
    }

    bool step(const QJsonObject &line, qint64 number, bool isLast)
    {
        const QString event = str(line, "event");
        const qint64 batch = num(line, "batch");
        if (event == RecordedDraw::Closed) {
            if (!isLast)
                return fail(number, 0, QStringLiteral("“关闭”之后还有记录行")).ok;
            return true;
        }
        if (event == RecordedDraw::NotaryNumbers) {
            if (m_batch > 0)
                return fail(number, m_batch, QStringLiteral("摇号开始后公证随机数被改动")).ok;
            m_source->setNotaryNumbers(str(line, "numbers"));
            m_result.report.append(QStringLiteral("公证随机数：“%1”").arg(str(line, "numbers")));
            return true;
        }
        if (event == RecordedDraw::ParametersApplied || event == RecordedDraw::SheetPrinted)
            return true;
        if (event == RecordedDraw::BatchStarted)
            return started(line, number, batch);
        if (batch != m_batch || m_batch == 0)
            return fail(number, batch, QStringLiteral("批次编号与前面开始的批次（第%1批）不符").arg(m_batch)).ok;
        if (event == RecordedDraw::BatchRevealed)
            return revealed(line, number);
        if (event == RecordedDraw::BatchSaved)
            return savedBatch(line, number);
        if (event == RecordedDraw::BatchDiscarded) {
            m_discarded.append(QString::number(m_batch));
            return true;
        }
        return fail(number, batch, QStringLiteral("未知的记录类型“%1”").arg(event)).ok;
    }

    bool started(const QJsonObject &line, qint64 number, qint64 batch)
    {
        if (m_unrevealed)
            return fail(number, m_batch, QStringLiteral("上一批没有揭晓就开始了新的一批")).ok;
        if (batch != m_batch + 1)
            return fail(number, batch, QStringLiteral("批次编号不连续：应为第%1批").arg(m_batch + 1)).ok;
        m_batch = batch;
        if (str(line, "notaryNumbers") != m_source->notaryNumbers())
            return fail(number, batch,
                        QStringLiteral("本批记录的公证随机数“%1”与摇号前录入的“%2”不符")
                            .arg(str(line, "notaryNumbers"), m_source->notaryNumbers()))
                .ok;
        if (num(line, "applicantsLeft") != m_session->poolSize() ||
            num(line, "housesLeft") != m_session->housePoolSize())
            return fail(number, batch,
                        QStringLiteral("开始时的剩余人数/房源数（%1/%2）与复算（%3/%4）不符")
                            .arg(num(line, "applicantsLeft"))
                            .arg(num(line, "housesLeft"))
                            .arg(m_session->poolSize())
                            .arg(m_session->housePoolSize()))
                .ok;
        if (m_session->drawState() == DrawSession::Ready && m_batch > 1)
            m_session->prepareNextBatch();
        const DrawSession::Outcome applied = m_session->applyParameters({QString::number(num(line, "batchNumber")),
                                                                         QString::number(num(line, "startNumber")),
                                                                         QString::number(num(line, "drawCount"))});
        if (!applied.ok)
            return fail(number, batch, QStringLiteral("本批参数无效：") + applied.message).ok;
        m_source->beginBatch(quint64(batch));
        const DrawSession::Outcome drawn = m_session->startDraw();
        if (!drawn.ok)
            return fail(number, batch, QStringLiteral("按记录的参数无法摇出本批：") + drawn.message).ok;
        m_unrevealed = true;
        return true;
    }

    bool revealed(const QJsonObject &line, qint64 number)
    {
        if (!m_unrevealed)
            return fail(number, m_batch, QStringLiteral("本批已经揭晓过")).ok;
        const BatchRecord expected = m_session->batchRecord();
        const QJsonArray winners = line.value(QLatin1String("winners")).toArray();
        if (winners.size() != expected.winners.size())
            return fail(number, m_batch,
                        QStringLiteral("记录的中签人数%1与复算的%2不符")
                            .arg(winners.size())
                            .arg(expected.winners.size()))
                .ok;
        for (qsizetype i = 0; i < winners.size(); ++i) {
            const QJsonObject w = winners.at(i).toObject();
            const BatchWinner &e = expected.winners.at(i);
            const bool hasHouse = m_session->winners().at(i).hasHouse;
            if (num(w, "number") != e.number || str(w, "applicant") != e.recordLine ||
                w.contains(QLatin1String("house")) != hasHouse || str(w, "house") != e.house) {
                return fail(number, m_batch,
                            QStringLiteral("第%1个中签者记录为“%2 %3”，按公开数据复算应为“%4 %5”")
                                .arg(i + 1)
                                .arg(str(w, "applicant"), str(w, "house"), e.recordLine, e.house))
                    .ok;
            }
        }
        const QStringList rows = m_session->resultText().split(QStringLiteral("\r\n"));
        QStringList recordedRows;
        for (const QJsonValue &row : line.value(QLatin1String("rows")).toArray())
            recordedRows.append(row.toString());
        if (recordedRows != rows)
            return fail(number, m_batch, QStringLiteral("显示的结果行与复算不符")).ok;
        m_session->revealDraw();
        m_unrevealed = false;
        return true;
    }

    bool savedBatch(const QJsonObject &line, qint64 number)
    {
        if (m_unrevealed)
            return fail(number, m_batch, QStringLiteral("本批没有揭晓就保存了")).ok;
        const BatchRecord batch = m_session->batchRecord();
        // The list files a save writes are the pools left: their fingerprints can be re-derived.
        const DrawDataFiles files{AppFolder(m_appRoot)};
        std::map<QString, QString> expected;
        expected[QDir(m_appRoot).relativeFilePath(files.applicantListPath(batch.baseGroupName()))] =
            ListFingerprint::ofBytes(TextFile::encode(TextFile::listText(batch.pool)));
        if (batch.rewriteHouseList)
            expected[QDir(m_appRoot).relativeFilePath(files.houseListPath(batch.baseGroupName()))] =
                ListFingerprint::ofBytes(TextFile::encode(TextFile::listText(batch.housePool)));
        const QJsonArray written = line.value(QLatin1String("files")).toArray();
        for (const auto &[file, fingerprint] : expected) {
            bool found = false;
            for (const QJsonValue &value : written) {
                if (str(value.toObject(), "file") == file) {
                    found = true;
                    if (str(value.toObject(), "fingerprint") != fingerprint)
                        return fail(number, m_batch, QStringLiteral("保存后“%1”的指纹与按剩余名单复算的不符").arg(file))
                            .ok;
                }
            }
            if (!found)
                return fail(number, m_batch, QStringLiteral("保存记录中缺少文件“%1”").arg(file)).ok;
        }
        SavedBatch saved;
        saved.line = number;
        saved.batch = m_batch;
        saved.currentGroupName = batch.currentGroupName;
        for (const QString &row : m_session->resultText().split(QStringLiteral("\r\n")))
            saved.rows.append(TextFile::trimSpaces(row));
        saved.table = ResultStore::resultRows(batch, false);
        saved.files = written;
        m_result.saved.append(saved);
        m_savedList.append(QString::number(m_batch));
        return true;
    }

    QString m_path;
    QString m_appRoot;
    RecordReplay m_result;
    std::unique_ptr<SessionPickSource> m_source;
    std::unique_ptr<DrawSession> m_session;
    qint64 m_batch = 0;
    bool m_unrevealed = false;
    QStringList m_savedList;
    QStringList m_discarded;
};

// Where rows occur in a file or table, in order; -1 when not as one contiguous run from start on.
template <typename T> qsizetype findRun(const QList<T> &haystack, const QList<T> &run, qsizetype from)
{
    for (qsizetype at = from; at + run.size() <= haystack.size(); ++at) {
        if (std::equal(run.begin(), run.end(), haystack.begin() + at))
            return at;
    }
    return -1;
}

// The saved batches against the winners files and the table. exact: nothing else may be in them.
bool checkStores(const QString &appRoot, const QList<SavedBatch> &saved, bool exact, QString *divergence,
                 const QString &recordName)
{
    const AppFolder app(appRoot);
    const ResultStore store(app);
    QList<ResultRow> table;
    QString error;
    if (!store.database().readRows(ResultDatabase::Table::Results, &table, &error)) {
        *divergence = error;
        return false;
    }
    std::map<QString, qsizetype> filePos;
    std::map<QString, qsizetype> tablePos;
    std::map<QString, QStringList> fileLines;
    for (const SavedBatch &batch : saved) {
        const QString group = batch.currentGroupName;
        const QString place = QStringLiteral("%1 第%2行（第%3批）：").arg(recordName).arg(batch.line).arg(batch.batch);
        if (!fileLines.count(group)) {
            const TextFile::ReadResult lines = DrawDataFiles::readLines(store.winnersFile(group));
            fileLines[group] = lines.lines;
            filePos[group] = 0;
            tablePos[group] = 0;
        }
        const QString winnersName = QFileInfo(store.winnersFile(group)).fileName();
        const qsizetype at = findRun(fileLines[group], batch.rows, filePos[group]);
        if (at < 0 || (exact && at != filePos[group])) {
            *divergence = place + QStringLiteral("已保存的中签行不在“%1”中（或顺序、内容被改动）").arg(winnersName);
            return false;
        }
        filePos[group] = at + batch.rows.size();
        QList<ResultRow> groupRows;
        for (const ResultRow &row : table) {
            if (row.category == group)
                groupRows.append(row);
        }
        const qsizetype tableAt = findRun(groupRows, batch.table, tablePos[group]);
        if (tableAt < 0 || (exact && tableAt != tablePos[group])) {
            *divergence = place + QStringLiteral("已保存的中签行不在数据库“中签结果表”中（或顺序、内容被改动）");
            return false;
        }
        tablePos[group] = tableAt + batch.table.size();
    }
    if (exact) {
        for (const auto &[group, lines] : fileLines) {
            if (filePos[group] != lines.size()) {
                *divergence = QStringLiteral("“%1”第%2行：摇号记录中没有这一行的保存记录")
                                  .arg(QFileInfo(store.winnersFile(group)).fileName())
                                  .arg(filePos[group] + 1);
                return false;
            }
        }
        std::map<QString, qsizetype> counts;
        for (const ResultRow &row : table)
            ++counts[row.category];
        for (const auto &[group, count] : counts) {
            if (count != (tablePos.count(group) ? tablePos[group] : 0)) {
                *divergence = QStringLiteral("数据库“中签结果表”中类别“%1”有%2行，摇号记录中保存的只有%3行")
                                  .arg(group)
                                  .arg(count)
                                  .arg(tablePos.count(group) ? tablePos[group] : 0);
                return false;
            }
        }
    }
    return true;
}

RecordVerifier::Result finish(RecordVerifier::Result result, const QString &divergence)
{
    if (divergence.isEmpty()) {
        result.ok = true;
        result.report.append(QStringLiteral("验证通过"));
    } else {
        result.ok = false;
        result.report.append(QStringLiteral("验证未通过：") + divergence);
    }
    return result;
}

} // namespace

QString RecordVerifier::appFolderOf(const QString &recordPath)
{
    QDir folder = QFileInfo(recordPath).absoluteDir();
    if (folder.dirName() != QStringLiteral("摇号记录") || !folder.cdUp() ||
        folder.dirName() != QStringLiteral("数据库") || !folder.cdUp())
        return QString();
    return folder.absolutePath();
}

QStringList RecordVerifier::recordFiles(const AppFolder &app)
{
    const QDir folder(DrawRecord::folder(app));
    QList<QPair<QString, QString>> records;
    for (const QString &name : folder.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name)) {
        if (name == ImportRecord::fileName())
            continue;
        const QString path = folder.filePath(name);
        const DrawRecord::Reading reading = DrawRecord::read(path);
        const QString openedAt =
            reading.lines.isEmpty() ? QString() : reading.lines.first().value(QLatin1String("time")).toString();
        records.append({openedAt, path});
    }
    std::stable_sort(records.begin(), records.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList paths;
    for (const auto &record : records)
        paths.append(record.second);
    return paths;
}

RecordVerifier::Result RecordVerifier::verifyRecord(const QString &recordPath, const QStringList &sheetHashes)
{
    Result result;
    const QString appRoot = appFolderOf(recordPath);
    RecordReplay replay =
        Replayer(recordPath, appRoot.isEmpty() ? QFileInfo(recordPath).absolutePath() : appRoot).run();
    result.report = replay.report;
    if (!replay.ok)
        return finish(result, replay.divergence);
    const QStringList lineHashes = DrawRecord::read(recordPath).lineHashes;
    for (const QString &given : sheetHashes) {
        // The short form is the first 16 hex digits, in groups.
        const QString hash = given.toLower().remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
        const auto found = std::find_if(lineHashes.begin(), lineHashes.end(), [&](const QString &line) {
            return hash.size() >= 16 && line.startsWith(hash);
        });
        if (found == lineHashes.end())
            return finish(
                result,
                QStringLiteral("打印单上的哈希值 %1 不是记录中任何一行的哈希值（记录在打印后被改写）").arg(given));
        result.report.append(QStringLiteral("打印单上的哈希值 %1 对应记录第%2行，此前各行与打印时一致")
                                 .arg(given)
                                 .arg(found - lineHashes.begin() + 1));
    }
    QString divergence;
    if (appRoot.isEmpty())
        result.report.append(QStringLiteral("记录不在程序文件夹的“数据库/摇号记录”中：中签名单和数据库未核对"));
    else
        checkStores(appRoot, replay.saved, false, &divergence, QFileInfo(recordPath).fileName());
    return finish(result, divergence);
}

RecordVerifier::Result RecordVerifier::verifyFolder(const AppFolder &app)
{
    Result result;
    const QStringList records = recordFiles(app);
    result.report.append(
        QStringLiteral("程序文件夹：%1，摇号记录%2份").arg(QDir::toNativeSeparators(app.root())).arg(records.size()));
    QList<SavedBatch> saved;
    // The list files as the last save of each group left them.
    std::map<QString, QString> lastFingerprint;
    for (const QString &path : records) {
        RecordReplay replay = Replayer(path, app.root()).run();
        result.report.append(replay.report);
        if (!replay.ok)
            return finish(result, replay.divergence);
        for (const SavedBatch &batch : replay.saved) {
            for (const QJsonValue &value : batch.files)
                lastFingerprint[value.toObject().value(QLatin1String("file")).toString()] =
                    value.toObject().value(QLatin1String("fingerprint")).toString();
        }
        saved.append(replay.saved);
    }
    QString divergence;
    if (!checkStores(app.root(), saved, true, &divergence, QStringLiteral("摇号记录")))
        return finish(result, divergence);
    for (const auto &[file, fingerprint] : lastFingerprint) {
        QString error;
        const QString now = ListFingerprint::ofFile(app.path(file), &error);
        if (now != fingerprint) {
            return finish(result, QStringLiteral("“%1”现在的指纹 %2 与最后一次保存记录的 %3 不符（文件在保存后被改动）")
                                      .arg(file, now.isEmpty() ? QStringLiteral("（无法读取）") : now, fingerprint));
        }
    }
    return finish(result, divergence);
}
