#include "DrawScreen.h"

#include "BackgroundWork.h"
#include "ButtonBand.h"
#include "CaptionLabel.h"
#include "Dialogs.h"
#include "DrawDataFiles.h"
#include "DrawSession.h"
#include "Globals.h"
#include "IntervalTimer.h"
#include "NotaryNumbers.h"
#include "OpeningNotice.h"
#include "OpeningPanel.h"
#include "ParametersPanel.h"
#include "ProgramIdentity.h"
#include "ProjectorRows.h"
#include "ResultReport.h"
#include "ResultStore.h"
#include "RowBox.h"
#include "TextLayout.h"
#include "VerificationStrip.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPageLayout>
#include <QPageSize>

#include <algorithm>

namespace {

// The design, in twips of a 1024 x 768 screen.
constexpr int kTopBandHeight = 2280;
// Eleven full rows fit between the home of the result box and the band.
constexpr int kButtonBandTop = 10040;
constexpr int kResultLeft = 885;
constexpr int kResultWidth = 14280;
constexpr int kRowPitch = 700;
constexpr int kHeadingTop = 1545;
constexpr int kHeadingHeight = 615;
constexpr int kCounterTop = 960;
constexpr int kCounterHeight = 435;
constexpr int kRollInterval = 20;
constexpr int kScrollStart = 300;
constexpr int kScrollStep = 50;
// What the title, counters and rows keep from the screen's edges, in twips.
constexpr int kScreenMargin = 120;
// No text on the screen is made smaller than this, in pixels.
constexpr int kSmallestFont = 8;

const QColor kBlue(0, 0, 255);

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

using enum ButtonBand::Button;

DrawScreen::DrawScreen(const AppServices &services, QWidget *parent) : DrawScreen(services, false, parent) {}

DrawScreen::DrawScreen(const AppServices &services, bool houses, QWidget *parent)
    : QWidget(parent),
      m_services(services),
      m_houses(houses),
      // The picks come from the committed stream; the rolling names, decoration, from the services' source.
      m_draw(std::make_unique<RecordedDraw>(
          services.folder, houses ? DrawSession::Form::ApplicantsAndHouses : DrawSession::Form::Applicants,
          services.random)),
      m_session(&m_draw->session())
{
    setObjectName(houses ? QStringLiteral("Frmyhfy") : QStringLiteral("Frmyh"));
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("摇号"));
    QPalette background = palette();
    background.setColor(QPalette::Window, kBlue);
    setPalette(background);
    setAutoFillBackground(true);
    // The controls are built by load, while the lists are read.
    // Key preview: the screen sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

DrawScreen::~DrawScreen()
{
    qApp->removeEventFilter(this);
    // The pools of a million rows take long to free: the screen closes at once, they go on a worker.
    m_session = nullptr;
    BackgroundWork::drop(std::move(m_draw));
}

void DrawScreen::buildOnce()
{
    if (m_built)
        return;
    m_built = true;
    build();
}

void DrawScreen::build()
{
    buildTopBand();

    m_focusHolder = new QLineEdit(this);
    m_focusHolder->setObjectName(QStringLiteral("Text2"));
    m_focusHolder->setFrame(false);

    m_resultBox = new RowBox(this);
    m_resultBox->setObjectName(QStringLiteral("RichTextBox1"));
    m_resultBox->setText(QStringLiteral(" "));

    m_buttonBand = new ButtonBand(this);
    connect(m_buttonBand, &ButtonBand::pressed, this, &DrawScreen::pressButton);
    m_verification = new VerificationStrip(m_buttonBand);
    m_parametersPanel = new ParametersPanel(this);
    connect(m_parametersPanel, &ParametersPanel::applyRequested, this, &DrawScreen::applyParameters);
    connect(m_parametersPanel, &ParametersPanel::closeRequested, this, &DrawScreen::hideParameters);
    m_openingPanel = new OpeningPanel(this);
    connect(m_openingPanel, &OpeningPanel::printNoticeRequested, this, &DrawScreen::printNotice);
    connect(m_openingPanel, &OpeningPanel::commitmentShownRequested, this, &DrawScreen::declareCommitmentShown);
    connect(m_openingPanel, &OpeningPanel::numbersEntered, this, &DrawScreen::enterNotaryNumbers);
    connect(m_openingPanel, &OpeningPanel::withoutNumbersRequested, this, &DrawScreen::goWithoutNotaryNumbers);

    m_rollTimer = new IntervalTimer(this, 0);
    m_rollTimer->setObjectName(QStringLiteral("Timer1"));
    m_scrollTimer = new IntervalTimer(this, 0);
    m_scrollTimer->setObjectName(QStringLiteral("Timer2"));
    connect(m_rollTimer, &IntervalTimer::ticked, this, &DrawScreen::rollTick);
    connect(m_scrollTimer, &IntervalTimer::ticked, this, &DrawScreen::scrollTick);

    // The focus box hides behind the top band; the rows slide under both bands.
    m_focusHolder->lower();
    m_topBand->raise();
    m_buttonBand->raise();
    m_openingPanel->raise();
    m_parametersPanel->raise();
    placeControls();
}

void DrawScreen::buildTopBand()
{
    m_topBand = new QFrame(this);
    m_topBand->setObjectName(QStringLiteral("Frame1"));
    m_topBand->setAutoFillBackground(true);
    QPalette band = m_topBand->palette();
    band.setColor(QPalette::Window, kBlue);
    m_topBand->setPalette(band);

    m_title = new QLabel(QStringLiteral("第  组摇号"), m_topBand);
    m_title->setObjectName(QStringLiteral("Label1"));
    m_title->setAlignment(Qt::AlignCenter);
    setTextColor(m_title, Qt::white);

    m_heading = new RowBox(m_topBand);
    m_heading->setObjectName(QStringLiteral("Text1"));
    m_heading->setText(m_houses ? TextLayout::HouseDrawHeading() : TextLayout::DrawHeading());

    auto caption = [this](const QString &name, const QString &text) {
        auto *label = new CaptionLabel(text, m_topBand);
        label->setObjectName(name);
        setTextColor(label, Qt::white);
        return label;
    };
    auto number = [this](const QString &name) {
        auto *label = new QLabel(QStringLiteral("9999"), m_topBand);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        setTextColor(label, Qt::white);
        return label;
    };
    m_poolCaption = caption(QStringLiteral("Label2_0"), QStringLiteral("本组参选数量      户"));
    m_drawnCaption = caption(QStringLiteral("Label2_2"), QStringLiteral("本组摇出      户"));
    m_poolCount = number(QStringLiteral("Label3"));
    m_drawnCount = number(QStringLiteral("Label4"));
    if (m_houses) {
        m_houseCaption = caption(QStringLiteral("Label2_6"), QStringLiteral("本组房源      套"));
        m_houseCount = number(QStringLiteral("Label5"));
    }
}

void DrawScreen::showWhileLoading(const std::function<void()> &show, QList<QPointer<QWidget>> *hidden)
{
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!control->isHidden()) {
            control->hide();
            hidden->append(control);
        }
    }
    show();
    // The panel takes the screen's font, set here as placing sets it.
    setFont(Twips::Scale(size()).font(Twips::sansFamily(), 15.75, false));
}

