#include "RecordedDraw.h"

#include "DrawDataFiles.h"
#include "DrawEvents.h"
#include "FolderChain.h"
#include "Globals.h"
#include "ImportRecord.h"
#include "ListCopyQueue.h"
#include "ListFingerprint.h"
#include "ProgramIdentity.h"
#include "NotaryNumbers.h"
#include "RecordReplayer.h"
#include "SaveIntent.h"
#include "SourceText.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <utility>

namespace {

QString relativePath(const AppFolder &app, const QString &path)
{
    return QDir(app.root()).relativeFilePath(path);
}

QJsonObject fileEntry(const AppFolder &app, const QString &path, const ResultStore::Written &written)
{
    QString error;
    const auto known = written.constFind(path);
    return {{QStringLiteral("file"), relativePath(app, path)},
            {QStringLiteral("fingerprint"),
             known != written.cend() ? QString::fromLatin1(known->toHex()) : ListFingerprint::ofFile(path, &error)}};
}

} // namespace

RecordedDraw::RecordedDraw(AppFolder app, DrawSession::Form form, RandomSource *rolling)
    : m_app(app),
      m_ownRolling(rolling ? nullptr : std::make_unique<SystemRandomSource>()),
      m_rolling(rolling ? rolling : m_ownRolling.get()),
      m_source(std::make_unique<SessionPickSource>(PickStream::newSecret(), QString(),
                                                   SessionPickSource::Streams::OnePerOpening)),
      m_session(std::make_unique<DrawSession>(*m_source, form, m_rolling)),
      m_store(app)
{}

QString RecordedDraw::commitment() const
{
    return PickStream::commitment(m_source->secret());
}

DrawSession::Outcome RecordedDraw::brokenOutcome() const
{
    return {false, QStringLiteral("摇号记录已无法写入，本次摇号不能继续，请退出后重新打开摇号界面。")};
}

DrawSession::Outcome RecordedDraw::finish(const Step &step)
{
    if (!step.write)
        return step.refused;
    const DrawSession::Outcome written = step.write();
    if (written.ok && step.written)
        step.written();
    return written;
}

RecordedDraw::Step RecordedDraw::lineStep(const QString &event, const QJsonObject &fields,
                                          std::function<void()> written)
{
    return {{}, [this, event, fields] { return write(event, fields); }, std::move(written)};
}

DrawSession::Outcome RecordedDraw::write(const QString &event, const QJsonObject &fields)
{
    if (m_broken)
        return brokenOutcome();
    QString error;
    if (!m_record.append(event, fields, &error)) {
        m_broken = true;
        return {false, error + QStringLiteral("\n摇号记录无法写入，本次摇号不能继续。")};
    }
    return {};
}

RecordedDraw::ListCopy RecordedDraw::listCopy(const QString &path, const EncodedLines &loaded, bool heldAsFileBytes,
                                              const std::shared_future<QString> &hashedAsRead)
{
    ListCopy copy;
    // A GB18030 list is held as the very bytes of its file as read: they are the copy, and
    // the copy is what the pools hold even if the file changed since.
    copy.bytes = loaded.buffer();
    if (heldAsFileBytes) {
        copy.bytesOwner = loaded.bufferOwner();
    } else {
        QString error;
        if (!SourceText::readFile(path, &copy.bytes, &error)) {
            copy.outcome = {false, error};
            return copy;
        }
        // The copy must be what the pools hold: a list changed while the screen opened is refused.
        if (DrawDataFiles::listFromBytes(copy.bytes, path).lines != loaded) {
            copy.outcome = {
                false,
                QStringLiteral("文件“%1”在读取时被改动，请重新打开摇号界面。").arg(QDir::toNativeSeparators(path))};
            return copy;
        }
    }
    copy.fingerprint =
        heldAsFileBytes && hashedAsRead.valid() ? hashedAsRead.get() : ListFingerprint::ofBytes(copy.bytes);
    return copy;
}

DrawSession::Outcome RecordedDraw::open(Globals &settings)
{
    const DrawSession::Outcome loaded = m_session->load(m_app, settings);
    if (!loaded.ok)
        return loaded;
    m_drawTitle = settings.DrawTitle;
    const QString unfinished = unfinishedRecord(m_app, m_session->currentGroupName());
    if (!unfinished.isEmpty()) {
        const DrawSession::Outcome takenOver = takeOver(unfinished, QString());
        if (m_resumed || !takenOver.ok)
            return takenOver;
        if (!takenOver.message.isEmpty())
            m_takeOverNote = takenOver.message;
    }
    const DrawSession::Outcome recorded = beginRecord();
    if (!recorded.ok)
        return recorded;
    QStringList notes{loaded.message, m_takeOverNote};
    notes.removeAll(QString());
    return {true, notes.join(u'\n')};
}

