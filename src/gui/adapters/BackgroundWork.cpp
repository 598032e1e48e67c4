#include "BackgroundWork.h"

#include "BusyPanel.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QProgressBar>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace {

// How often the bar follows the work's progress.
constexpr int kProgressInterval = 50;

int s_running = 0;
int s_showDelay = 100;

QMutex s_hookLock;
std::function<void(const QString &)> s_beforeTask;

std::function<void(const QString &)> beforeTask()
{
    const QMutexLocker locker(&s_hookLock);
    return s_beforeTask;
}

// Drops the operator's input to every window while installed; a close is refused (ignored,
// so the window stays open), not swallowed as if it had happened. Installed last, it sees
// each event before the screens' own filters (the draw screen's key preview).
class InputBlocker : public QObject
{
public:
    explicit InputBlocker(BackgroundWork::Closing closing) : m_closing(closing) { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

    // The windows whose close was put off until after the work: each is closed again once the
    // caller's step is over (queued, so that step ends first).
    void closeDeferred() const
    {
        for (const QPointer<QWidget> &window : m_deferred) {
            if (window)
                QMetaObject::invokeMethod(window.data(), [window] { window->close(); }, Qt::QueuedConnection);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            if (m_closing == BackgroundWork::Closing::AfterTheWork) {
                QWidget *window = windowOf(watched);
                if (window && !m_deferred.contains(window))
                    m_deferred.append(window);
            }
            event->ignore();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

private:
    // A close reaches a top-level widget's native window first, then the widget.
    static QWidget *windowOf(QObject *watched)
    {
        if (auto *widget = qobject_cast<QWidget *>(watched))
            return widget->isWindow() ? widget : nullptr;
        if (auto *window = qobject_cast<QWindow *>(watched)) {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->windowHandle() == window)
                    return widget;
            }
        }
        return nullptr;
    }

    BackgroundWork::Closing m_closing;
    QList<QPointer<QWidget>> m_deferred;
};

// The bar's range is an int: a larger count is shown in proportion.
void showProgress(QProgressBar *bar, const BackgroundWork::Progress &progress)
{
    const qint64 total = progress.total();
    if (total <= 0) {
        bar->setRange(0, 0); // no progress reported: the bar just shows that work goes on
        return;
    }
    const qint64 done = std::clamp<qint64>(progress.done(), 0, total);
    constexpr qint64 kLargest = std::numeric_limits<int>::max();
    if (total <= kLargest) {
        bar->setRange(0, int(total));
        bar->setValue(int(done));
    } else {
        bar->setRange(0, int(kLargest));
        bar->setValue(int(double(done) / double(total) * double(kLargest)));
    }
}

// The panel the work is shown on: the screen's own, or one made over the host's window once shown.
class PanelShown
{
public:
    PanelShown(const BackgroundWork::Panel &panel, QWidget *host, const QString &caption)
        : m_frame(panel.frame), m_caption(panel.caption), m_bar(panel.bar), m_host(host), m_text(caption)
    {}
    ~PanelShown()
    {
        if (m_made)
            delete m_made.data();
        else if (m_frame)
            m_frame->hide();
    }

    void show()
    {
        if (!m_frame && m_host && m_host->isVisible()) {
            m_made = new BusyPanel(m_host->window());
            m_made->place();
            m_frame = m_made;
            m_caption = m_made->caption();
            m_bar = m_made->bar();
        }
        if (!m_frame)
            return;
        if (m_caption)
            m_caption->setText(m_text);
        m_frame->show();
        m_frame->raise();
    }
    // Also after the work: the screen's own bar keeps the last figures.
    void follow(const BackgroundWork::Progress &progress)
    {
        if (m_bar)
            showProgress(m_bar, progress);
    }

private:
    QPointer<QWidget> m_frame;
    QPointer<QLabel> m_caption;
    QPointer<QProgressBar> m_bar;
    QPointer<QWidget> m_host;
    QPointer<BusyPanel> m_made;
    QString m_text;
};

void runShown(PanelShown &shown, const QString &caption, const BackgroundWork::Task &task,
              BackgroundWork::Closing closing = BackgroundWork::Closing::Refused)
{
    BackgroundWork::Progress progress;
    const InputBlocker blocker(closing);
    ++s_running;
    const std::function<void(const QString &)> hook = beforeTask();
    QEventLoop loop;
    // A plain thread, started and joined: the hand-over of the task's objects both ways is the
    // thread's start and its join, which every race checker sees.
    std::thread worker;
    try {
        worker = std::thread([&] {
            if (hook)
                hook(caption);
            task(progress);
            // Queued to the screen's thread: a task that ends before the loop turns still ends it.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error &) {
        // No thread to be had: the work runs here, and the window waits for it.
        if (hook)
            hook(caption);
        task(progress);
        shown.follow(progress);
        --s_running;
        return;
    }
    QTimer progressTimer;
    progressTimer.setInterval(kProgressInterval);
    QObject::connect(&progressTimer, &QTimer::timeout, [&] { shown.follow(progress); });
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, [&] {
        shown.show();
        shown.follow(progress);
        progressTimer.start();
    });
    showTimer.start(s_showDelay);

    loop.exec();
    // The loop also ends when the application is told to quit: the task's objects live here,
    // so it must be over before this returns.
    worker.join();
    shown.follow(progress);
    --s_running;
    blocker.closeDeferred();
}

} // namespace

void BackgroundWork::run(QWidget *host, const QString &caption, const Task &task, Closing closing)
{
    PanelShown shown(Panel{}, host, caption);
    runShown(shown, caption, task, closing);
}

void BackgroundWork::run(const Panel &panel, const QString &caption, const Task &task)
{
    PanelShown shown(panel, nullptr, caption);
    runShown(shown, caption, task);
}

bool BackgroundWork::running()
{
    return s_running > 0;
}

int BackgroundWork::showDelay()
{
    return s_showDelay;
}

void BackgroundWork::setShowDelay(int milliseconds)
{
    s_showDelay = milliseconds;
}

void BackgroundWork::setBeforeTask(std::function<void(const QString &caption)> hook)
{
    const QMutexLocker locker(&s_hookLock);
    s_beforeTask = std::move(hook);
}

void BackgroundWork::dropOnWorker(std::function<void()> job)
{
    QThreadPool::globalInstance()->start(std::move(job));
}
