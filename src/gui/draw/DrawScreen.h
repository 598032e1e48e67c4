#pragma once

#include "AppServices.h"
#include "BackgroundWork.h"
#include "ButtonBand.h"
#include "DrawSession.h"
#include "RecordedDraw.h"
#include "ResultReport.h"
#include "Twips.h"

#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <memory>

class IntervalTimer;
class QFrame;
class QLabel;
class QLineEdit;
class QPrintPreviewDialog;
class QPrinter;
class ParametersPanel;
class OpeningPanel;
class RowBox;
class VerificationStrip;
struct Globals;

// The full-screen draw screen. It turns keys, clicks and timer ticks into
// calls on its DrawSession and shows the session's state; every rule of the
// draw lives in the session. HouseDrawScreen is this screen with the house
// column and count switched on. The button band, the verification strip on
// it and the parameters panel are parts of their own; the screen wires them
// to the session.
//
// Controls carry the system's names as objectNames; members of a control
// array are named with their index after an underscore ("Command3_0").
// System name: Frmyh (its objectName).
class DrawScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DrawScreen(const AppServices &services, QWidget *parent = nullptr);
    ~DrawScreen() override;

    // The load step: stops the main window's picture show, reads MenuChoice
    // and the group's lists into the session and sets every control. False
    // (after a message naming the cause) when the screen cannot be set up.
    // show, when given, is called once the controls are built and the lists are still being
    // read: the operator sees the screen at once, with what it is doing on it.
    bool load(const std::function<void()> &stopPictureShow = {}, const std::function<void()> &show = {});

    // Keys (also reached through the key preview filter).
    void startDraw();
    void revealDraw();
    // Timer ticks.
    void rollTick();
    void scrollTick();

    // The button band and the buttons of the parameters panel.
    void pressButton(ButtonBand::Button button);
    void applyParameters(); // 确 定
    void hideParameters();  // 退 出
    void unlockButtons();   // double click on the button band

    // Prepares the next batch.
    void prepareNextBatch(); // XZYH

    // The opening panel, in the order of the hall: the 摇号公示单 printed, the commitment
    // declared shown, then the notary's numbers entered (asked to be confirmed in their one
    // spelling) or the draw declared to go without them (asked to be confirmed).
    void printNotice();
    void declareCommitmentShown();
    void enterNotaryNumbers();
    // The numbers typed into the panel's field, then entered as above.
    void typeNotaryNumbers(const QString &typed);
    void goWithoutNotaryNumbers();

    // The operations behind the ten buttons.
    void saveResults();
    void printResults();
    void showResults();
    void startScroll();
    void stopScroll();
    void speedUp();
    void slowDown();
    void openParameters();
    void nextBatch();
    void exitDraw();

    bool houses() const { return m_houses; }
    const DrawSession &session() const { return *m_session; }
    // The draw as it is recorded: the commitment, the notary's numbers, the record.
    const RecordedDraw &recordedDraw() const { return *m_draw; }
    IntervalTimer *rollTimer() const { return m_rollTimer; }
    IntervalTimer *scrollTimer() const { return m_scrollTimer; }
    // The result box's top in design twips.
    int resultBoxTop() const;
    // The open sheet preview, if any.
    QPrintPreviewDialog *preview() const;
    // The printer the sheet is checked against and printed on.
    QPrinter *printer();

    // Longest scroll interval a press of 减 速 can reach.
    static constexpr int kSlowestScroll = 65535;