QString RecordedDraw::unfinishedRecord(const AppFolder &app, const QString &currentGroupName)
{
    QString found;
    for (const QString &path : FolderChain::recordFiles(app)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        const QJsonObject first = QJsonDocument::fromJson(lines.first()).object();
        const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
        if (first.value(QStringLiteral("event")).toString() == DrawEvents::Opened &&
            first.value(QStringLiteral("currentGroupName")).toString() == currentGroupName &&
            last.value(QStringLiteral("event")).toString() != DrawEvents::Closed)
            found = path; // the latest one, as the files come oldest first
    }
    return found;
}

DrawSession::Outcome RecordedDraw::takeOver(const QString &path, const QString &giveUpReason)
{
    const QString name = QFileInfo(path).fileName();
    QString error;
    // A line torn by the crash was never reported as written: it goes before the replay.
    DrawRecord record = DrawRecord::openForAppend(path, &error);
    const QByteArray secret = DrawRecord::readSecret(path);
    if (!record.isValid() || secret.isEmpty())
        return {true, QStringLiteral("摇号记录“%1”没有正常结束，且无法读取其秘密值，本次另建记录。").arg(name)};
    RecordReplayer replayer(path, m_app.root(), m_rolling, m_drawTitle);
    const RecordReplayer::Result replayed = replayer.resume(secret);
    if (!replayed.ok)
        return {
            true,
            QStringLiteral("摇号记录“%1”没有正常结束，且无法复原：%2。本次另建记录。").arg(name, replayed.divergence)};

    m_record = record;
    m_batches = quint64(replayer.batches());
    m_notaryRecorded = replayer.notaryNumbersRecorded();
    // The session the screen loaded stays aside, for when nothing is left to restore.
    std::unique_ptr<SessionPickSource> loadedSource = std::exchange(m_source, replayer.takeSource());
    std::unique_ptr<DrawSession> loadedSession = std::exchange(m_session, replayer.takeSession());
    const DrawRecord::Reading reading = DrawRecord::read(path);
    const QJsonObject opened = reading.lines.first();
    m_opening = opened.value(QStringLiteral("opening")).toInteger(0);
    m_openedAt = opened.value(QStringLiteral("time")).toString();
    const QJsonArray lists = opened.value(QStringLiteral("lists")).toArray();
    for (const QJsonValue &list : lists) {
        const QString fingerprint = list.toObject().value(QStringLiteral("fingerprint")).toString();
        (list.toObject().value(QStringLiteral("role")).toString() == QStringLiteral("houses")
             ? m_houseFingerprint
             : m_applicantFingerprint) = fingerprint;
    }

    if (replayer.lastBatchOpen()) {
        bool settled = false;
        const DrawSession::Outcome settledOutcome = settleOpenBatch(replayer.openBatchSaveIds(), &settled);
        if (!settledOutcome.ok)
            return settledOutcome;
        if (!settled) {
            // A batch is saved into the lists it was drawn from, never into lists imported,
            // cleared or edited since: it is given up, on the record, and its winners stay listed.
            const ListsSince since = giveUpReason.isEmpty() ? listsSince(replayed) : ListsSince{};
            if (giveUpReason.isEmpty() && since.files.isEmpty()) {
                // On the record before the batch is shown again: what is restored, from which line.
                const bool rolling = m_session->drawState() == DrawSession::Rolling;
                qint64 fromLine = 0;
                for (qsizetype i = reading.lines.size() - 1; i >= 0 && fromLine == 0; --i) {
                    const QJsonObject &line = reading.lines.at(i);
                    const QString event = line.value(QStringLiteral("event")).toString();
                    if (line.value(QStringLiteral("batch")).toInteger() == qint64(m_batches) &&
                        event == (rolling ? DrawEvents::BatchStarted : DrawEvents::BatchRevealed))
                        fromLine = i + 1;
                }
                const DrawSession::Outcome noted =
                    write(DrawEvents::Resumed,
                          {{QStringLiteral("batch"), qint64(m_batches)},
                           {QStringLiteral("state"), rolling ? QStringLiteral("started") : QStringLiteral("revealed")},
                           {QStringLiteral("fromLine"), fromLine}});
                if (!noted.ok)
                    return noted;
                // The same winners again, for saving: never a new draw of the batch.
                if (rolling) {
                    const DrawSession::Outcome revealed = revealDraw();
                    if (!revealed.ok)
                        return revealed;
                }
                m_resumed = true;
                return {true, QStringLiteral("上次摇号界面意外关闭，第%1批摇号结果还没有保存。现按摇号记录恢复该批结果"
                                             "（与当时摇出的完全相同），请保存。")
                                  .arg(m_batches)};
            }
            const QString reason =
                giveUpReason.isEmpty() ? since.what + QStringLiteral("，名单已与该批摇出时不同") : giveUpReason;
            const DrawSession::Outcome givenUp =
                write(DrawEvents::BatchGivenUp, {{QStringLiteral("batch"), qint64(m_batches)},
                                                 {QStringLiteral("reason"), reason},
                                                 {QStringLiteral("files"), since.files}});
            if (!givenUp.ok)
                return givenUp;
            if (giveUpReason.isEmpty())
                m_takeOverNote =
                    QStringLiteral("上次摇号界面意外关闭时，第%1批摇号结果还没有保存；%2。该批结果不能再"
                                   "保存，已在摇号记录中记为放弃，该批中签者仍在名单中。本次按现在的名单摇号。")
                        .arg(m_batches)
                        .arg(reason);
        }
    }
    // Nothing left open: the old record is ended with its secret, and this opening gets its own.
    const DrawSession::Outcome closed = close();
    m_closed = false;
    m_batches = 0;
    m_notaryRecorded = false;
    m_commitmentShown = false;
    m_opening = 0;
    m_openedAt.clear();
    m_source = std::move(loadedSource);
    m_session = std::move(loadedSession);
    m_applicantFingerprint.clear();
    m_houseFingerprint.clear();
    if (!closed.ok)
        return closed;
    return {true, QString()};
}