// Every control is placed from its design twips through the uniform scale, so
// the picture is the same on any screen, only larger.
void DrawScreen::placeControls()
{
    m_scale = Twips::Scale(size());
    const Twips::Scale &s = m_scale;

    // Message boxes over the screen take this font (see Dialogs), so they are
    // as legible on the projector as the screen itself.
    setFont(s.font(Twips::sansFamily(), 15.75, false));

    m_topBand->setGeometry(0, 0, width(), s.y(kTopBandHeight));
    fitTitle();
    placeCounters();
    // The rows are placed from the loaded lists, which are the worker's while it loads, saves or picks.
    if (m_busy || m_starting)
        m_placeRowsAfterWork = true;
    else
        placeRows();

    m_focusHolder->setGeometry(0, 0, 1, 1);

    const int bandTop = s.y(kButtonBandTop);
    m_buttonBand->place(s, bandTop, size());
    m_parametersPanel->place(s);
    // Between the bands, the width of the screen: the commitment in full, large.
    m_openingPanel->place(
        s, QRect(0, s.y(kTopBandHeight) + s.length(60), width(), bandTop - s.y(kTopBandHeight) - s.length(120)));
    // Under the buttons, small: what was fixed before the first batch.
    m_verification->place(s, bandTop);
}

// The title may use the whole width of the screen, not only the design's
// 4:3 middle; its font shrinks only when the title still does not fit.
void DrawScreen::fitTitle()
{
    const Twips::Scale &s = m_scale;
    const int margin = s.length(kScreenMargin);
    const int available = std::max(1, width() - 2 * margin);
    QFont font = s.font(Twips::sansFamily(), 36, true);
    while (font.pixelSize() > kSmallestFont && QFontMetrics(font).horizontalAdvance(m_title->text()) > available)
        font.setPixelSize(font.pixelSize() - 1);
    m_title->setFont(font);
    m_title->setGeometry(margin, s.y(60), available, s.length(900));
}

// The counters stand where the design puts them; when longer numbers would
// make them touch each other or leave the screen, they are spread evenly
// across the whole width instead.
void DrawScreen::placeCounters()
{
    const Twips::Scale &s = m_scale;
    const QFont captionFont = s.font(Twips::serifFamily(), 14.25, true);
    const QFont bigNumber = s.font(Twips::serifFamily(), 21.75, true);
    for (QLabel *label : {m_poolCaption, m_drawnCaption, m_houseCaption}) {
        if (label)
            label->setFont(captionFont);
    }
    m_poolCount->setFont(bigNumber);
    m_drawnCount->setFont(bigNumber);
    struct Counter
    {
        QLabel *caption;
        QLabel *number;
        int left; // design twips
    };
    QList<Counter> counters;
    if (m_houses) {
        m_houseCount->setFont(captionFont);
        counters = {{m_poolCaption, m_poolCount, 3555},
                    {m_houseCaption, m_houseCount, 6825},
                    {m_drawnCaption, m_drawnCount, 9525}};
    } else {
        counters = {{m_poolCaption, m_poolCount, 4200}, {m_drawnCaption, m_drawnCount, 8800}};
    }
    for (const Counter &counter : counters)
        placeCounter(counter.caption, counter.number, counter.left, 1035, 285);

    const int space = QFontMetrics(captionFont).horizontalAdvance(QChar(0x6237)); // one character
    bool fits = counters.last().caption->geometry().right() <= width() - s.length(kScreenMargin);
    for (qsizetype i = 1; i < counters.size(); ++i)
        fits = fits && counters[i].caption->x() >= counters[i - 1].caption->geometry().right() + space;
    if (fits)
        return;
    int total = 0;
    for (const Counter &counter : counters)
        total += counter.caption->width();
    const int gap = std::max(0, (width() - total) / int(counters.size() + 1));
    int left = gap;
    for (const Counter &counter : counters) {
        const int shift = left - counter.caption->x();
        counter.caption->move(left, counter.caption->y());
        counter.number->move(counter.number->x() + shift, counter.number->y());
        left += counter.caption->width() + gap;
    }
}

