#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>

#include <initializer_list>

class QPushButton;

namespace Twips {
class Scale;
}

// The band of the ten buttons along the foot of the draw screen. The buttons
// take no focus, so the draw's keys never press one; a double click on the
// band, or on a disabled button of it, unlocks them all.
// System name: Frame2 (its objectName); its buttons are Command3_0 to Command3_9.
class ButtonBand : public QFrame
{
    Q_OBJECT
public:
    // The ten buttons in their order on the band.
    enum Button {
        SaveButton,
        PrintButton,
        ShowButton,
        ScrollButton,
        StopButton,
        FasterButton,
        SlowerButton,
        ParametersButton,
        NextBatchButton,
        ExitButton,
        ButtonCount
    };

    explicit ButtonBand(QWidget *parent);

    QPushButton *button(Button button) const { return m_buttons[button]; }
    void setButtons(std::initializer_list<Button> enabled, std::initializer_list<Button> disabled);
    void unlockButtons();
    // A double click that watched received: true (and the buttons unlocked) when it was on the
    // band or on one of its disabled buttons. Qt hands a click on a disabled button to no one
    // but an application's event filter, so the screen's filter asks here.
    bool unlockOnDoubleClick(QObject *watched, const QEvent *event);

    // The band from top (pixels) to the foot of a screen of the given size, its buttons in a row.
    void place(const Twips::Scale &scale, int top, const QSize &screen);

signals:
    void pressed(ButtonBand::Button button);

private:
    QPushButton *m_buttons[ButtonCount] = {}; // Command3(0) to Command3(9)
    QPointer<QWidget> m_pressedEnabled;       // the enabled button the last press went to
    QElapsedTimer m_sincePress;
};