RecordedDraw::ListsSince RecordedDraw::listsSince(const RecordReplayer::Result &replayed) const
{
    // What each list file held when the batch was drawn: as the opening found it, or as the
    // last save or discard of this opening left it.
    std::map<QString, QString> expected;
    for (const QJsonValue &list : replayed.openedLists)
        expected[list.toObject().value(QStringLiteral("file")).toString()] =
            list.toObject().value(QStringLiteral("fingerprint")).toString();
    for (const RecordReplayer::StoredBatch &batch : replayed.stored) {
        for (const QJsonValue &file : batch.files)
            expected[file.toObject().value(QStringLiteral("file")).toString()] =
                file.toObject().value(QStringLiteral("fingerprint")).toString();
    }
    ListsSince since;
    for (const auto &[file, fingerprint] : expected) {
        QString error;
        const QString path = QDir(m_app.root()).filePath(file);
        const QString found = QFileInfo::exists(path) ? ListFingerprint::ofFile(path, &error) : QString();
        if (found != fingerprint)
            since.files.append(QJsonObject{{QStringLiteral("file"), file},
                                           {QStringLiteral("expected"), fingerprint},
                                           {QStringLiteral("found"), found}});
    }
    if (since.files.isEmpty())
        return since;
    // The import record places its lines among the draw records' lines: those written once this
    // record had all the lines it has now came after the crash.
    const QString name = QFileInfo(m_record.path()).fileName();
    bool imported = false;
    bool cleared = false;
    for (const QJsonObject &line : DrawRecord::read(ImportRecord::path(m_app)).lines) {
        const QJsonValue lines = line.value(QStringLiteral("records")).toObject().value(name);
        if (lines.isUndefined() || lines.toInteger() < m_record.lineCount())
            continue;
        const QString event = line.value(QStringLiteral("event")).toString();
        if (event == ImportRecord::Cleared)
            cleared = true;
        else if (event == ImportRecord::ListStored &&
                 line.value(QStringLiteral("group")).toString() == m_session->groupName())
            imported = true;
    }
    if (cleared && imported)
        since.what = QStringLiteral("此后数据库被清空并导入了新的名单");
    else if (cleared)
        since.what = QStringLiteral("此后数据库被清空");
    else if (imported)
        since.what = QStringLiteral("此后导入了新的名单");
    else
        since.what = QStringLiteral("此后名单文件在程序之外被改动");
    return since;
}

