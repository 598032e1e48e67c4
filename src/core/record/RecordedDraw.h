#pragma once

#include "AppFolder.h"
#include "DrawRecord.h"
#include "DrawSession.h"
#include "ListCopyQueue.h"
#include "RecordReplayer.h"
#include "ResultStore.h"
#include "SessionPickSource.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct Globals;

// A draw screen's session as it is run in public: the picks come from the
// committed stream, and every event goes into the draw record before the
// screen shows it. The screen calls these instead of the session's own
// operations; a record that cannot be written stops the draw, because a draw
// nobody can check must not go on.
class RecordedDraw
{
public:
    // rolling: the source of the rolling rows (decoration, never recorded); the picks' stream when none.
    RecordedDraw(AppFolder app, DrawSession::Form form, RandomSource *rolling = nullptr);

    // The screen's load, then a new secret (stored beside the record first), the copies of
    // the lists (queued: see ListCopyQueue) and the "opened" line with the commitment.
    DrawSession::Outcome open(Globals &settings);
    // The recording part of open, for a session the screen set up itself (a house draw opened
    // with one of its two lists missing: a missing list is not copied and counts as empty).
    DrawSession::Outcome beginRecord();
    // Whether open took over a batch a crash left unsaved: the session stands revealed with the
    // very winners of that batch, unsaved, and open's message says so.
    bool resumed() const { return m_resumed; }
    // The latest record of the group that was left without its closing line.
    static QString unfinishedRecord(const AppFolder &app, const QString &currentGroupName);

    // A draw left by a crash with a batch started or revealed and neither saved nor discarded:
    // an import or a clearing would change the lists it must be saved into.
    struct UnsettledDraw
    {
        QString recordPath;
        QString groupName;        // 一居室 (the lists' group)
        QString currentGroupName; // 一居室 or 一居室候补
        qint64 batch = 0;
        bool revealed = false;
    };
    // Of the group (of every group when groupName is empty), oldest first.
    static QList<UnsettledDraw> unsettledDraws(const AppFolder &app, const QString &groupName = QString());
    // Settles an unsettled draw without its screen: a batch that reached the files is recorded as
    // saved or discarded, any other is recorded as given up for reason; the record is then closed.
    static DrawSession::Outcome giveUp(const AppFolder &app, const QString &recordPath, const QString &reason);

    // Each recorded step also comes in two halves, so that its line is written and synced on a
    // worker while the screen goes on: making the step checks it and takes what the line holds
    // (on the screen's thread); write may then run on any thread, while nothing else of this draw
    // is called; written, once write succeeded, changes what the step changes (back on the
    // screen's thread). A step without write is refused, or has nothing to record: refused says
    // which (ok with nothing to record). The one-call operations below run their step at once.
    struct Step
    {
        DrawSession::Outcome refused;
        std::function<DrawSession::Outcome()> write;
        std::function<void()> written;
    };
    static DrawSession::Outcome finish(const Step &step);

    // The commitment and the lists' fingerprints stand in full on the screen, for the hall to note:
    // recorded once, and only from then on are the notary's numbers taken.
    DrawSession::Outcome showCommitment() { return finish(showCommitmentStep()); }
    Step showCommitmentStep();
    bool commitmentShown() const { return m_commitmentShown; }
    // A 摇号公示单 is printed: recorded first, so the hash of its line (record().lastLineHash())
    // goes on the sheet; it shows the commitment as well as the screen does.
    DrawSession::Outcome printNotice() { return finish(printNoticeStep()); }
    Step printNoticeStep();

    // 公证随机数 as typed, once the commitment was shown: recorded once, before the first batch, in their one spelling
    // (NotaryNumbers), which is then what the picks use and what is shown. Text that is not
    // digits and separators, or no digits at all, is refused.
    DrawSession::Outcome setNotaryNumbers(const QString &typed) { return finish(setNotaryNumbersStep(typed)); }
    Step setNotaryNumbersStep(const QString &typed);
    // The operator confirmed that this draw goes without them: recorded as empty, and from then
    // on NotaryNumbers::withoutStatement() stands on the screen and on every sheet.
    DrawSession::Outcome declineNotaryNumbers() { return finish(declineNotaryNumbersStep()); }
    Step declineNotaryNumbersStep();
    // The panel's numbers are set in the session once their line is written.
    DrawSession::Outcome applyParameters(const DrawSession::PanelTexts &texts)
    {
        return finish(applyParametersStep(texts));
    }
    Step applyParametersStep(const DrawSession::PanelTexts &texts);
    // Whether the copies of the lists queued at the opening are still being written.
    bool listCopiesPending() const;
    // Waits for the copies; an error when one could not be written.
    DrawSession::Outcome settleListCopies() const;
    // The start key: the next batch number k, recorded, then the picks from stream k
    // (once the copies of the lists are on the disk). The step makes the picks (the session
    // rolls from then on, whether or not its line reaches the disk); the screen shows the
    // rolling once the line is written.
    DrawSession::Outcome startDraw() { return finish(startDrawStep()); }
    Step startDrawStep();
    // The reveal key: the winners are recorded before they are shown.
    DrawSession::Outcome revealDraw();
    // The same in two halves, so that the record's line is written and synced on a worker while
    // the rows keep rolling: revealWrite takes what the line holds from the session (an empty
    // job when nothing rolls); the job writes the line and may run on any thread, while nothing
    // else of this draw is called; revealShown then shows the winners, once the job succeeded.
    using RevealJob = std::function<DrawSession::Outcome()>;
    RevealJob revealWrite();
    void revealShown();
    DrawSession::Outcome save();
    // The revealed batch given up without saving: into the discard file, out of the lists.
    DrawSession::Outcome discard();
    // Refills 中签结果付表; the "sheet printed" line is written first, so its hash goes on the sheet.
    // Both are the step's write.
    DrawSession::Outcome print() { return finish(printStep()); }
    Step printStep();
    // The screen closes: S is revealed in the record.
    DrawSession::Outcome close() { return finish(closeStep()); }
    Step closeStep();

