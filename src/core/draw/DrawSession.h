#pragma once

#include "AppFolder.h"
#include "BatchRecord.h"
#include "DrawPool.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <future>

class ColumnWidths;
class RandomSource;
struct Globals;

// The state and the rules of one draw screen, without any widget: the pools,
// the batch numbering, the picks, the rolling rows and the result box. The
// applicant draw screen (DrawScreen) and the house draw screen (HouseDrawScreen) are thin
// views over it: they turn keys, clicks and timer ticks into these calls and
// show the state; messages come back as text for the screen to show.
class DrawSession
{
public:
    // Which screen the session serves. The house form shows house rows and, in
    // a normal draw, pairs each winner with a house from the house pool.
    enum class Form { Applicants, ApplicantsAndHouses };

    // Where the batch on the screen stands. SaveState is Unsaved exactly while
    // a batch is revealed and neither saved nor discarded.
    enum class BatchPhase {
        Waiting,  // no batch on the screen: after load, the next batch or a discard
        Rolling,  // picked, names rolling, nothing shown yet
        Revealed, // shown to the audience, not yet stored
        Saved     // shown and stored
    };

    // DrawState
    static constexpr int Ready = 7777;
    static constexpr int Rolling = 8888;
    // SaveState
    static constexpr int NothingUnsaved = 1;
    static constexpr int Unsaved = 2;
    // The result box, in twips of the draw screen's 1024x768 design.
    static constexpr int ResultBoxHome = 2340;
    static constexpr int ResultRowHeight = 700;
    static constexpr int ScrollStep = 50;
    static constexpr int ScrollWrapTop = 10000;
    static constexpr int MaxRollRows = 14;
    // The number to draw that the parameters panel holds when the screen opens.
    static constexpr int DefaultDrawCount = 18;
    // BatchNumber is shown and typed as a signed 16-bit number.
    static constexpr int MaxBatchNumber = 32767;

    // What an operation reports. ok false with an empty message: the call did
    // not apply in the current state and is ignored silently (a key in the
    // wrong state). A message is for the operator, in the "信息系统提示" box.
    struct Outcome
    {
        bool ok = true;
        QString message;
    };

    // One winner of the current batch, in pick order (an item of List2).
    struct Winner
    {
        QString recordLine; // the applicant record line as it stood in the pool
        QString house;      // the paired house number; empty when none was paired
        bool hasHouse = false;
    };

    // The three boxes of the parameters panel, as typed.
    struct PanelTexts
    {
        QString batchNumber; // 本组组号是
        QString startNumber; // 本组开始序号
        QString drawCount;   // 本组摇出数量
    };

    // random makes the picks; rolling, when given, the rolling rows (decoration that must not
    // use up the picks' stream); without it both come from random.
    DrawSession(RandomSource &random, Form form, RandomSource *rolling = nullptr);

    // The screen's load: reads MenuChoice, DrawTitle and GroupName1..3 from
    // settings, reads the group's applicant list file (and, in a normal draw
    // of the house form, its house list file), then sets CurrentGroupName.
    // ok false: nothing was set up and the screen must not open (the message
    // says why: a MenuChoice outside 1..6, a missing or unreadable file). ok
    // with a message: the screen opens and the message warns of malformed lines.
    Outcome load(const AppFolder &folder, Globals &settings);

    // The same set-up from lists in memory (what load does after reading).
    // houses are used only in a normal draw of the house form. measuredAsRead: the lists'
    // widths as their read measured them (see ColumnWidths), if it did.
    void setUp(const QString &drawTitle, const QString &groupName, bool alternate, EncodedLines applicants,
               EncodedLines houses, const ColumnWidths *measuredAsRead = nullptr);
    void setUp(const QString &drawTitle, const QString &groupName, bool alternate, const QStringList &applicants,
               const QStringList &houses = QStringList());