QList<RecordedDraw::UnsettledDraw> RecordedDraw::unsettledDraws(const AppFolder &app, const QString &groupName)
{
    QList<UnsettledDraw> found;
    for (const QString &path : FolderChain::recordFiles(app)) {
        // Only a record without its closing line can hold an open batch: the others are passed over
        // on their last line, without parsing their (long) batch lines.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll().trimmed();
        const QByteArray last = content.mid(content.lastIndexOf('\n') + 1);
        if (QJsonDocument::fromJson(last).object().value(QStringLiteral("event")).toString() == DrawEvents::Closed)
            continue;
        const DrawRecord::Reading reading = DrawRecord::read(path);
        if (reading.lines.isEmpty() ||
            reading.lines.first().value(QStringLiteral("event")).toString() != DrawEvents::Opened)
            continue;
        const QJsonObject &opened = reading.lines.first();
        if (!groupName.isEmpty() && opened.value(QStringLiteral("group")).toString() != groupName)
            continue;
        UnsettledDraw draw{path, opened.value(QStringLiteral("group")).toString(),
                           opened.value(QStringLiteral("currentGroupName")).toString(), 0, false};
        bool open = false;
        for (const QJsonObject &line : reading.lines) {
            const QString event = line.value(QStringLiteral("event")).toString();
            if (event == DrawEvents::BatchStarted) {
                open = true;
                draw.batch = line.value(QStringLiteral("batch")).toInteger();
                draw.revealed = false;
            } else if (event == DrawEvents::BatchRevealed) {
                draw.revealed = true;
            } else if (event == DrawEvents::BatchSaved || event == DrawEvents::BatchDiscarded ||
                       event == DrawEvents::BatchGivenUp || event == DrawEvents::Closed) {
                open = false;
            }
        }
        if (open)
            found.append(draw);
    }
    return found;
}

DrawSession::Outcome RecordedDraw::giveUp(const AppFolder &app, const QString &recordPath, const QString &reason)
{
    const DrawRecord::Reading reading = DrawRecord::read(recordPath);
    const bool houses = !reading.lines.isEmpty() &&
                        reading.lines.first().value(QStringLiteral("form")).toString() == QStringLiteral("houses");
    RecordedDraw draw(app, houses ? DrawSession::Form::ApplicantsAndHouses : DrawSession::Form::Applicants);
    const DrawSession::Outcome settled = draw.takeOver(recordPath, reason);
    if (!settled.ok)
        return settled;
    // A record that could not be replayed was not taken over, so it was not closed either.
    const DrawRecord::Reading after = DrawRecord::read(recordPath);
    if (after.lines.isEmpty() || after.lines.last().value(QStringLiteral("event")).toString() != DrawEvents::Closed)
        return {false, settled.message.isEmpty()
                           ? QStringLiteral("摇号记录“%1”无法结束。").arg(QFileInfo(recordPath).fileName())
                           : settled.message};
    return {};
}

DrawSession::Outcome RecordedDraw::settleOpenBatch(const QStringList &saveIds, bool *settled)
{
    *settled = false;
    if (!m_session->hasUnsavedBatch())
        return {};
    // A save is stored exactly when the database holds its mark: the id was recorded before the store ran.
    QString stored;
    for (const QString &id : saveIds) {
        if (QFileInfo::exists(QDir(SaveIntent::intentsFolder(m_app)).filePath(id)))
            return {false, QStringLiteral("上次的保存还没有处理完，请重新启动程序后再打开摇号界面。")};
        bool found = false;
        QString error;
        if (!m_store.database().hasSave(id, &found, &error))
            return {false, error};
        if (found)
            stored = id;
    }
    QDateTime when;
    if (!stored.isEmpty()) {
        m_session->markSaved();
        QJsonObject fields = storedFields(false);
        fields.insert(QStringLiteral("saveId"), stored);
        *settled = true;
        return write(DrawEvents::BatchSaved, fields);
    }
    if (discardOnDisk(&when)) {
        QJsonObject fields = storedFields(true);
        fields.insert(QStringLiteral("discardedAt"), when.toString(DrawEvents::DiscardTimeFormat));
        m_session->markDiscarded();
        *settled = true;
        return write(DrawEvents::BatchDiscarded, fields);
    }
    return {};
}