protected:
    DrawScreen(const AppServices &services, bool houses, QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void buildOnce();
    void buildTopBand();
    void placeControls();
    // Shows the screen while the worker reads the lists: only its background and the work's
    // panel, in the screen's font, as its controls are placed from the session. The controls
    // it hid go in *hidden, shown again once the session is the screen's.
    void showWhileLoading(const std::function<void()> &show, QList<QPointer<QWidget>> *hidden);
    void placeCounter(QLabel *caption, QLabel *number, int left, int top, int height);
    void placeResultBox();
    void showCounts();
    void showTitle();
    // The band of a batch revealed and not yet saved.
    void showRevealedBand();
    void showPanelTexts();
    static QString unsavedQuestion();
    // The start key's question: 否 voids the revealed batch and rolls a new one.
    static QString restartQuestion();
    QVariantList questionAreas() const;
    bool settleUnsavedBatch(bool offerSaveOnly = true, const QString &question = QString());
    bool discardBatch();
    void fitTitle();
    void placeCounters();
    void placeRows();
    DrawSession::Outcome loadWithOneListMissing(const DrawSession::Outcome &failure, Globals &settings);
    // Runs a long step (load, save, discard) off the screen's thread.
    // The work's panel goes on host, or on this screen once shown (else its main window).
    void runBusy(const QString &caption, const BackgroundWork::Task &task, QWidget *host = nullptr);
    // Runs a recorded step: its line is written and synced on a worker while the event loop turns
    // (rows roll, timers tick), then the step's change is made here; the caller shows it after.
    // Input is dropped meanwhile, and a close is done once the step is over.
    DrawSession::Outcome record(const QString &caption, const RecordedDraw::Step &step);
    // The same for a step whose making takes long too (the start's picks): made on the worker,
    // while the session is the worker's.
    DrawSession::Outcome recordMade(const QString &caption, const std::function<RecordedDraw::Step()> &makeStep);
    // The rows' placing put off while a worker had the session.
    void placeDeferredRows();
    static bool isA4Portrait(const QPrinter &printer);
    void showPreview(const ResultReport::Sheet &sheet);
    void showOpening();
    void parkFocus();
    void letEventsRun();
    void setResultText(const QString &text);
    void showVerification();

    AppServices m_services;
    bool m_houses = false;
    std::unique_ptr<RecordedDraw> m_draw;
    DrawSession *m_session = nullptr; // the recorded draw's session
    Twips::Scale m_scale;
    int m_rowsLeft = 0; // the rows' box, in pixels: the design's, or wider for long rows
    int m_rowsWidth = 0;
    bool m_closed = false;             // the close was allowed; a second close event passes
    bool m_built = false;              // the controls exist (built during the load)
    bool m_restored = false;           // the batch on the screen was restored after a crash
    bool m_busy = false;               // a load, save or discard is running on a worker
    bool m_starting = false;           // the start's line is being written: the batch is not shown yet
    bool m_placeRowsAfterWork = false; // the rows are placed from the session, once the worker is done

    QFrame *m_topBand = nullptr;                  // Frame1
    QLabel *m_title = nullptr;                    // Label1
    RowBox *m_heading = nullptr;                  // Text1: the column heading
    QLabel *m_poolCaption = nullptr;              // Label2(0)
    QLabel *m_drawnCaption = nullptr;             // Label2(2)
    QLabel *m_houseCaption = nullptr;             // Label2(6), house draw only
    QLabel *m_poolCount = nullptr;                // Label3
    QLabel *m_drawnCount = nullptr;               // Label4
    QLabel *m_houseCount = nullptr;               // Label5, house draw only
    QLineEdit *m_focusHolder = nullptr;           // Text2: holds the focus behind the top band
    RowBox *m_resultBox = nullptr;                // RichTextBox1
    ButtonBand *m_buttonBand = nullptr;           // Frame2
    VerificationStrip *m_verification = nullptr;  // Verification, on the band
    ParametersPanel *m_parametersPanel = nullptr; // Frame3
    OpeningPanel *m_openingPanel = nullptr;       // OpeningPanel, until the first batch
    IntervalTimer *m_rollTimer = nullptr;         // Timer1: the names rolling in the result box
    IntervalTimer *m_scrollTimer = nullptr;       // Timer2: the result box scrolling

    QPointer<QPrintPreviewDialog> m_preview;
    std::unique_ptr<QPrinter> m_printer;
};
