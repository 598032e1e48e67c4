/*
 * Runs tasks through BackgroundWork against a small real window and checks what the operator could
 * see and do meanwhile. In the tests with a HeldWork hook, the hook is built before the run and
 * acts while the work with its caption is held; it stores what it finds in locals. The
 * expectations read those locals once run has returned. Locals that would pass by default start at
 * the failing value, so a hook that did not act cannot look like a success. The last test watches
 * instead which thread destroys a replaced value.
 */
#include "BackgroundWork.h"
#include "HeldWork.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

const QString kCaption = QStringLiteral("正在读取…");

// A window with a button and a box, as a screen that starts long work.
struct Window
{
    Window()
    {
        auto *layout = new QVBoxLayout(&widget);
        button = new QPushButton(QStringLiteral("输入数据库"), &widget);
        box = new QLineEdit(&widget);
        layout->addWidget(button);
        layout->addWidget(box);
        // The lambda keeps this, so a Window has to stay where it was built; its QWidget member
        // already rules out copying.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        widget.resize(600, 400);
        widget.show();
        QApplication::processEvents();
    }
    // Looked up afresh at each call, because the panel exists only during the work; the result is
    // null before and after it.
    QWidget *panel() const { return widget.findChild<QWidget *>(QStringLiteral("BusyPanel")); }
    QLabel *panelCaption() const { return widget.findChild<QLabel *>(QStringLiteral("BusyCaption")); }
    QProgressBar *panelBar() const { return widget.findChild<QProgressBar *>(QStringLiteral("BusyBar")); }

    QWidget widget;
    QPushButton *button = nullptr;
    QLineEdit *box = nullptr;
    int clicks = 0;
};

TEST(BackgroundWork, LoopTurnsInputIsDroppedAndClosingRefusedWhileTheWorkRuns)
{
    Window w;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // An interval of 0 fires on each turn of the event loop, so a count above 0 inside the hook
    // proves that the loop was turning.
    ticker.start(0);
    bool closed = true;
    int ticksWhileHeld = 0;
    bool runningWhileHeld = false;
    HeldWork held(kCaption, [&] {
        ticksWhileHeld = ticks;
        runningWhileHeld = BackgroundWork::running();
        QTest::mouseClick(w.button, Qt::LeftButton);
        QTest::keyClicks(w.box, QStringLiteral("abc"));
        QTest::keyClick(w.box, Qt::Key_Escape);
        closed = w.widget.close();
    });
    QThread *worker = nullptr;
    int result = 0;
    // The task writes worker and result without a lock; they are read only after run has returned.
    BackgroundWork::run(&w.widget, kCaption, [&](BackgroundWork::Progress &) {
        worker = QThread::currentThread();
        result = 42;
    });
    ticker.stop();

    EXPECT_TRUE(held.acted());
    EXPECT_GT(ticksWhileHeld, 0) << "a timer fired while the work ran";
    EXPECT_TRUE(runningWhileHeld);
    EXPECT_FALSE(BackgroundWork::running());
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_EQ(result, 42);
    EXPECT_EQ(w.clicks, 0);
    EXPECT_TRUE(w.box->text().isEmpty());
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w.widget.isVisible());
    // Afterwards input reaches the window again.
    QTest::mouseClick(w.button, Qt::LeftButton);
    // Exactly 1: had the click made during the work been kept and delivered late, this would be 2.
    EXPECT_EQ(w.clicks, 1);
    EXPECT_TRUE(w.widget.close());
}

TEST(BackgroundWork, PanelShowsTheCaptionAndFollowsTheProgress)
{
    Window w;
    // The task reports a quarter done, then waits until the screen's thread has seen it (or gave up).
    QSemaphore seen;
    QString caption;
    int maximum = -1;
    int value = -1;
    int turns = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The bar is asked only once the panel exists, since panelBar() would be null before that.
        const bool shown = w.panel() && w.panel()->isVisible() && w.panelBar()->maximum() == 400;
        // Gives up at the 5000th miss, so a panel that does not appear ends in failed expectations
        // and not in a hang.
        if (!shown && ++turns < 5000)
            return;
        watch.stop();
        if (w.panel()) {
            caption = w.panelCaption()->text();
            maximum = w.panelBar()->maximum();
            value = w.panelBar()->value();
        }
        // Needed after giving up too: the task blocks in acquire() until this, and run waits for
        // the task.
        seen.release();
    });
    watch.start(1);
    BackgroundWork::run(&w.widget, QStringLiteral("正在保存…"), [&](BackgroundWork::Progress &progress) {
        progress.report(0, 400);
        progress.report(100, 400);
        seen.acquire();
    });
    EXPECT_EQ(caption, QStringLiteral("正在保存…"));
    EXPECT_EQ(maximum, 400);
    EXPECT_EQ(value, 100);
    // The panel is made for the work and gone with it.
    EXPECT_EQ(w.panel(), nullptr);
}