bool RecordedDraw::discardOnDisk(QDateTime *when) const
{
    const BatchRecord batch = m_session->batchRecord();
    QString error;
    // A discard rewrites the list from the pools and appends the batch's rows, stamped, to the discard file.
    if (ListFingerprint::ofFile(DrawDataFiles(m_app).applicantListPath(batch.baseGroupName()), &error) !=
        ListFingerprint::ofBytes(batch.pool.listBytes({true, true})))
        return false;
    const QStringList rows = TextFile::splitLines(batch.resultText);
    const QStringList lines = TextFile::readRecordLines(m_store.discardFile(batch.currentGroupName)).lines;
    if (rows.isEmpty()) {
        // Nothing was stamped: the moment of this opening stands for it.
        *when = QDateTime::currentDateTime();
        return true;
    }
    if (lines.size() < rows.size())
        return false;
    // The stamp of the last line: the date and time before the closing "  作废" (checked with the rows below).
    const QString &last = lines.last();
    const qsizetype stampSize = DrawEvents::DiscardTimeFormat.size();
    *when = QDateTime::fromString(last.mid(last.size() - 4 - stampSize, stampSize), DrawEvents::DiscardTimeFormat);
    if (!when->isValid())
        return false;
    const QStringList tail = lines.mid(lines.size() - rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (tail.at(i) != TextFile::trimSpaces(ResultStore::discardLine(rows.at(i), *when)))
            return false;
    }
    return true;
}

DrawSession::Outcome RecordedDraw::beginRecord()
{
    const DrawDataFiles files(m_app);
    const QString applicantPath = files.applicantListPath(m_session->groupName());
    const QString housePath = files.houseListPath(m_session->groupName());
    // Nothing is taken from the pools at an opening: they are their settled lists, read without a copy.
    Q_ASSERT(m_session->poolSize() == m_session->rollingPool().size());
    const EncodedLines &applicants = m_session->rollingPool();
    const EncodedLines noHouses;
    const EncodedLines &houses = m_session->hasHousePool() ? m_session->rollingHousePool() : noHouses;
    // A list opened as empty because its file is missing has nothing to copy.
    const auto hasFile = [](const QString &path, const EncodedLines &loaded) {
        return DrawDataFiles::exists(path) || !loaded.isEmpty();
    };
    const bool asRead = m_session->listsHeldAsFileBytes();
    m_listCopies.clear();
    // The two lists are hashed side by side; the copies are then queued to be written one after
    // the other (two lists of the same bytes share one copy).
    std::future<ListCopy> houseCopy;
    if (m_session->hasHousePool() && hasFile(housePath, houses))
        houseCopy = std::async(std::launch::async | std::launch::deferred,
                               [&] { return listCopy(housePath, houses, asRead, m_session->houseFileFingerprint()); });
    std::optional<ListCopy> applicantCopy;
    if (hasFile(applicantPath, applicants))
        applicantCopy = listCopy(applicantPath, applicants, asRead, m_session->applicantFileFingerprint());
    QJsonArray lists;
    const auto keep = [&](const QString &role, const QString &path, const EncodedLines &loaded, const ListCopy &copy,
                          QString *fingerprint) -> DrawSession::Outcome {
        if (!copy.outcome.ok)
            return copy.outcome;
        // Written and synced while the screen is shown; startDraw waits for it.
        m_listCopies.push_back(ListCopyQueue::keep(m_app, copy.bytes, copy.fingerprint, copy.bytesOwner));
        *fingerprint = copy.fingerprint;
        lists.append(QJsonObject{{QStringLiteral("role"), role},
                                 {QStringLiteral("file"), relativePath(m_app, path)},
                                 {QStringLiteral("fingerprint"), copy.fingerprint},
                                 {QStringLiteral("lines"), qint64(loaded.size())}});
        return {};
    };
    DrawSession::Outcome kept;
    if (applicantCopy)
        kept = keep(QStringLiteral("applicants"), applicantPath, applicants, *applicantCopy, &m_applicantFingerprint);
    if (houseCopy.valid()) {
        const ListCopy copy = houseCopy.get();
        if (kept.ok)
            kept = keep(QStringLiteral("houses"), housePath, houses, copy, &m_houseFingerprint);
    }
    if (!kept.ok)
        return kept;

    // Where this opening stands in the folder's chain, taken before its own record exists.
    const QJsonObject links = FolderChain::linksForNewOpening(m_app);
    QString error;
    m_record = DrawRecord::createNew(m_app, m_session->currentGroupName(), &error);
    // S is on the disk before anyone sees its commitment, so a crash cannot change the draw.
    if (!m_record.isValid() || !m_record.storeSecret(m_source->secret(), &error))
        return {false, error};
    QJsonObject fields{{QStringLiteral("program"), QCoreApplication::applicationName()},
                       {QStringLiteral("version"), ProgramIdentity::version()},
                       // Which program drew: compared with the SHA256SUMS published with the bundle.
                       {QStringLiteral("programHash"), ProgramIdentity::executableHash()},
                       {QStringLiteral("group"), m_session->groupName()},
                       {QStringLiteral("currentGroupName"), m_session->currentGroupName()},
                       {QStringLiteral("form"), m_session->form() == DrawSession::Form::Applicants
                                                    ? QStringLiteral("applicants")
                                                    : QStringLiteral("houses")},
                       {QStringLiteral("alternate"), m_session->currentGroupName() != m_session->groupName()},
                       {QStringLiteral("lists"), lists},
                       {QStringLiteral("commitment"), commitment()},
                       {QStringLiteral("format"), FolderChain::Format}};
    if (!ProgramIdentity::verifierHash().isEmpty())
        fields.insert(QStringLiteral("verifierHash"), ProgramIdentity::verifierHash());
    for (auto it = links.begin(); it != links.end(); ++it)
        fields.insert(it.key(), it.value());
    const DrawSession::Outcome written = write(DrawEvents::Opened, fields);
    if (written.ok) {
        m_opening = links.value(QStringLiteral("opening")).toInteger();
        m_openedAt = DrawRecord::read(m_record.path()).lines.value(0).value(QStringLiteral("time")).toString();
    }
    return written;
}

