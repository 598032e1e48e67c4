#include "ButtonBand.h"

#include "Twips.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>

namespace {

constexpr int kDesignWidth = 15360;
constexpr int kButtonTop = 10420;
constexpr int kButtonWidth = 1320;
constexpr int kButtonHeight = 720;
constexpr int kButtonGap = 120;

QString buttonCaption(int button)
{
    static const char16_t *const captions[] = {u"保存结果", u"打 印", u"显示结果", u"滚 动",    u"停 止",
                                               u"加 速",    u"减 速", u"参 数",    u"下组摇号", u"退 出"};
    return QString::fromUtf16(captions[button]);
}

} // namespace

ButtonBand::ButtonBand(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Frame2"));
    setAutoFillBackground(true);
    QPalette band = palette();
    band.setColor(QPalette::Window, QColor(0, 0, 255).darker(130));
    setPalette(band);

    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QPushButton(buttonCaption(i), this);
        button->setObjectName(QStringLiteral("Command3_") + QString::number(i));
        button->setEnabled(i == ParametersButton || i == ExitButton);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, i] { emit pressed(Button(i)); });
        m_buttons[i] = button;
    }
    setStyleSheet(QStringLiteral(
        "QPushButton { color: #0a1f6b; background: #f4f6ff; border: 2px solid #c9d2ff; border-radius: 6px; }"
        "QPushButton:hover { background: #ffffff; }"
        "QPushButton:pressed { background: #dfe5ff; }"
        "QPushButton:disabled { color: #7f8bc0; background: #2a3bb8; border-color: #3a4bd0; }"));
}

void ButtonBand::setButtons(std::initializer_list<Button> enabled, std::initializer_list<Button> disabled)
{
    for (Button button : enabled)
        m_buttons[button]->setEnabled(true);
    for (Button button : disabled)
        m_buttons[button]->setEnabled(false);
}

void ButtonBand::unlockButtons()
{
    for (QPushButton *button : m_buttons)
        button->setEnabled(true);
}

bool ButtonBand::unlockOnDoubleClick(QObject *watched, const QEvent *event)
{
    auto *target = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::MouseButtonPress) {
        // A button's own click that starts a double click: its second click is no unlock, even
        // when the first one disabled the button (保存结果 clicked twice saves once, no more).
        m_pressedEnabled = target && target->parentWidget() == this && target->isEnabled() ? target : nullptr;
        m_sincePress.start();
        return false;
    }
    if (event->type() != QEvent::MouseButtonDblClick)
        return false;
    if (target && target == m_pressedEnabled && m_sincePress.elapsed() <= QApplication::doubleClickInterval())
        return true;
    if (target == this || (target && target->parentWidget() == this && !target->isEnabled())) {
        unlockButtons();
        return true;
    }
    return false;
}

void ButtonBand::place(const Twips::Scale &scale, int top, const QSize &screen)
{
    setGeometry(0, top, screen.width(), screen.height() - top);
    const QFont buttonFont = scale.font(Twips::sansFamily(), 14.25, true);
    const int first = (kDesignWidth - (ButtonCount * kButtonWidth + (ButtonCount - 1) * kButtonGap)) / 2;
    for (int i = 0; i < ButtonCount; ++i) {
        m_buttons[i]->setFont(buttonFont);
        const QRect r = scale.rect(first + i * (kButtonWidth + kButtonGap), kButtonTop, kButtonWidth, kButtonHeight);
        m_buttons[i]->setGeometry(r.translated(0, -top));
    }
}