// A hook holds only the caption it names.
TEST(BackgroundWork, HeldWorkHoldsOnlyItsCaption)
{
    Window w;
    HeldWork held(QStringLiteral("正在保存…"), [] {});
    BackgroundWork::run(&w.widget, kCaption, [](BackgroundWork::Progress &) {});
    EXPECT_FALSE(held.acted());
    BackgroundWork::run(&w.widget, QStringLiteral("正在保存…"), [](BackgroundWork::Progress &) {});
    EXPECT_TRUE(held.acted());
}

TEST(BackgroundWork, NothingAppearsBeforeTheDelay)
{
    Window w;
    // The delay is shared by all tests in the process, so the old value is kept and put back after
    // the run.
    const int delay = BackgroundWork::showDelay();
    BackgroundWork::setShowDelay(60 * 60 * 1000);
    bool panelSeen = true;
    int turns = 0;
    HeldWork held(kCaption, [&] {
        panelSeen = w.panel() != nullptr;
        turns = 1;
    });
    BackgroundWork::run(&w.widget, kCaption, [](BackgroundWork::Progress &) {});
    BackgroundWork::setShowDelay(delay);
    EXPECT_TRUE(held.acted());
    EXPECT_EQ(turns, 1);
    EXPECT_FALSE(panelSeen);
}

// A screen's own panel is shown with the caption, hidden afterwards, and its bar keeps the last figures.
TEST(BackgroundWork, ScreensOwnPanelKeepsTheLastFigures)
{
    Window w;
    auto *frame = new QWidget(&w.widget);
    auto *label = new QLabel(QStringLiteral("正在进行数据导入。。。"), frame);
    auto *bar = new QProgressBar(frame);
    frame->hide();
    bool shown = false;
    QString caption;
    HeldWork held(
        kCaption,
        [&] {
            shown = frame->isVisible();
            caption = label->text();
        },
        [&] { return frame->isVisible(); });
    BackgroundWork::run(BackgroundWork::Panel{frame, label, bar}, kCaption,
                        [](BackgroundWork::Progress &progress) { progress.report(7, 7); });
    EXPECT_TRUE(shown);
    EXPECT_EQ(caption, kCaption);
    // isVisibleTo looks at the frame's own hidden state, whether or not the window itself is on
    // screen.
    EXPECT_FALSE(frame->isVisibleTo(&w.widget));
    EXPECT_EQ(bar->maximum(), 7);
    EXPECT_EQ(bar->value(), 7);
}

// The value replaced is freed on a worker, never on the screen's thread.
TEST(BackgroundWork, ReplacedValueIsFreedOnAWorker)
{
    struct Tracked
    {
        // Shared with the test, so the record outlives the value whose destruction it notes.
        std::shared_ptr<std::atomic<QThread *>> freedOn;
        bool owner = false;
        Tracked(std::shared_ptr<std::atomic<QThread *>> f, bool o) : freedOn(std::move(f)), owner(o) {}
        // Ownership moves and the pointer is copied: the emptied source has owner false and leaves
        // no trace when destroyed.
        Tracked(Tracked &&other) noexcept : freedOn(other.freedOn), owner(std::exchange(other.owner, false)) {}
        Tracked &operator=(Tracked &&other) noexcept
        {
            // Overwrites the old record without storing a thread, so an old value merely assigned
            // over, not first moved out, would leave oldFreedOn null and fail the test.
            freedOn = other.freedOn;
            owner = std::exchange(other.owner, false);
            return *this;
        }
        ~Tracked()
        {
            if (owner)
                freedOn->store(QThread::currentThread());
        }
    };
    auto oldFreedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    auto newFreedOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    Tracked held(oldFreedOn, true);
    BackgroundWork::replace(held, Tracked(newFreedOn, true));
    // The old value may still be waiting for its worker when replace returns; reading before the
    // pool is done could find null.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_NE(oldFreedOn->load(), nullptr);
    EXPECT_NE(oldFreedOn->load(), QThread::currentThread());
    // The new value is still owned by held here; its record is written only when held goes at the
    // end of the test.
    EXPECT_EQ(newFreedOn->load(), nullptr) << "the new value is in place";
    EXPECT_EQ(held.freedOn, newFreedOn);
}

} // namespace