    // Whether the parameters panel may be used now: only between batches, never
    // while a batch is on the screen (rolling, revealed or saved), since its
    // numbers and count belong to that batch until the next batch is prepared.
    Outcome parametersAllowed() const;
    // 确 定 of the parameters panel. A refused value changes nothing and the
    // message says which box is wrong.
    Outcome applyParameters(const PanelTexts &texts);
    // The same in two halves, so that the numbers can be recorded before they are set: the
    // numbers the texts give (refused as above, then *parameters is untouched), and setting them.
    struct Parameters
    {
        int batchNumber = 0;
        int startNumber = 0;
        int drawCount = 0;
    };
    Outcome readParameters(const PanelTexts &texts, Parameters *parameters) const;
    void setParameters(const Parameters &parameters);
    // The panel as it should read now (after load and after prepareNextBatch).
    PanelTexts panelTexts() const;

    // The start key (Caps Lock). Ignored unless ready. Refused while a revealed
    // batch is unsaved (it must be saved or discarded first) and with the
    // system's message when the batch cannot be drawn from the pools;
    // otherwise every winner is picked at once and the state is rolling.
    Outcome startDraw();
    // The reveal key (space bar). Ignored (false) unless rolling; otherwise the
    // result box shows ResultText and the batch is unsaved.
    bool revealDraw();
    // One tick of the rolling timer: the result box gets up to 14 random rows
    // of the rolling pools. Does nothing (false) unless rolling.
    bool rollTick();
    // One tick of the scroll timer: the result box moves up one step, or
    // re-enters from the bottom once it has left the top.
    void scrollTick();
    // 显示结果: the result box back at its home position.
    void showResultsHome();
    // XZYH: the next batch (numbering, pools shown, rolling pools). Refused
    // (false) while names roll or a revealed batch is unsaved.
    bool prepareNextBatch();

    // Whether the batch could be started now from the pools (the start key's
    // check), so the operator is not asked about a batch only to be refused.
    Outcome checkBatch() const;
    // Whether the screen may go on to the next batch or close: not while names
    // roll, since the picked winners have not been shown yet.
    Outcome leaveAllowed() const;

    // Whether 保存结果 may store the batch now: only a revealed batch, once.
    Outcome saveAllowed() const;
    // Whether 打 印 may show the batch: not while its names still roll.
    Outcome printAllowed() const;
    // After the store has written the batch: it is never stored again.
    void markSaved();
    // After the store has recorded the revealed batch as discarded: the batch
    // leaves the screen (its winners stay out of the pools) and nothing is unsaved.
    bool markDiscarded();

    // What a save, print or discard of the current batch writes. Without the pools
    // (what only reads the winners): no copy of a million-line pool.
    enum class Pools { Included, Left };
    BatchRecord batchRecord(Pools pools = Pools::Included) const;

    // State
    Form form() const { return m_form; }
    int drawState() const { return m_drawState; }
    int saveState() const { return m_phase == BatchPhase::Revealed ? Unsaved : NothingUnsaved; }
    BatchPhase batchPhase() const { return m_phase; }
    bool hasUnsavedBatch() const { return m_phase == BatchPhase::Revealed; }
    int drawCount() const { return m_drawCount; }
    int rollRows() const;
    int startNumber() const { return m_startNumber; }
    int batchNumber() const { return m_batchNumber; }
    const QString &resultText() const { return m_resultText; }
    const QString &titlePrefix() const { return m_titlePrefix; }
    QString title() const;                                   // Label1
    const QString &groupName() const { return m_groupName; } // the group whose files are read and rewritten
    const QString &currentGroupName() const { return m_currentGroupName; }
    QString baseGroupName() const; // CurrentGroupName without a trailing 候补
    // An alternate draw, as the house draw checks it: CurrentGroupName ends in 候补.
    bool isAlternateDraw() const;
    // A normal draw of the house form: houses were loaded and are paired.
    bool hasHousePool() const { return m_housesLoaded; }

