#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;

// What a window shows while long work runs for it: a line saying what is being done over a
// progress bar, in a light frame in the middle of the window, above everything else on it.
class BusyPanel : public QFrame
{
    Q_OBJECT
public:
    explicit BusyPanel(QWidget *window);

    QLabel *caption() const { return m_caption; }
    QProgressBar *bar() const { return m_bar; }

    // Sizes the panel to its window's font and puts it in the middle of the window.
    void place();

private:
    QLabel *m_caption = nullptr;
    QProgressBar *m_bar = nullptr;
};