    DrawSession &session() { return *m_session; }
    const DrawSession &session() const { return *m_session; }
    const DrawRecord &record() const { return m_record; }
    QString commitment() const;
    QString notaryNumbers() const { return m_source->notaryNumbers(); }
    // Entered (or declined) and recorded, or a batch drew with them: they can no longer change.
    bool notaryNumbersFixed() const { return m_notaryRecorded || m_batches > 0; }
    // The folder's number of this opening (the record's "opening"; 0 for a record of an earlier version).
    qint64 openingNumber() const { return m_opening; }
    QString openedAt() const { return m_openedAt; }
    quint64 batchesStarted() const { return m_batches; }
    QString applicantListFingerprint() const { return m_applicantFingerprint; }
    // The list files the opening read (relative to the application folder).
    QString applicantListFile() const;
    QString houseListFile() const;
    QString houseListFingerprint() const { return m_houseFingerprint; }

private:
    DrawSession::Outcome write(const QString &event, const QJsonObject &fields);
    // The step that writes one line, then does written.
    Step lineStep(const QString &event, const QJsonObject &fields, std::function<void()> written = {});
    DrawSession::Outcome brokenOutcome() const;
    // giveUpReason: give the open batch up (unless it reached the files) instead of restoring it.
    DrawSession::Outcome takeOver(const QString &path, const QString &giveUpReason);
    // The list files that differ from what the record expects them to hold for its open batch,
    // and what the import record says happened to them since.
    struct ListsSince
    {
        QJsonArray files; // {file, expected, found}
        QString what;
    };
    ListsSince listsSince(const RecordReplayer::Result &replayed) const;
    Step recordNotaryNumbersStep(const QString &canonical);
    // The open batch of a record taken over after a crash: a save the database holds or a
    // discard the files hold is recorded now, so it is never offered again.
    DrawSession::Outcome settleOpenBatch(const QStringList &saveIds, bool *settled);
    // Whether the open batch's discard reached the files; *when: the moment it wrote.
    bool discardOnDisk(QDateTime *when) const;
    // The batch line of a save or discard: the files written and their fingerprints afterwards.
    // written: the fingerprints the store made of the files while it wrote them; a file not
    // among them (a batch settled after a crash) is read again.
    QJsonObject storedFields(bool discarded, const ResultStore::Written &written = {}) const;
    // A loaded list's bytes as its file holds them, for the record's copy, and their fingerprint.
    struct ListCopy
    {
        DrawSession::Outcome outcome;
        QByteArray bytes;
        std::shared_ptr<const void> bytesOwner; // see EncodedLines::bufferOwner
        QString fingerprint;
    };
    // hashedAsRead: the fingerprint of the file's bytes hashed at the read, when there is one.
    static ListCopy listCopy(const QString &path, const EncodedLines &loaded, bool heldAsFileBytes,
                             const std::shared_future<QString> &hashedAsRead);

    AppFolder m_app;
    // Rolling rows never read the picks' stream: one stream serves a whole opening, and what the
    // rolling took from it would change the next batch.
    std::unique_ptr<RandomSource> m_ownRolling;
    RandomSource *m_rolling = nullptr;
    std::unique_ptr<SessionPickSource> m_source;
    std::unique_ptr<DrawSession> m_session;
    DrawRecord m_record;
    ResultStore m_store;
    quint64 m_batches = 0;
    bool m_broken = false;
    bool m_closed = false;
    bool m_notaryRecorded = false;
    bool m_resumed = false;
    bool m_commitmentShown = false;
    qint64 m_opening = 0;
    QString m_openedAt;
    QString m_takeOverNote;
    QString m_drawTitle;
    QString m_applicantFingerprint;
    QString m_houseFingerprint;
    std::vector<ListCopyQueue::Done> m_listCopies;
};
