#pragma once

#include <QObject>
#include <QTimer>

// A timer with the system's meaning of the interval: 0 means no ticks (a
// QTimer with interval 0 would fire continuously). Ticks also need the timer
// enabled. Screens connect ticked() to public tick handlers that tests call.
class IntervalTimer : public QObject
{
    Q_OBJECT
public:
    explicit IntervalTimer(QObject *parent = nullptr, int interval = 0);

    int interval() const { return m_interval; }
    void setInterval(int milliseconds);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isTicking() const { return m_timer.isActive(); }

signals:
    void ticked();

private:
    void update();

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = true;
};
