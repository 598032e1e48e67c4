#pragma once

#include <QLabel>

// A caption with a blank in which a number label sits, such as
// "本组参选数量      户". The run of spaces is drawn as a gap of a chosen width,
// so the number fits whatever the font makes of a space; text() stays the
// caption as written.
class CaptionLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CaptionLabel(const QString &text, QWidget *parent = nullptr);

    void setGapWidth(int pixels);
    int gapWidth() const { return m_gap; }
    // Pixels from the left edge to the start of the gap.
    int gapLeft() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString before() const;
    QString after() const;

    int m_gap = 0;
};