RecordedDraw::Step RecordedDraw::showCommitmentStep()
{
    // Shown before the numbers or never: a draw resumed with its numbers fixed needs none.
    if (m_commitmentShown || notaryNumbersFixed())
        return {};
    return lineStep(DrawEvents::CommitmentShown, {}, [this] { m_commitmentShown = true; });
}

QString RecordedDraw::applicantListFile() const
{
    return relativePath(m_app, DrawDataFiles(m_app).applicantListPath(m_session->groupName()));
}

QString RecordedDraw::houseListFile() const
{
    return relativePath(m_app, DrawDataFiles(m_app).houseListPath(m_session->groupName()));
}

RecordedDraw::Step RecordedDraw::printNoticeStep()
{
    // The notice comes before the numbers, as its record line must.
    if (notaryNumbersFixed())
        return {{false, QStringLiteral("公证随机数已经录入，摇号公示单应在录入之前打印。")}, {}, {}};
    return lineStep(DrawEvents::NoticePrinted, {}, [this] { m_commitmentShown = true; });
}

RecordedDraw::Step RecordedDraw::setNotaryNumbersStep(const QString &typed)
{
    const auto refused = [](const QString &message) { return Step{{false, message}, {}, {}}; };
    if (!notaryNumbersFixed() && !m_commitmentShown)
        return refused(QStringLiteral("请先公示承诺值，再录入公证随机数。"));
    if (notaryNumbersFixed())
        return refused(m_batches > 0 ? QStringLiteral("第一组摇号已经开始，公证随机数不能再改。")
                                     : QStringLiteral("公证随机数已经录入，不能再改。"));
    const NotaryNumbers::Reading reading = NotaryNumbers::read(typed);
    if (!reading.ok())
        return refused(reading.problem + QStringLiteral("。"));
    if (reading.canonical.isEmpty())
        return refused(QStringLiteral("请输入公证随机数。"));
    return recordNotaryNumbersStep(reading.canonical);
}

RecordedDraw::Step RecordedDraw::declineNotaryNumbersStep()
{
    if (notaryNumbersFixed())
        return {{false, QStringLiteral("公证随机数已经确定，不能再改。")}, {}, {}};
    if (!m_commitmentShown)
        return {{false, QStringLiteral("请先公示承诺值。")}, {}, {}};
    return recordNotaryNumbersStep(QString());
}

RecordedDraw::Step RecordedDraw::recordNotaryNumbersStep(const QString &canonical)
{
    return lineStep(DrawEvents::NotaryNumbers, {{QStringLiteral("numbers"), canonical}}, [this, canonical] {
        m_source->setNotaryNumbers(canonical);
        m_notaryRecorded = true;
    });
}

RecordedDraw::Step RecordedDraw::applyParametersStep(const DrawSession::PanelTexts &texts)
{
    DrawSession::Parameters parameters;
    const DrawSession::Outcome read = m_session->readParameters(texts, &parameters);
    if (!read.ok)
        return {read, {}, {}};
    return lineStep(DrawEvents::ParametersApplied,
                    {{QStringLiteral("batchNumber"), parameters.batchNumber},
                     {QStringLiteral("startNumber"), parameters.startNumber},
                     {QStringLiteral("drawCount"), parameters.drawCount}},
                    [this, parameters] { m_session->setParameters(parameters); });
}