// Heading and rows share one fixed font. The heading starts a few half-width
// columns left of the rows, so that each of its words stands over its column:
// three in the applicant draw, one in the house draw (whose rows lose the
// leading space of their number). Rows keep the design's box while the
// longest row of the loaded lists fits it; otherwise they use the whole width
// of the screen, and only then a smaller font.
void DrawScreen::placeRows()
{
    const Twips::Scale &s = m_scale;
    QFont rowFont = s.font(Twips::monoFamily(), 26.25, true);
    m_heading->setText(ProjectorRows::heading(ProjectorRows::columns(*m_session, globals().ProjectorFullIds)));
    const int shiftColumns = ProjectorRows::headingShift(m_houses);
    const int headingColumns = TextLayout::gbkWidth(m_heading->text()) - shiftColumns;
    const int columns = std::max(m_session->widestRowColumns(), headingColumns);
    // In the fixed font a half-width column is half the pixel size.
    const int designWidth = s.length(kResultWidth);
    int rowsLeft = s.x(kResultLeft);
    int rowsWidth = designWidth;
    if (columns * rowFont.pixelSize() / 2 > designWidth) {
        const int margin = s.length(kScreenMargin);
        const int available = width() - 2 * margin;
        const int widest = available / (columns + shiftColumns) * 2;
        rowFont.setPixelSize(std::max(kSmallestFont, std::min(rowFont.pixelSize(), widest - widest % 2)));
        const int column = rowFont.pixelSize() / 2;
        rowsWidth = columns * column;
        rowsLeft = margin + (available - (columns + shiftColumns) * column) / 2 + shiftColumns * column;
    }
    m_heading->setFont(rowFont);
    m_resultBox->setFont(rowFont);
    const int headingShift = shiftColumns * m_heading->columnWidth();
    m_heading->setGeometry(rowsLeft - headingShift, s.y(kHeadingTop), rowsWidth + headingShift,
                           s.length(kHeadingHeight));
    m_heading->setLinePitch(s.length(kHeadingHeight));
    m_resultBox->setLinePitch(s.length(kRowPitch));
    m_rowsLeft = rowsLeft;
    m_rowsWidth = rowsWidth;
    placeResultBox();
}

// A caption with a number in its blank: the blank is wide enough for the
// number, whatever its length, and the number's baseline is the caption's.
void DrawScreen::placeCounter(QLabel *caption, QLabel *number, int left, int top, int height)
{
    auto *label = static_cast<CaptionLabel *>(caption);
    const QFontMetrics captionMetrics(label->font());
    const QFontMetrics numberMetrics(number->font());
    const int numberWidth = numberMetrics.horizontalAdvance(number->text());
    const int minimumGap = 3 * captionMetrics.horizontalAdvance(QChar(0x6237)); // three characters, as the design
    label->setGapWidth(std::max(minimumGap, numberWidth + captionMetrics.horizontalAdvance(QLatin1Char(' ')) * 2));
    const int middle = m_scale.y(top) + m_scale.length(height) / 2;
    const QSize size = label->sizeHint();
    label->setGeometry(m_scale.x(left), middle - size.height() / 2, size.width(), size.height());
    const int baseline = label->y() + (size.height() - captionMetrics.height()) / 2 + captionMetrics.ascent();
    number->setGeometry(label->x() + label->gapLeft(), baseline - numberMetrics.ascent(), label->gapWidth(),
                        numberMetrics.height());
}

void DrawScreen::placeResultBox()
{
    // The session keeps top and height in twips; a height below zero (a
    // negative number to draw is refused, but stay safe) shows nothing.
    const qint64 top = m_session->resultBoxTop();
    const qint64 height = std::max<qint64>(0, m_session->resultBoxHeight());
    const auto clampTwips = [](qint64 twips) { return static_cast<int>(std::clamp<qint64>(twips, -2000000, 2000000)); };
    m_resultBox->setGeometry(m_rowsLeft, m_scale.y(clampTwips(top)), m_rowsWidth, m_scale.length(clampTwips(height)));
}

int DrawScreen::resultBoxTop() const
{
    return static_cast<int>(m_session->resultBoxTop());
}

QPrintPreviewDialog *DrawScreen::preview() const
{
    return m_preview;
}

QPrinter *DrawScreen::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void DrawScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

// The session is left to the worker meanwhile: no tick or key of this screen reads it (input is
// dropped by the work itself), and a resize places all but the rows. Before the screen is shown
// (the load) the work is shown over the window it opens from.
void DrawScreen::runBusy(const QString &caption, const BackgroundWork::Task &task, QWidget *host)
{
    m_busy = true;
    BackgroundWork::run(host ? host : isVisible() ? this : parentWidget(), caption, task);
    m_busy = false;
    // A load that takes over an unfinished record may have put another session in place.
    m_session = &m_draw->session();
    placeDeferredRows();
}

void DrawScreen::placeDeferredRows()
{
    if (m_placeRowsAfterWork) {
        m_placeRowsAfterWork = false;
        placeRows();
    }
}

DrawSession::Outcome DrawScreen::record(const QString &caption, const RecordedDraw::Step &step)
{
    if (!step.write)
        return step.refused;
    return recordMade(caption, [&step] { return step; });
}

DrawSession::Outcome DrawScreen::recordMade(const QString &caption, const std::function<RecordedDraw::Step()> &makeStep)
{
    RecordedDraw::Step step;
    DrawSession::Outcome outcome;
    BackgroundWork::run(
        isVisible() ? this : parentWidget(), caption,
        [&](BackgroundWork::Progress &) {
            step = makeStep();
            outcome = step.write ? step.write() : step.refused;
        },
        BackgroundWork::Closing::AfterTheWork);
    if (step.write && outcome.ok && step.written)
        step.written();
    return outcome;
}

void DrawScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        parkFocus();
}

bool DrawScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (m_busy || m_starting)
        return false;
    // A double click on the band unlocks the buttons, also on a button that
    // is disabled (Qt hands such clicks to no one but this filter).
    if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonPress)
        return m_buttonBand->unlockOnDoubleClick(watched, event);
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return false;
    // A key that takes effect is consumed here, so it is not seen again while
    // it travels up to the parents of the focused control; any other key
    // goes on to that control unchanged.
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_CapsLock && m_session->drawState() == DrawSession::Ready) {
        startDraw(); // started or refused with a message: either way the key is spent
        return true;
    }
    if (key == Qt::Key_Space && m_session->drawState() == DrawSession::Rolling) {
        revealDraw();
        return true;
    }
    return false;
}

void DrawScreen::parkFocus()
{
    m_focusHolder->setFocus(Qt::OtherFocusReason);
}

void DrawScreen::letEventsRun()
{
    QApplication::processEvents();
}

void DrawScreen::pressButton(ButtonBand::Button button)
{
    // A step under way (its record line being written) takes no other.
    if (BackgroundWork::running())
        return;
    parkFocus();
    switch (button) {
    case SaveButton:
        saveResults();
        break;
    case PrintButton:
        printResults();
        break;
    case ShowButton:
        showResults();
        break;
    case ScrollButton:
        startScroll();
        break;
    case StopButton:
        stopScroll();
        break;
    case FasterButton:
        speedUp();
        break;
    case SlowerButton:
        slowDown();
        break;
    case ParametersButton:
        openParameters();
        break;
    case NextBatchButton:
        nextBatch();
        break;
    case ExitButton:
        exitDraw();
        break;
    case ButtonCount:
        break;
    }
}

void DrawScreen::unlockButtons()
{
    m_buttonBand->unlockButtons();
}

bool DrawScreen::load(const std::function<void()> &stopPictureShow, const std::function<void()> &show)
{
    if (stopPictureShow)
        stopPictureShow();
    // The settings are read and CurrentGroupName set on a copy, put back once the load is over.
    Globals settings = globals();
    DrawSession::Outcome outcome;
    // The controls are built, and the screen shown, on this thread while the worker reads the
    // lists: the first turn of the waiting loop does it (neither touches the session), so the
    // first paint is done beside the read. A turn that comes after the load (no thread could be
    // had) does nothing.
    const auto hiddenWhileLoading = std::make_shared<QList<QPointer<QWidget>>>();
    const auto loading = std::make_shared<bool>(true);
    QMetaObject::invokeMethod(
        this,
        [this, show, hiddenWhileLoading, loading] {
            if (!*loading)
                return;
            buildOnce();
            if (show)
                showWhileLoading(show, hiddenWhileLoading.get());
        },
        Qt::QueuedConnection);
    runBusy(
        QStringLiteral("正在打开摇号界面…"),
        [&](BackgroundWork::Progress &) {
            outcome = m_draw->open(settings);
            if (!outcome.ok && m_houses)
                outcome = loadWithOneListMissing(outcome, settings);
        },
        show ? this : nullptr);
    *loading = false;
    buildOnce(); // a load over before the loop turned
    for (const QPointer<QWidget> &control : std::as_const(*hiddenWhileLoading)) {
        if (control)
            control->show();
    }
    globals() = settings;
    // A screen that takes over a batch a crash left unsaved works on the restored session.
    m_session = &m_draw->session();
    if (!outcome.ok) {
        if (!outcome.message.isEmpty())
            m_services.dialogs->error(this, outcome.message);
        return false;
    }
    showTitle();
    showPanelTexts();
    showCounts();
    showVerification();
    setResultText(m_session->resultBoxText());
    placeResultBox();
    m_rollTimer->setInterval(0);
    m_scrollTimer->setInterval(0);
    if (m_draw->resumed()) {
        // The restored batch stands revealed and unsaved, as after the reveal key.
        showRevealedBand();
        m_restored = true;
        showTitle();
        m_services.dialogs->inform(this, outcome.message);
        return true;
    }
    // Before anything can be drawn, the hall sees what the draw is committed to.
    showOpening();
    // The lists loaded, but some lines were malformed: the operator should know.
    if (!outcome.message.isEmpty())
        m_services.dialogs->error(this, outcome.message);
    return true;
}

void DrawScreen::showOpening()
{
    m_openingPanel->showDraw(*m_draw);
    m_openingPanel->setVisible(m_draw->batchesStarted() == 0);
    if (m_openingPanel->isVisible())
        m_openingPanel->raise();
    showVerification();
}

