#pragma once

#include <QLabel>

class RecordedDraw;

namespace Twips {
class Scale;
}

// The small line under the draw screen's buttons: the opening, the lists'
// fingerprints, the commitment (short forms; the opening panel shows them in
// full) and the notary's numbers or the statement that the draw has none, as
// every printed sheet carries them.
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
