#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;
class RecordedDraw;

namespace Twips {
class Scale;
}

// What a draw screen shows first, before its first batch, in the order of the
// hall: the opening, the lists with their fingerprints and the commitment of the
// secret, in full and large enough to photograph, with 打印公示单 for the paper
// the notary signs; then, once the commitment was shown, the notary's numbers,
// which it shows large in their one spelling once they are fixed (or the
// statement that the draw goes without them). The screen decides on every request.
// System name: OpeningPanel (its objectName).
class OpeningPanel : public QFrame
{
    Q_OBJECT
public:
    explicit OpeningPanel(QWidget *parent);

    void showDraw(const RecordedDraw &draw);
    QString typedNumbers() const;
    void showTyped(const QString &typed);
    void focusNumbers();
    // Over the rows, between the screen's two bands (in pixels).
    void place(const Twips::Scale &scale, const QRect &area);

signals:
    void printNoticeRequested();
    void commitmentShownRequested();
    void numbersEntered();
    void withoutNumbersRequested();

private:
    QLabel *m_opening = nullptr;
    QLabel *m_lists = nullptr;
    QLabel *m_commitment = nullptr;
    QPushButton *m_printNotice = nullptr;
    QPushButton *m_shown = nullptr;
    QLabel *m_numbersCaption = nullptr;
    QLineEdit *m_numbers = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_without = nullptr;
    QLabel *m_fixed = nullptr;
};
