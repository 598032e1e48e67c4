#pragma once

#include <QLabel>

class RecordedDraw;

namespace Twips {
class Scale;
}

// The small line under the draw screen's buttons: the lists' fingerprints, the
// commitment and the notary's numbers, which the notary notes down before the
// first batch and finds again on every printed sheet.
// System name: Verification (its objectName).
class VerificationStrip : public QLabel
{
    Q_OBJECT
public:
    explicit VerificationStrip(QWidget *band);

    void showDraw(const RecordedDraw &draw);
    // Under the buttons of a band whose top is bandTop pixels down the screen.
    void place(const Twips::Scale &scale, int bandTop);
};