    // Work lists. The pools are returned by value: what is left is put together on demand.
    QStringList pool() const { return m_applicants.items().toStringList(); } // List1
    EncodedLines poolLines() const { return m_applicants.items(); }
    // True right after load when each list's buffer is its file's bytes as read (a GB18030
    // file): the record's copy of a list is then that buffer, with no second read of the file.
    bool listsHeldAsFileBytes() const { return m_listsHeldAsFileBytes; }
    // Then also: the fingerprints of those bytes, hashed while the lists were read.
    const std::shared_future<QString> &applicantFileFingerprint() const { return m_applicantFileFingerprint; }
    const std::shared_future<QString> &houseFileFingerprint() const { return m_houseFileFingerprint; }
    qsizetype poolSize() const { return m_applicants.size(); }
    const QList<Winner> &winners() const { return m_winners; }                 // List2, in pick order
    QStringList resultItems() const;                                           // List2 as text items
    const EncodedLines &rollingPool() const { return m_applicants.settled(); } // List3
    QStringList housePool() const { return m_houses.items().toStringList(); }  // List4
    EncodedLines housePoolLines() const { return m_houses.items(); }
    qsizetype housePoolSize() const { return m_houses.size(); }
    const EncodedLines &rollingHousePool() const { return m_houses.settled(); } // List5

    // The counts on screen (Label3, Label5): refreshed only at load and by prepareNextBatch.
    qsizetype shownPoolCount() const { return m_shownPoolCount; }
    qsizetype shownHouseCount() const { return m_shownHouseCount; }

    // The result box (RichTextBox1), in twips.
    const QString &resultBoxText() const { return m_boxText; }
    // Half-width columns the widest row of this batch can take: the widest
    // name, ID card number, community and house of the loaded lists with the
    // batch's largest row number, so every row fits a box this wide.
    int widestRowColumns() const;
    // The widest piece of each kind in the loaded lists, in half-width columns (a name as spaced out).
    struct Widths
    {
        int name = 0;
        int id = 0;
        int community = 0;
        int house = 0;
    };
    Widths widestPieces() const { return {m_widestName, m_widestId, m_widestCommunity, m_widestHouse}; }
    qint64 resultBoxTop() const { return m_boxTop; }
    qint64 resultBoxHeight() const { return qint64(m_drawCount) * ResultRowHeight; }

private:
    QString rowFor(int number, const QString &recordLine, const QString *house) const;
    // The widths of the lists' pieces: those measured as the lines were read, when given and
    // complete, else measured now.
    void measureLists(const ColumnWidths *measuredAsRead = nullptr);

    RandomSource &m_random;
    RandomSource &m_rolling;
    Form m_form;

    int m_drawState = Ready;
    BatchPhase m_phase = BatchPhase::Waiting;
    int m_drawCount = DefaultDrawCount;
    int m_startNumber = 0;
    int m_batchNumber = 1;
    QString m_resultText;
    QString m_titlePrefix;
    QString m_groupName;
    QString m_currentGroupName;
    bool m_housesLoaded = false;
    // Widest pieces of the loaded lists, in half-width columns.
    int m_widestName = 0;
    int m_widestId = 0;
    int m_widestCommunity = 0;
    int m_widestHouse = 0;
    qsizetype m_malformedApplicantLines = 0;
    // The loaded lists point into their files' bytes as read (see listsHeldAsFileBytes).
    bool m_listsHeldAsFileBytes = false;
    std::shared_future<QString> m_applicantFileFingerprint;
    std::shared_future<QString> m_houseFileFingerprint;

    // Each pool keeps the list as it stood at load or the last prepareNextBatch, which is
    // also the rolling pool, and takes the winners out of it without shifting.
    DrawPool m_applicants;
    DrawPool m_houses;
    QList<Winner> m_winners;
    qsizetype m_shownPoolCount = 0;
    qsizetype m_shownHouseCount = 0;

    QString m_boxText = QStringLiteral(" ");
    qint64 m_boxTop = ResultBoxHome;
};
