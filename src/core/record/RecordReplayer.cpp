#include "RecordReplayer.h"

#include "DrawDataFiles.h"
#include "DrawEvents.h"
#include "DrawRecord.h"
#include "FolderChain.h"
#include "ListFingerprint.h"
#include "NotaryNumbers.h"
#include "PickStream.h"
#include "ResultStore.h"
#include "TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <map>

namespace {

QString str(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

qint64 num(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toInteger(-1);
}

} // namespace

RecordReplayer::RecordReplayer(const QString &path, const QString &appRoot, RandomSource *rolling,
                               const QString &drawTitle)
    : m_path(path), m_appRoot(appRoot), m_rolling(rolling), m_drawTitle(drawTitle)
{}

RecordReplayer::~RecordReplayer() = default;

RecordReplayer::Result RecordReplayer::run()
{
    return replay(true, QByteArray());
}

RecordReplayer::Result RecordReplayer::resume(const QByteArray &secret)
{
    return replay(false, secret);
}

RecordReplayer::Result RecordReplayer::replay(bool closed, const QByteArray &givenSecret)
{
    m_result.recordName = QFileInfo(m_path).fileName();
    m_result.report.append(QStringLiteral("摇号记录：%1").arg(QDir::toNativeSeparators(m_path)));
    const DrawRecord::Reading reading = DrawRecord::read(m_path);
    if (!reading.ok())
        return fail(reading.problemLine, 0, reading.problem);
    m_result.report.append(QStringLiteral("记录共%1行，链接完整；最后一行的哈希值：%2")
                               .arg(reading.lines.size())
                               .arg(reading.lineHashes.value(reading.lineHashes.size() - 1)));
    if (reading.lines.isEmpty() || str(reading.lines.first(), "event") != DrawEvents::Opened)
        return fail(1, 0, QStringLiteral("记录的第一行不是摇号界面打开的记录"));
    const QJsonObject &last = reading.lines.last();
    const bool isClosed = str(last, "event") == DrawEvents::Closed;
    if (closed && !isClosed)
        return fail(reading.lines.size(), 0,
                    QStringLiteral("记录没有以“摇号界面关闭”结束（界面未正常关闭，或记录末尾被删除），"
                                   "会话秘密值没有公开，无法复算"));
    if (!closed && isClosed)
        return fail(reading.lines.size(), 0, QStringLiteral("记录已经结束，不能再继续"));
    const QByteArray secret = closed ? QByteArray::fromHex(str(last, "secret").toLatin1()) : givenSecret;
    m_lines = reading.lines;
    if (!setUp(reading.lines.first(), secret, closed ? reading.lines.size() : 1))
        return m_result;
    for (qsizetype i = 1; i < reading.lines.size(); ++i) {
        if (!step(reading.lines.at(i), i + 1, i == reading.lines.size() - 1))
            return m_result;
    }
    if (!m_missingCopy.isEmpty())
        m_result.report.append(m_missingCopy + QStringLiteral("（摇号界面打开后没有开始摇号，无需名单）"));
    if (m_session->drawState() == DrawSession::Rolling || m_unrevealed)
        m_result.report.append(QStringLiteral("第%1批已开始但没有揭晓").arg(m_batch));
    QString summary = QStringLiteral("共摇%1批；已保存：%2；作废：%3")
                          .arg(m_batch)
                          .arg(m_savedList.isEmpty() ? QStringLiteral("无") : m_savedList.join(u'、'))
                          .arg(m_discarded.isEmpty() ? QStringLiteral("无") : m_discarded.join(u'、'));
    if (!m_givenUp.isEmpty())
        summary += QStringLiteral("；放弃：") + m_givenUp.join(u'、');
    m_result.report.append(summary);
    m_result.ok = true;
    return m_result;
}

RecordReplayer::Result RecordReplayer::fail(qint64 line, qint64 batch, const QString &what)
{
    QString place = QStringLiteral("%1 第%2行").arg(QFileInfo(m_path).fileName()).arg(line);
    if (batch > 0)
        place += QStringLiteral("（第%1批）").arg(batch);
    m_result.ok = false;
    m_result.divergence = place + QStringLiteral("：") + what;
    return m_result;
}

bool RecordReplayer::setUp(const QJsonObject &opened, const QByteArray &secret, qint64 secretLine)
{
    m_result.openedAt = str(opened, "time");
    if (opened.contains(QLatin1String("programHash")))
        m_result.report.append(QStringLiteral("制作本记录的程序：版本 %1，SHA-256 %2（请与发布的 SHA256SUMS 核对）")
                                   .arg(str(opened, "version"), str(opened, "programHash")));
    m_result.commitment = str(opened, "commitment");
    m_format = FolderChain::formatOf(opened);
    if (m_format > FolderChain::Format) {
        fail(1, 0, QStringLiteral("记录格式%1比本程序新，请用新版的验证程序").arg(m_format));
        return false;
    }
    if (m_format >= 2) {
        m_result.opening = num(opened, "opening");
        m_result.report.append(
            QStringLiteral("本文件夹第%1次打开摇号界面（%2）").arg(m_result.opening).arg(str(opened, "time")));
    }
    m_result.openedLists = opened.value(QLatin1String("lists")).toArray();
    const QString commitment = str(opened, "commitment");
    if (secret.size() != PickStream::SecretSize || PickStream::commitment(secret) != commitment) {
        fail(secretLine, 0, QStringLiteral("会话秘密值与打开时显示的承诺值（%1）不符").arg(commitment));
        return false;
    }
    m_result.report.append(
        QStringLiteral("组别：%1；承诺值：%2，与公开的秘密值相符").arg(str(opened, "currentGroupName"), commitment));
    const QString folder = QFileInfo(m_path).absolutePath();
    EncodedLines applicants;
    EncodedLines houses;
    for (const QJsonValue &value : opened.value(QLatin1String("lists")).toArray()) {
        const QJsonObject list = value.toObject();
        const QString fingerprint = str(list, "fingerprint");
        const QString copy = DrawRecord::listCopyPathIn(folder, fingerprint);
        if (!QFileInfo::exists(copy)) {
            // The copy is written after the opening line: a screen stopped before it was on the
            // disk drew no batch, and a record without a batch needs no list. A batch fails below.
            m_missingCopy =
                QStringLiteral("名单“%1”的副本 %2 缺失").arg(str(list, "file"), fingerprint + QStringLiteral(".txt"));
            continue;
        }
        QString error;
        if (ListFingerprint::ofFile(copy, &error) != fingerprint) {
            fail(1, 0,
                 QStringLiteral("名单“%1”的副本 %2 缺失或已被改动")
                     .arg(str(list, "file"), fingerprint + QStringLiteral(".txt")));
            return false;
        }
        const DrawDataFiles::ListRead lines = DrawDataFiles::readList(copy);
        if (!lines.ok() || lines.lines.size() != num(list, "lines")) {
            fail(1, 0, QStringLiteral("名单“%1”的行数与记录不符").arg(str(list, "file")));
            return false;
        }
        (str(list, "role") == QStringLiteral("houses") ? houses : applicants) = lines.lines;
        m_result.report.append(
            QStringLiteral("名单：%1，%2行，指纹 %3").arg(str(list, "file")).arg(lines.lines.size()).arg(fingerprint));
    }
    const DrawSession::Form form = str(opened, "form") == QStringLiteral("houses")
                                       ? DrawSession::Form::ApplicantsAndHouses
                                       : DrawSession::Form::Applicants;
    // Since format 2 one stream serves the whole opening; before, batch k had stream k.
    m_source = std::make_unique<SessionPickSource>(secret, QString(),
                                                   m_format >= 2 ? SessionPickSource::Streams::OnePerOpening
                                                                 : SessionPickSource::Streams::PerBatch);
    m_session = std::make_unique<DrawSession>(*m_source, form, m_rolling);
    m_session->setUp(m_drawTitle, str(opened, "group"), opened.value(QLatin1String("alternate")).toBool(), applicants,
                     houses);
    if (m_session->currentGroupName() != str(opened, "currentGroupName")) {
        fail(1, 0, QStringLiteral("组别与是否候补的记录不一致"));
        return false;
    }
    return true;
}

bool RecordReplayer::step(const QJsonObject &line, qint64 number, bool isLast)
{
    const QString event = str(line, "event");
    const qint64 batch = num(line, "batch");
    if (!m_givenUp.isEmpty() && event != DrawEvents::Closed)
        return fail(number, batch, QStringLiteral("放弃一批之后只能关闭摇号界面，不能再有“%1”").arg(event)).ok;
    if (event == DrawEvents::Closed) {
        if (!isLast)
            return fail(number, 0, QStringLiteral("“关闭”之后还有记录行")).ok;
        return true;
    }
    if (event == DrawEvents::NotaryNumbers)
        return notary(line, number);
    if (event == DrawEvents::Resumed)
        return resumedBatch(line, number);
    if (event == DrawEvents::ParametersApplied || event == DrawEvents::SheetPrinted)
        return true;
    if (event == DrawEvents::CommitmentShown || event == DrawEvents::NoticePrinted) {
        if (m_notaryRecorded || m_batch > 0)
            return fail(number, m_batch, QStringLiteral("承诺值在公证随机数录入之后才公示")).ok;
        m_commitmentShown = true;
        return true;
    }
    if (event == DrawEvents::BatchStarted)
        return started(line, number, batch);
    if (batch != m_batch || m_batch == 0)
        return fail(number, batch, QStringLiteral("批次编号与前面开始的批次（第%1批）不符").arg(m_batch)).ok;
    if (event == DrawEvents::BatchRevealed)
        return revealed(line, number);
    if (event == DrawEvents::BatchSaving) {
        if (m_unrevealed || !m_batchOpen)
            return fail(number, m_batch, QStringLiteral("本批不在可保存的状态")).ok;
        m_saveIds.append(str(line, "saveId"));
        return true;
    }
    if (event == DrawEvents::BatchSaved)
        return savedBatch(line, number);
    if (event == DrawEvents::BatchDiscarded)
        return discardedBatch(line, number);
    if (event == DrawEvents::BatchGivenUp)
        return givenUpBatch(line, number);
    return fail(number, batch, QStringLiteral("未知的记录类型“%1”").arg(event)).ok;
}

bool RecordReplayer::notary(const QJsonObject &line, qint64 number)
{
    if (m_batch > 0)
        return fail(number, m_batch, QStringLiteral("摇号开始后公证随机数被改动")).ok;
    const QString numbers = str(line, "numbers");
    if (m_format >= 2) {
        // One spelling, entered once: nothing invisible or retyped can have chosen among draws.
        if (m_notaryRecorded)
            return fail(number, 0, QStringLiteral("公证随机数录入了不止一次")).ok;
        if (!m_commitmentShown)
            return fail(number, 0, QStringLiteral("公证随机数在承诺值公示之前录入")).ok;
        if (!numbers.isEmpty() && !NotaryNumbers::isCanonical(numbers))
            return fail(number, 0,
                        QStringLiteral("公证随机数“%1”不是规范写法（数字分组，组间一个空格，首尾无空格）").arg(numbers))
                .ok;
    }
    m_source->setNotaryNumbers(numbers);
    m_notaryRecorded = true;
    if (numbers.isEmpty()) {
        m_result.report.append(QStringLiteral("公证随机数：无。") + NotaryNumbers::withoutStatement());
    } else {
        m_result.report.append(QStringLiteral("公证随机数：“%1”").arg(numbers));
        if (NotaryNumbers::digitCount(NotaryNumbers::read(numbers).canonical) < NotaryNumbers::MinimumDigits)
            m_result.report.append(QStringLiteral("注意：公证随机数不足%1位数字").arg(NotaryNumbers::MinimumDigits));
    }
    return true;
}

bool RecordReplayer::resumedBatch(const QJsonObject &line, qint64 number)
{
    // A screen reopened after a crash took over the open batch: it names what it restored.
    const QString state = str(line, "state");
    const qint64 from = num(line, "fromLine");
    const QJsonObject named = from >= 1 && from < number ? m_lines.at(from - 1) : QJsonObject();
    const QString expected = m_unrevealed ? DrawEvents::BatchStarted : DrawEvents::BatchRevealed;
    if (!m_batchOpen || num(line, "batch") != m_batch ||
        state != (m_unrevealed ? QStringLiteral("started") : QStringLiteral("revealed")) ||
        str(named, "event") != expected || num(named, "batch") != m_batch)
        return fail(number, m_batch, QStringLiteral("恢复记录与记录中未完成的批次不符")).ok;
    m_result.report.append(
        QStringLiteral("第%1行：界面意外关闭后重新打开，按第%2行恢复第%3批").arg(number).arg(from).arg(m_batch));
    return true;
}

bool RecordReplayer::started(const QJsonObject &line, qint64 number, qint64 batch)
{
    if (m_format >= 2 && !m_notaryRecorded)
        return fail(number, batch, QStringLiteral("摇号开始前没有录入公证随机数（也没有确认不用）")).ok;
    if (!m_missingCopy.isEmpty())
        return fail(number, batch, m_missingCopy).ok;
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
    if (num(line, "applicantsLeft") != m_session->poolSize() || num(line, "housesLeft") != m_session->housePoolSize())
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
    m_batchOpen = true;
    m_saveIds.clear();
    return true;
}

bool RecordReplayer::revealed(const QJsonObject &line, qint64 number)
{
    if (!m_unrevealed)
        return fail(number, m_batch, QStringLiteral("本批已经揭晓过")).ok;
    const BatchRecord expected = m_session->batchRecord(DrawSession::Pools::Left);
    const QJsonArray winners = line.value(QLatin1String("winners")).toArray();
    if (winners.size() != expected.winners.size())
        return fail(number, m_batch,
                    QStringLiteral("记录的中签人数%1与复算的%2不符").arg(winners.size()).arg(expected.winners.size()))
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

bool RecordReplayer::checkListFiles(const QJsonObject &line, qint64 number)
{
    const BatchRecord batch = m_session->batchRecord();
    const DrawDataFiles files{AppFolder(m_appRoot)};
    std::map<QString, QString> expected;
    expected[QDir(m_appRoot).relativeFilePath(files.applicantListPath(batch.baseGroupName()))] =
        ListFingerprint::ofBytes(batch.pool.listBytes({true, true}));
    if (batch.rewriteHouseList)
        expected[QDir(m_appRoot).relativeFilePath(files.houseListPath(batch.baseGroupName()))] =
            ListFingerprint::ofBytes(batch.housePool.listBytes({true, true}));
    const QJsonArray written = line.value(QLatin1String("files")).toArray();
    for (const auto &[file, fingerprint] : expected) {
        bool found = false;
        for (const QJsonValue &value : written) {
            if (str(value.toObject(), "file") == file) {
                found = true;
                if (str(value.toObject(), "fingerprint") != fingerprint)
                    return fail(number, m_batch, QStringLiteral("写入后“%1”的指纹与按剩余名单复算的不符").arg(file)).ok;
            }
        }
        if (!found)
            return fail(number, m_batch, QStringLiteral("记录中缺少写入的文件“%1”").arg(file)).ok;
    }
    return true;
}

RecordReplayer::StoredBatch RecordReplayer::storedBatch(const QJsonObject &line, qint64 number) const
{
    StoredBatch stored;
    stored.record = QFileInfo(m_path).fileName();
    stored.line = number;
    stored.batch = m_batch;
    stored.time = str(line, "time");
    stored.currentGroupName = m_session->currentGroupName();
    stored.files = line.value(QLatin1String("files")).toArray();
    return stored;
}

bool RecordReplayer::savedBatch(const QJsonObject &line, qint64 number)
{
    if (m_unrevealed || !m_batchOpen)
        return fail(number, m_batch, QStringLiteral("本批没有揭晓就保存了")).ok;
    if (!m_saveIds.contains(str(line, "saveId")))
        return fail(number, m_batch, QStringLiteral("保存编号“%1”之前没有“开始保存”的记录").arg(str(line, "saveId")))
            .ok;
    if (!checkListFiles(line, number))
        return false;
    const BatchRecord batch = m_session->batchRecord();
    m_session->markSaved();
    StoredBatch saved = storedBatch(line, number);
    for (const QString &row : m_session->resultText().split(QStringLiteral("\r\n")))
        saved.rows.append(TextFile::trimSpaces(row));
    saved.table = ResultStore::resultRows(batch, false);
    m_result.stored.append(saved);
    m_savedList.append(QString::number(m_batch));
    m_batchOpen = false;
    return true;
}

bool RecordReplayer::givenUpBatch(const QJsonObject &line, qint64 number)
{
    if (!m_batchOpen)
        return fail(number, m_batch, QStringLiteral("本批没有开始就被放弃")).ok;
    // A batch given up stored nothing; nothing of this opening may follow but its closing (step).
    m_givenUp.append(QString::number(m_batch));
    m_result.report.append(QStringLiteral("第%1批已放弃，没有保存：%2").arg(m_batch).arg(str(line, "reason")));
    m_unrevealed = false;
    m_batchOpen = false;
    return true;
}

bool RecordReplayer::discardedBatch(const QJsonObject &line, qint64 number)
{
    if (m_unrevealed || !m_batchOpen)
        return fail(number, m_batch, QStringLiteral("本批没有揭晓就作废了")).ok;
    if (!checkListFiles(line, number))
        return false;
    // The discard file's lines carry the moment of the discard, which the line names.
    const QDateTime when = QDateTime::fromString(str(line, "discardedAt"), DrawEvents::DiscardTimeFormat);
    if (!when.isValid())
        return fail(number, m_batch, QStringLiteral("作废记录缺少作废时间")).ok;
    StoredBatch discarded = storedBatch(line, number);
    discarded.discarded = true;
    // As the discard wrote them: no line for an empty batch.
    for (const QString &row : TextFile::splitLines(m_session->resultText()))
        discarded.rows.append(TextFile::trimSpaces(ResultStore::discardLine(row, when)));
    m_session->markDiscarded();
    m_result.stored.append(discarded);
    m_discarded.append(QString::number(m_batch));
    m_batchOpen = false;
    return true;
}
