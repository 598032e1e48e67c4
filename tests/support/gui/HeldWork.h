#pragma once

#include "BackgroundWork.h"

#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <functional>
#include <utility>

// Holds the first background task with the given caption on its worker thread until the test
// has acted: meanwhile the screen's thread turns the event loop the work waits in, and a timer
// of that loop runs the action (input, a close) while the task is still under way. No timing:
// the task goes on only after the action. When ready never holds (a panel that does not
// appear), the action runs after about five seconds anyway, so the test fails instead of hanging.
class HeldWork
{
public:
    HeldWork(QString caption, std::function<void()> action, std::function<bool()> ready = {})
        : m_caption(std::move(caption)), m_action(std::move(action)), m_ready(std::move(ready))
    {
        BackgroundWork::setBeforeTask([this](const QString &caption) {
            if (caption != m_caption || m_taken.exchange(true))
                return;
            m_begun.release();
            m_gate.acquire();
        });
        m_poll.setInterval(1);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }
    ~HeldWork()
    {
        BackgroundWork::setBeforeTask({});
        if (m_holding && !m_acted)
            m_gate.release();
    }
    HeldWork(const HeldWork &) = delete;
    HeldWork &operator=(const HeldWork &) = delete;

    // Whether the action ran while the task was held.
    bool acted() const { return m_acted; }
    // Turns of the event loop seen while the task was held.
    int turns() const { return m_turns; }

private:
    void poll()
    {
        if (!m_holding) {
            if (!m_begun.tryAcquire())
                return;
            m_holding = true;
        }
        ++m_turns;
        if (m_ready && !m_ready() && m_turns < 5000)
            return;
        m_poll.stop();
        m_action();
        m_acted = true;
        m_gate.release();
    }

    QString m_caption;
    std::function<void()> m_action;
    std::function<bool()> m_ready;
    QSemaphore m_begun;
    QSemaphore m_gate;
    std::atomic<bool> m_taken{false};
    QTimer m_poll;
    bool m_holding = false;
    bool m_acted = false;
    int m_turns = 0;
};
