/*
 * Builds a caption over a progress bar in a frame and gives them no geometry until place()
 * computes it from the parent window's size and the font height. No layout is involved, so after
 * the window is resized the panel keeps its old position until place() runs again.
 */
#include "BusyPanel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

BusyPanel::BusyPanel(QWidget *window) : QFrame(window)
{
    setObjectName(QStringLiteral("BusyPanel"));
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette light = palette();
    light.setColor(QPalette::Window, QColor(192, 192, 255));
    light.setColor(QPalette::WindowText, Qt::black);
    setPalette(light);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("BusyCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("BusyBar"));
    m_bar->setTextVisible(false);
    // An empty range makes Qt show a moving busy bar until real figures arrive.
    m_bar->setRange(0, 0);
}

void BusyPanel::place()
{
    const QWidget *window = parentWidget();
    // The window's own font: on the projector's draw screen the panel is as legible as the screen.
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    const int margin = line;
    // With a 1200 pixel window and 20 pixel lines the width is max(400, 320) = 400; a 300 pixel
    // window caps it at 300.
    const int width = std::min(window->width(), std::max(window->width() / 3, 16 * line));
    const int height = margin + line + line / 2 + line + margin;
    setGeometry((window->width() - width) / 2, (window->height() - height) / 2, width, height);
    m_caption->setGeometry(margin, margin, width - 2 * margin, line);
    m_bar->setGeometry(margin, margin + line + line / 2, width - 2 * margin, line);
    raise();
}