bool RecordedDraw::listCopiesPending() const
{
    return std::any_of(m_listCopies.begin(), m_listCopies.end(), [](const ListCopyQueue::Done &done) {
        return done.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    });
}

DrawSession::Outcome RecordedDraw::settleListCopies() const
{
    for (const ListCopyQueue::Done &done : m_listCopies) {
        const QString error = done.get();
        if (!error.isEmpty())
            return {false,
                    error + QStringLiteral(
                                "\n摇号记录的名单副本无法保存，本次摇号不能开始。请排除问题后重新打开摇号界面。")};
    }
    return {};
}

RecordedDraw::Step RecordedDraw::startDrawStep()
{
    const auto refused = [](const DrawSession::Outcome &outcome) { return Step{outcome, {}, {}}; };
    if (m_broken)
        return refused(brokenOutcome());
    if (m_closed)
        return refused({false, QString()});
    if (m_session->drawState() != DrawSession::Ready)
        return refused({false, QString()});
    // A batch is drawn only from lists whose copies are on the disk: the record can be checked.
    const DrawSession::Outcome copies = settleListCopies();
    if (!copies.ok)
        return refused(copies);
    // Drawn only once the numbers stand (or the draw goes without them, confirmed): S alone
    // must never decide unannounced.
    if (!m_notaryRecorded && m_batches == 0)
        return refused({false, QStringLiteral("请先公示承诺值并录入公证随机数，或确认本次摇号不使用公证随机数。")});
    const qint64 applicantsLeft = m_session->poolSize();
    const qint64 housesLeft = m_session->housePoolSize();
    m_source->beginBatch(m_batches + 1);
    const DrawSession::Outcome started = m_session->startDraw();
    if (!started.ok)
        return refused(started);
    // Batch k is used from here on, whether or not the line below reaches the disk.
    ++m_batches;
    return lineStep(DrawEvents::BatchStarted, {{QStringLiteral("batch"), qint64(m_batches)},
                                               {QStringLiteral("notaryNumbers"), m_source->notaryNumbers()},
                                               {QStringLiteral("batchNumber"), m_session->batchNumber()},
                                               {QStringLiteral("startNumber"), m_session->startNumber()},
                                               {QStringLiteral("drawCount"), m_session->drawCount()},
                                               {QStringLiteral("applicantsLeft"), applicantsLeft},
                                               {QStringLiteral("housesLeft"), housesLeft}});
}

DrawSession::Outcome RecordedDraw::revealDraw()
{
    const RevealJob write = revealWrite();
    if (!write)
        return {false, QString()};
    const DrawSession::Outcome written = write();
    if (!written.ok)
        return written;
    revealShown();
    return {};
}

RecordedDraw::RevealJob RecordedDraw::revealWrite()
{
    if (m_session->drawState() != DrawSession::Rolling)
        return {};
    // Taken now: the session goes on rolling on the screen's thread while the line is written.
    BatchRecord batch = m_session->batchRecord(DrawSession::Pools::Left);
    std::vector<bool> withHouse;
    withHouse.reserve(size_t(batch.winners.size()));
    for (qsizetype i = 0; i < batch.winners.size(); ++i)
        withHouse.push_back(m_session->winners().at(i).hasHouse);
    return [this, batch = std::move(batch), withHouse = std::move(withHouse), number = qint64(m_batches)] {
        QJsonArray winners;
        for (qsizetype i = 0; i < batch.winners.size(); ++i) {
            const BatchWinner &w = batch.winners.at(i);
            QJsonObject winner{{QStringLiteral("number"), w.number}, {QStringLiteral("applicant"), w.recordLine}};
            if (withHouse[size_t(i)])
                winner.insert(QStringLiteral("house"), w.house);
            winners.append(winner);
        }
        return write(
            DrawEvents::BatchRevealed,
            {{QStringLiteral("batch"), number},
             {QStringLiteral("winners"), winners},
             {QStringLiteral("rows"), QJsonArray::fromStringList(batch.resultText.split(QStringLiteral("\r\n")))}});
    };
}

void RecordedDraw::revealShown()
{
    m_session->revealDraw();
}

