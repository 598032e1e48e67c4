#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

// Lines of text in the fixed 2:1 font at a fixed pitch per line: the draw
// screens' result box and column heading. Painting the rows ourselves keeps
// every column exact at any scale and keeps a rolling tick cheap (no text
// document is rebuilt, only the lines are replaced).
class RowBox : public QWidget
{
    Q_OBJECT
public:
    explicit RowBox(QWidget *parent = nullptr);

    // The whole text; lines are separated by CR LF (a lone LF also breaks a line).
    QString text() const { return m_text; }
    void setText(const QString &text);
    QStringList lines() const { return m_lines; }

    void setLinePitch(int pixels);
    int linePitch() const { return m_pitch; }
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_color; }
    // Width in pixels of one half-width column in the current font.
    int columnWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QStringList m_lines;
    QColor m_color = Qt::white;
    int m_pitch = 0;
};