void DrawScreen::printNotice()
{
    if (BackgroundWork::running())
        return;
    const DrawSession::Outcome printed = record(QStringLiteral("正在记录公示单的打印…"), m_draw->printNoticeStep());
    if (!printed.ok) {
        m_services.dialogs->inform(this, printed.message);
        return;
    }
    OpeningNotice::Notice notice;
    notice.drawTitle = globals().DrawTitle;
    notice.currentGroupName = m_session->currentGroupName();
    notice.opening = m_draw->openingNumber();
    notice.openedAt = m_draw->openedAt();
    if (!m_draw->applicantListFingerprint().isEmpty())
        notice.lists.append({QStringLiteral("申购名单"), m_draw->applicantListFile(), m_session->poolSize(),
                             m_draw->applicantListFingerprint()});
    if (!m_draw->houseListFingerprint().isEmpty())
        notice.lists.append({QStringLiteral("房源编号"), m_draw->houseListFile(), m_session->housePoolSize(),
                             m_draw->houseListFingerprint()});
    notice.commitment = m_draw->commitment();
    notice.programHash = ProgramIdentity::executableHash();
    notice.version = ProgramIdentity::version();
    // The notice's own line is the record's last: its hash on the signed paper pins the opening.
    notice.recordHash = m_draw->record().lastLineHash();
    notice.printTime = QDateTime::currentDateTime();
    showOpening();
    QPrinter *noticePrinter = printer();
    if (!isA4Portrait(*noticePrinter)) {
        m_services.dialogs->message(this, QApplication::applicationDisplayName(),
                                    QStringLiteral("请设置打印页面为纵向，纸张为A4！"), Dialogs::Icon::None);
        m_services.dialogs->printerSetup(this, noticePrinter);
    }
    if (!isA4Portrait(*noticePrinter))
        return;
    if (m_preview) {
        m_preview->close();
        delete m_preview.data();
    }
    auto *preview = new QPrintPreviewDialog(noticePrinter, this);
    preview->setObjectName(QStringLiteral("OpeningNoticePreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(notice.currentGroupName + notice.titleText());
    connect(preview, &QPrintPreviewDialog::paintRequested, this, [this, notice](QPrinter *device) {
        QString failure;
        if (!OpeningNotice::paint(notice, device, &failure))
            m_services.dialogs->error(this, failure);
    });
    m_preview = preview;
    preview->setWindowState(preview->windowState() | Qt::WindowMaximized);
    preview->open();
}

void DrawScreen::declareCommitmentShown()
{
    if (BackgroundWork::running())
        return;
    const DrawSession::Outcome shown = record(QStringLiteral("正在记录承诺值的公示…"), m_draw->showCommitmentStep());
    if (!shown.ok) {
        m_services.dialogs->error(this, shown.message);
        return;
    }
    showOpening();
    m_openingPanel->focusNumbers();
}

void DrawScreen::enterNotaryNumbers()
{
    if (BackgroundWork::running())
        return;
    const NotaryNumbers::Reading reading = NotaryNumbers::read(m_openingPanel->typedNumbers());
    if (!reading.ok() || reading.canonical.isEmpty()) {
        m_services.dialogs->inform(this, reading.ok() ? QStringLiteral("请输入公证随机数。") : reading.problem + u'。');
        m_openingPanel->focusNumbers();
        return;
    }
    // Asked in the one spelling that will be recorded, shown and printed.
    const int digits = NotaryNumbers::digitCount(reading.canonical);
    const QString question =
        digits < NotaryNumbers::MinimumDigits
            ? QStringLiteral("公证随机数“%1”只有%2位数字，应至少%3位。仍然使用这组数字？确认后不能再改。")
                  .arg(reading.canonical)
                  .arg(digits)
                  .arg(NotaryNumbers::MinimumDigits)
            : QStringLiteral("公证随机数为“%1”，确认后不能再改。是否确认？").arg(reading.canonical);
    if (!m_services.dialogs->ask(this, question, Dialogs::Answer::No)) {
        m_openingPanel->focusNumbers();
        return;
    }
    const DrawSession::Outcome entered =
        record(QStringLiteral("正在记录公证随机数…"), m_draw->setNotaryNumbersStep(reading.canonical));
    if (!entered.ok) {
        m_services.dialogs->inform(this, entered.message);
        return;
    }
    showOpening();
    parkFocus();
}

void DrawScreen::typeNotaryNumbers(const QString &typed)
{
    m_openingPanel->showTyped(typed);
    enterNotaryNumbers();
}

void DrawScreen::goWithoutNotaryNumbers()
{
    if (BackgroundWork::running())
        return;
    if (!m_services.dialogs->ask(this, NotaryNumbers::withoutStatement(), Dialogs::Answer::No))
        return;
    const DrawSession::Outcome declined =
        record(QStringLiteral("正在记录公证随机数…"), m_draw->declineNotaryNumbersStep());
    if (!declined.ok) {
        m_services.dialogs->inform(this, declined.message);
        return;
    }
    showOpening();
    parkFocus();
}

// The menu opens a normal house draw when either of the group's two lists
// exists. The missing one is taken as empty, so the screen is fully set up and
// the operator is told which file is missing.
DrawSession::Outcome DrawScreen::loadWithOneListMissing(const DrawSession::Outcome &failure, Globals &settings)
{
    const int choice = settings.MenuChoice;
    if (choice < 1 || choice > 6 || choice % 2 == 0)
        return failure;
    const QString group = settings.groupName((choice + 1) / 2);
    const DrawDataFiles files(m_services.folder);
    const QString applicantPath = files.applicantListPath(group);
    const QString housePath = files.houseListPath(group);
    const bool applicants = DrawDataFiles::exists(applicantPath);
    if (applicants == DrawDataFiles::exists(housePath))
        return failure; // both there (then the failure is another) or neither
    DrawDataFiles::ListRead read = DrawDataFiles::readList(applicants ? applicantPath : housePath);
    if (!read.ok())
        return {false, read.error};
    DrawSession &session = m_draw->session();
    session.setUp(settings.DrawTitle, group, false, applicants ? read.lines : EncodedLines(),
                  applicants ? EncodedLines() : read.lines);
    settings.CurrentGroupName = session.currentGroupName();
    const DrawSession::Outcome recorded = m_draw->beginRecord();
    if (!recorded.ok)
        return recorded;
    const QString missing = applicants ? housePath : applicantPath;
    return {true, QStringLiteral("找不到%1文件“%2”，本组按空的%1打开摇号界面。")
                      .arg(applicants ? QStringLiteral("房源编号") : QStringLiteral("申购名单"),
                           QDir::toNativeSeparators(missing))};
}

void DrawScreen::startDraw()
{
    // The session is the worker's while a step runs: it is not even looked at then.
    if (BackgroundWork::running() || m_session->drawState() != DrawSession::Ready)
        return;
    if (m_session->hasUnsavedBatch()) {
        // A batch that cannot be drawn is refused before the revealed one is put at stake.
        const DrawSession::Outcome check = m_session->checkBatch();
        if (!check.ok) {
            m_services.dialogs->inform(this, check.message);
            return;
        }
        if (!settleUnsavedBatch(true, restartQuestion()))
            return;
    }
    // The copies of the lists are written while the screen is shown; a start key pressed before
    // they are on the disk waits for them with the window repainting.
    if (m_draw->listCopiesPending())
        runBusy(QStringLiteral("正在保存名单副本…"),
                [&](BackgroundWork::Progress &) { (void)m_draw->settleListCopies(); });
    // The picks (a while in a list of a million) are made on the worker, then the line written
    // there; the batch rolls on the screen only once its line is on the disk.
    m_starting = true;
    const DrawSession::Outcome outcome =
        recordMade(QStringLiteral("正在记录本批开始…"), [this] { return m_draw->startDrawStep(); });
    m_starting = false;
    placeDeferredRows();
    if (!outcome.ok) {
        if (!outcome.message.isEmpty())
            m_services.dialogs->inform(this, outcome.message);
        // A batch drawn but not recorded must not be shown: the draw stops here.
        if (m_session->drawState() == DrawSession::Rolling)
            m_buttonBand->setButtons({ExitButton}, {SaveButton, PrintButton, ShowButton, ScrollButton, StopButton,
                                                    FasterButton, SlowerButton, ParametersButton, NextBatchButton});
        return;
    }
    // The panels belong to the time between batches: they close showing what is drawn.
    m_parametersPanel->hide();
    m_openingPanel->hide();
    showPanelTexts();
    parkFocus();
    // The buttons and timers change before queued events run, so a reveal key
    // already waiting in the queue finds the screen fully rolling.
    m_buttonBand->setButtons({}, {SaveButton, PrintButton, ShowButton, ScrollButton, StopButton, FasterButton,
                                  SlowerButton, ParametersButton, NextBatchButton, ExitButton});
    m_rollTimer->setEnabled(true);
    m_scrollTimer->setEnabled(true);
    m_rollTimer->setInterval(kRollInterval);
    letEventsRun();
}

void DrawScreen::revealDraw()
{
    if (BackgroundWork::running() || m_session->drawState() != DrawSession::Rolling)
        return;
    // The winners are on the disk in the record before the audience sees them. The line (all
    // the batch's winners) is written and synced on a worker while the rows go on rolling, and
    // the winners show the moment it is there.
    const RecordedDraw::RevealJob write = m_draw->revealWrite();
    if (!write)
        return;
    DrawSession::Outcome outcome;
    BackgroundWork::run(isVisible() ? this : parentWidget(), QStringLiteral("正在记录摇号结果…"),
                        [&](BackgroundWork::Progress &) { outcome = write(); });
    if (outcome.ok)
        m_draw->revealShown();
    if (!outcome.ok) {
        m_services.dialogs->error(this, outcome.message);
        return;
    }
    parkFocus();
    m_rollTimer->setInterval(0);
    setResultText(m_session->resultBoxText());
    showRevealedBand();
    letEventsRun();
}

void DrawScreen::showRevealedBand()
{
    // The scroll lets the notary see the whole batch before it is saved.
    m_buttonBand->setButtons({SaveButton, ShowButton, ScrollButton, StopButton, NextBatchButton, ExitButton},
                             {PrintButton, FasterButton, SlowerButton, ParametersButton});
}

void DrawScreen::rollTick()
{
    // The session is the worker's while a save runs.
    if (m_busy || m_starting)
        return;
    if (m_session->rollTick())
        setResultText(m_session->resultBoxText());
}

void DrawScreen::scrollTick()
{
    if (m_busy || m_starting)
        return;
    m_session->scrollTick();
    placeResultBox();
}

void DrawScreen::applyParameters()
{
    if (BackgroundWork::running())
        return;
    const DrawSession::Outcome allowed = m_session->parametersAllowed();
    if (!allowed.ok) {
        m_services.dialogs->inform(this, allowed.message);
        hideParameters();
        showPanelTexts();
        return;
    }
    const DrawSession::PanelTexts texts = m_parametersPanel->texts();
    const DrawSession::Outcome outcome =
        record(QStringLiteral("正在记录摇号参数…"), m_draw->applyParametersStep(texts));
    if (!outcome.ok) {
        // The panel stays open on the refused value.
        m_services.dialogs->inform(this, outcome.message);
        m_parametersPanel->show();
        return;
    }
    showTitle();
    showCounts();
    showVerification();
    parkFocus();
    m_parametersPanel->hide();
    placeResultBox();
}

void DrawScreen::prepareNextBatch()
{
    if (!m_session->prepareNextBatch())
        return;
    m_buttonBand->setButtons({ParametersButton}, {SaveButton, PrintButton, ShowButton, ScrollButton, StopButton,
                                                  FasterButton, SlowerButton, NextBatchButton});
    setResultText(m_session->resultBoxText());
    placeResultBox();
    m_rollTimer->setInterval(0);
    m_rollTimer->setEnabled(false);
    m_scrollTimer->setInterval(0);
    m_scrollTimer->setEnabled(false);
    showTitle();
    showPanelTexts();
    showCounts();
    letEventsRun();
}

void DrawScreen::saveResults()
{
    // The store writes all of the batch or nothing; only a complete save marks
    // the batch saved and moves the buttons on, so after a failure the
    // operator can press 保存结果 again. A saved batch is never stored twice.
    const DrawSession::Outcome allowed = m_session->saveAllowed();
    if (!allowed.ok) {
        m_services.dialogs->inform(this, allowed.message);
        return;
    }
    DrawSession::Outcome outcome;
    runBusy(QStringLiteral("正在保存…"), [&](BackgroundWork::Progress &) { outcome = m_draw->save(); });
    if (!outcome.ok) {
        m_services.dialogs->error(this, m_session->hasUnsavedBatch()
                                            ? outcome.message +
                                                  QStringLiteral("\n本批摇号结果没有保存，排除问题后请再按“保存结果”。")
                                            : outcome.message);
        return;
    }
    m_buttonBand->setButtons({NextBatchButton, ScrollButton, PrintButton}, {SaveButton});
    showTitle();
    letEventsRun();
}

void DrawScreen::printResults()
{
    if (BackgroundWork::running())
        return;
    const DrawSession::Outcome allowed = m_session->printAllowed();
    if (!allowed.ok) {
        m_services.dialogs->inform(this, allowed.message);
        return;
    }
    // The sheet is built anew from the table, the current titles and the time, read on the worker
    // once the line is written and the table refilled.
    RecordedDraw::Step step = m_draw->printStep();
    ResultReport::Sheet sheet;
    QString error;
    bool loaded = false;
    if (step.write) {
        const Globals &g = globals();
        const ResultReport::Kind kind = m_houses ? ResultReport::Kind::DataReport2 : ResultReport::Kind::DataReport1;
        step.write = [&, write = step.write, kind, folder = m_services.folder, drawTitle = g.DrawTitle,
                      group = g.CurrentGroupName] {
            const DrawSession::Outcome written = write();
            if (written.ok)
                loaded =
                    ResultReport::load(kind, folder, drawTitle, group, QDateTime::currentDateTime(), &sheet, &error);
            return written;
        };
    }
    const DrawSession::Outcome printed = record(QStringLiteral("正在记录结果的打印…"), step);
    if (!printed.ok) {
        m_services.dialogs->error(this, printed.message);
        return;
    }
    letEventsRun();
    if (!loaded) {
        m_services.dialogs->error(this, error);
        return;
    }
    if (!m_draw->applicantListFingerprint().isEmpty())
        sheet.verification.append(QStringLiteral("申购名单指纹 ") + m_draw->applicantListFingerprint());
    if (!m_draw->houseListFingerprint().isEmpty())
        sheet.verification.append(QStringLiteral("房源指纹     ") + m_draw->houseListFingerprint());
    sheet.verification.append(QStringLiteral("承诺值       ") + m_draw->commitment());
    // The numbers in the one spelling the picks used, or the statement that there were none.
    sheet.verification.append(
        (m_draw->notaryNumbers().isEmpty() ? NotaryNumbers::withoutStatement()
                                           : QStringLiteral("公证随机数   ") + m_draw->notaryNumbers()) +
        (m_draw->openingNumber() > 0 ? QStringLiteral("    第%1次打开").arg(m_draw->openingNumber()) : QString()) +
        QStringLiteral("    摇号记录 ") + QFileInfo(m_draw->record().path()).fileName());
    sheet.verification.append(QStringLiteral("程序指纹     ") +
                              ProgramIdentity::shortForm(ProgramIdentity::executableHash()) +
                              QStringLiteral("    版本 ") + ProgramIdentity::version());
    // The sheet printed line is the record's last: its hash on the signed paper pins the record.
    sheet.recordHash = m_draw->record().lastLineHash();
    sheet.batchNumber = m_session->batchNumber();
    // A sheet of a batch not yet stored must not be signed by mistake.
    sheet.unsaved = m_session->hasUnsavedBatch();
    QPrinter *sheetPrinter = printer();
    if (!isA4Portrait(*sheetPrinter)) {
        m_services.dialogs->message(this, QApplication::applicationDisplayName(),
                                    QStringLiteral("请设置打印页面为纵向，纸张为A4！"), Dialogs::Icon::None);
        m_services.dialogs->printerSetup(this, sheetPrinter);
    }
    if (!isA4Portrait(*sheetPrinter))
        return;
    showPreview(sheet);
}

bool DrawScreen::isA4Portrait(const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    return layout.pageSize().id() == QPageSize::A4 && layout.orientation() == QPageLayout::Portrait;
}

// The preview from which the operator prints; a preview still open from an
// earlier print is replaced.
void DrawScreen::showPreview(const ResultReport::Sheet &sheet)
{
    if (m_preview) {
        m_preview->close();
        delete m_preview.data();
    }
    auto *preview = new QPrintPreviewDialog(printer(), this);
    preview->setObjectName(m_houses ? QStringLiteral("DataReport2") : QStringLiteral("DataReport1"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(sheet.unsaved ? sheet.groupTitleText() + QStringLiteral("（未保存）")
                                          : sheet.groupTitleText());
    connect(preview, &QPrintPreviewDialog::paintRequested, this, [this, sheet](QPrinter *device) {
        QString failure;
        if (!ResultReport::print(sheet, device, &failure))
            m_services.dialogs->error(this, failure);
    });
    m_preview = preview;
    preview->setWindowState(preview->windowState() | Qt::WindowMaximized);
    preview->open();
}

void DrawScreen::showResults()
{
    m_session->showResultsHome();
    placeResultBox();
    m_scrollTimer->setInterval(0);
}

void DrawScreen::startScroll()
{
    m_buttonBand->setButtons({StopButton, FasterButton, SlowerButton}, {ScrollButton, ShowButton});
    m_scrollTimer->setInterval(kScrollStart);
}

void DrawScreen::stopScroll()
{
    if (m_scrollTimer->interval() <= 0)
        return;
    m_buttonBand->setButtons({ScrollButton, ShowButton}, {FasterButton, SlowerButton, StopButton});
    m_scrollTimer->setInterval(0);
}

void DrawScreen::speedUp()
{
    const int interval = m_scrollTimer->interval();
    m_scrollTimer->setInterval(interval > kScrollStep ? interval - kScrollStep : 1);
}

void DrawScreen::slowDown()
{
    const int interval = m_scrollTimer->interval();
    if (interval > 0)
        m_scrollTimer->setInterval(std::min(kSlowestScroll, interval + kScrollStep));
}

void DrawScreen::openParameters()
{
    const DrawSession::Outcome allowed = m_session->parametersAllowed();
    if (!allowed.ok) {
        m_services.dialogs->inform(this, allowed.message);
        return;
    }
    m_parametersPanel->show();
    m_parametersPanel->raise();
}

void DrawScreen::hideParameters()
{
    m_parametersPanel->hide();
    parkFocus();
}

void DrawScreen::nextBatch()
{
    const DrawSession::Outcome allowed = m_session->leaveAllowed();
    if (!allowed.ok) {
        m_services.dialogs->inform(this, allowed.message);
        return;
    }
    if (m_session->hasUnsavedBatch() && !settleUnsavedBatch())
        return;
    prepareNextBatch();
}

// The unsaved-batch question. Yes: the operator saves first, false is
// returned (and, going on to a new batch, only saving or leaving is offered).
// No: the batch is recorded as discarded and leaves the screen; false when
// that record could not be written.
bool DrawScreen::settleUnsavedBatch(bool offerSaveOnly, const QString &question)
{
    setProperty(Dialogs::freeAreasProperty(), questionAreas());
    if (m_services.dialogs->ask(this, question.isEmpty() ? unsavedQuestion() : question)) {
        if (offerSaveOnly)
            m_buttonBand->setButtons({SaveButton}, {NextBatchButton, ParametersButton});
        return false;
    }
    return discardBatch();
}

bool DrawScreen::discardBatch()
{
    DrawSession::Outcome outcome;
    runBusy(QStringLiteral("正在作废本批结果…"), [&](BackgroundWork::Progress &) { outcome = m_draw->discard(); });
    if (!outcome.ok) {
        m_services.dialogs->error(this, outcome.message);
        return false;
    }
    m_scrollTimer->setInterval(0);
    setResultText(m_session->resultBoxText());
    placeResultBox();
    m_buttonBand->setButtons({ParametersButton, ExitButton}, {SaveButton, PrintButton, ShowButton, ScrollButton,
                                                              StopButton, FasterButton, SlowerButton, NextBatchButton});
    showTitle();
    return true;
}

void DrawScreen::exitDraw()
{
    close();
}

// 退 出 and closing by the frame (Alt+F4, the window manager) take this one
// path: never while names roll, and never dropping a revealed batch unasked.
void DrawScreen::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    if (!m_closed) {
        const DrawSession::Outcome allowed = m_session->leaveAllowed();
        if (!allowed.ok) {
            m_services.dialogs->inform(this, allowed.message);
            event->ignore();
            return;
        }
        if (m_session->hasUnsavedBatch() && !settleUnsavedBatch(false)) {
            event->ignore();
            return;
        }
    }
    m_closed = true;
    if (m_preview)
        m_preview->close();
    // The record ends with the secret, so anyone can recompute the draw from here on.
    const DrawSession::Outcome closed = record(QStringLiteral("正在结束摇号记录…"), m_draw->closeStep());
    if (!closed.ok)
        m_services.dialogs->error(this, closed.message);
    event->accept();
}

QString DrawScreen::unsavedQuestion()
{
    return QStringLiteral("摇号结果还没有保存，是否保存结果！");
}

QString DrawScreen::restartQuestion()
{
    return unsavedQuestion() + QStringLiteral("\n选“否”：本批结果作废，重新摇号。");
}

// Where a question hides no row: below the last row in sight (over the button band at least),
// then above the first, over the top band.
QVariantList DrawScreen::questionAreas() const
{
    const int bandTop = m_buttonBand->y();
    const int rowsTop = std::max(m_topBand->height(), m_resultBox->y());
    const int rowsBottom = m_resultBox->y() + int(m_resultBox->lines().size()) * m_resultBox->linePitch();
    const int below = std::clamp(rowsBottom, rowsTop, bandTop);
    return {QRect(0, below, width(), height() - below), QRect(0, 0, width(), std::min(rowsTop, bandTop))};
}

void DrawScreen::showTitle()
{
    // A batch restored after a crash says so until it is saved or discarded.
    const bool restored = m_restored && m_session->hasUnsavedBatch();
    m_title->setText(restored ? QStringLiteral("恢复的第%1批　").arg(m_session->batchNumber()) + m_session->title()
                              : m_session->title());
    fitTitle();
}

void DrawScreen::showPanelTexts()
{
    m_parametersPanel->showTexts(m_session->panelTexts());
}

void DrawScreen::showCounts()
{
    m_poolCount->setText(QString::number(m_session->shownPoolCount()));
    m_drawnCount->setText(QString::number(m_session->drawCount()));
    if (m_houseCount)
        m_houseCount->setText(QString::number(m_session->shownHouseCount()));
    // A longer number widens its blank.
    placeControls();
}

void DrawScreen::showVerification()
{
    m_verification->showDraw(*m_draw);
}

// The hall sees the rows in the screen's columns, the ID numbers masked unless the settings say 完整.
void DrawScreen::setResultText(const QString &text)
{
    m_resultBox->setText(ProjectorRows::text(text, ProjectorRows::columns(*m_session, globals().ProjectorFullIds)));
}