DrawSession::Outcome RecordedDraw::save()
{
    if (m_broken)
        return write(DrawEvents::BatchSaved, {});
    const DrawSession::Outcome allowed = m_session->saveAllowed();
    if (!allowed.ok)
        return allowed;
    // The save's id goes into the record before the store runs: after a crash the database's
    // mark for it says whether this batch was stored, whatever the files look like.
    const QString saveId = SaveIntent::newId();
    const DrawSession::Outcome begun = write(
        DrawEvents::BatchSaving, {{QStringLiteral("batch"), qint64(m_batches)}, {QStringLiteral("saveId"), saveId}});
    if (!begun.ok)
        return begun;
    QString error;
    ResultStore::Written written;
    if (!m_store.save(m_session->batchRecord(), &error, saveId, &written))
        return {false, error};
    m_session->markSaved();
    QJsonObject fields = storedFields(false, written);
    fields.insert(QStringLiteral("saveId"), saveId);
    const DrawSession::Outcome recorded = write(DrawEvents::BatchSaved, fields);
    if (!recorded.ok)
        return {false,
                QStringLiteral(
                    "本批摇号结果已经保存：中签名单、中签结果表和剩余名单都已写入。\n但摇号记录没有记下保存完成：") +
                    recorded.message + QStringLiteral("\n重新打开摇号界面时，程序会按数据库补记本批的保存。")};
    return recorded;
}

QJsonObject RecordedDraw::storedFields(bool discarded, const ResultStore::Written &stored) const
{
    const BatchRecord batch = m_session->batchRecord(DrawSession::Pools::Left);
    const DrawDataFiles files(m_app);
    QJsonArray written{
        fileEntry(m_app,
                  discarded ? m_store.discardFile(batch.currentGroupName) : m_store.winnersFile(batch.currentGroupName),
                  stored),
        fileEntry(m_app, files.applicantListPath(batch.baseGroupName()), stored)};
    if (batch.rewriteHouseList)
        written.append(fileEntry(m_app, files.houseListPath(batch.baseGroupName()), stored));
    return {{QStringLiteral("batch"), qint64(m_batches)},
            {QStringLiteral("files"), written},
            {QStringLiteral("tableRows"), qint64(batch.winners.size())}};
}

DrawSession::Outcome RecordedDraw::discard()
{
    if (m_broken)
        return write(DrawEvents::BatchDiscarded, {});
    if (!m_session->hasUnsavedBatch())
        return {false, QString()};
    // The discard file and the lists without the batch first, then the record of both.
    QString error;
    // Whole seconds: the discard file shows no more, and the record names the same moment.
    QDateTime when = QDateTime::currentDateTime();
    when.setTime(QTime(when.time().hour(), when.time().minute(), when.time().second()));
    ResultStore::Written written;
    if (!m_store.discard(m_session->batchRecord(), when, &error, &written))
        return {false, error};
    QJsonObject fields = storedFields(true, written);
    fields.insert(QStringLiteral("discardedAt"), when.toString(DrawEvents::DiscardTimeFormat));
    m_session->markDiscarded();
    const DrawSession::Outcome recorded = write(DrawEvents::BatchDiscarded, fields);
    if (!recorded.ok)
        return {false, QStringLiteral("本批摇号结果已经作废：作废名单和剩余名单都已写入。\n但摇号记录没有记下作废：") +
                           recorded.message + QStringLiteral("\n重新打开摇号界面时，程序会按作废名单补记本批的作废。")};
    return recorded;
}

RecordedDraw::Step RecordedDraw::printStep()
{
    const DrawSession::Outcome allowed = m_session->printAllowed();
    if (!allowed.ok)
        return {allowed, {}, {}};
    // The table is refilled by the worker too: it is the batch taken here, not the session.
    return {{},
            [this, batch = m_session->batchRecord(DrawSession::Pools::Left), number = qint64(m_batches)]()
                -> DrawSession::Outcome {
                const DrawSession::Outcome written =
                    write(DrawEvents::SheetPrinted, {{QStringLiteral("batch"), number}});
                if (!written.ok)
                    return written;
                QString error;
                if (!m_store.print(batch, &error))
                    return {false, error};
                return {};
            },
            {}};
}

RecordedDraw::Step RecordedDraw::closeStep()
{
    if (m_closed || !m_record.isValid())
        return {};
    return {{},
            [this, fields = QJsonObject{{QStringLiteral("secret"), QString::fromLatin1(m_source->secret().toHex())},
                                        {QStringLiteral("batches"), qint64(m_batches)}}] {
                const DrawSession::Outcome written = write(DrawEvents::Closed, fields);
                // The record now holds S for everyone: the private copy has served its purpose.
                if (written.ok)
                    DrawRecord::removeSecret(m_record.path());
                return written;
            },
            [this] { m_closed = true; }};
}
