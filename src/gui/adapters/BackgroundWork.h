#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QLabel;
class QProgressBar;
class QWidget;

// Work too long for the screen's thread (reading, checking, shuffling and storing a list,
// loading the draw screen, saving a batch) runs on a worker thread while the screen waits
// for it here. The call stays sequential for the screen, but the event loop keeps turning:
// windows repaint and timers tick. Meanwhile input to every window of the program is dropped
// and closing any of them is refused, so no click or key reaches a screen half way through.
// Work still running after showDelay() shows a panel saying what is being done, with a bar
// that follows the work's progress when it reports any.
//
// The task must not change anything the screen's thread reads while it waits (a list a view
// shows, session state a timer uses): it works on objects of its own, which the caller moves
// into place once run() has returned.
class BackgroundWork
{
public:
    // How far the task got: report() may be called from the worker thread at any time.
    class Progress
    {
    public:
        void report(qint64 done, qint64 total)
        {
            m_total.store(total, std::memory_order_relaxed);
            m_done.store(done, std::memory_order_relaxed);
        }
        qint64 done() const { return m_done.load(std::memory_order_relaxed); }
        qint64 total() const { return m_total.load(std::memory_order_relaxed); }

    private:
        std::atomic<qint64> m_done{0};
        std::atomic<qint64> m_total{0};
    };
    using Task = std::function<void(Progress &progress)>;

    // A screen's own panel: the frame shown, its caption and its bar.
    struct Panel
    {
        QWidget *frame = nullptr;
        QLabel *caption = nullptr;
        QProgressBar *bar = nullptr;
    };

    // What a close of a window meanwhile does: refused, or done once the work is over (after
    // the caller's own next steps: a step that must not be cut off, such as a record's line).
    enum class Closing
    {
        Refused,
        AfterTheWork,
    };

    // Shows a panel of its own in the middle of host's window; none when host is null or hidden.
    static void run(QWidget *host, const QString &caption, const Task &task, Closing closing = Closing::Refused);
    // Shows the screen's own panel, hidden again afterwards.
    static void run(const Panel &panel, const QString &caption, const Task &task);

    // Whether some work is under way (the screens ignore their own calls meanwhile).
    static bool running();

    // How long work runs before its panel appears, in milliseconds (100).
    static int showDelay();
    static void setShowDelay(int milliseconds);
    // Called on the worker thread before each task with its caption, so a test can hold a task
    // while it sends input; an empty function removes it.
    static void setBeforeTask(std::function<void(const QString &caption)> hook);

    // Frees value on a worker thread: dropping a large list would hold the screen up. value must
    // hold no object that lives in the screen's thread (no widget or timer).
    template <typename T> static void drop(T &&value)
    {
        // Moved out inside the job, so the contents die on the worker whichever copy of the job is last.
        dropOnWorker([held = std::make_shared<T>(std::move(value))] { T dropped = std::move(*held); });
    }
    // Puts value in place of target; the old value is dropped as above.
    template <typename T> static void replace(T &target, T &&value)
    {
        using std::swap;
        swap(target, value);
        drop(std::move(value));
    }

private:
    static void dropOnWorker(std::function<void()> job);
};
