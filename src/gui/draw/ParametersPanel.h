#pragma once

#include "DrawSession.h"

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Twips {
class Scale;
}

// The panel in which the operator sets the next batch between batches: its
// number, the number it starts after and how many it draws (the notary's numbers
// are taken on the opening panel, once, before the first batch). 确 定 asks for the values to be applied, 退 出 for the
// panel to close; the screen decides. System name: Frame3 (its objectName).
class ParametersPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit ParametersPanel(QWidget *parent);

    DrawSession::PanelTexts texts() const;
    void showTexts(const DrawSession::PanelTexts &texts);

    // In the middle of the screen, over the rows.
    void place(const Twips::Scale &scale);

signals:
    void applyRequested(); // 确 定
    void closeRequested(); // 退 出

private:
    QLineEdit *m_batchNumber = nullptr;   // Text4(0)
    QLineEdit *m_startNumber = nullptr;   // Text4(1)
    QLineEdit *m_batchSize = nullptr;     // Text4(2)
    QLabel *m_captions[3] = {};           // Label2(5), Label2(3), Label2(4): the three fields'
    QLabel *m_note = nullptr;             // Label2(1)
    QPushButton *m_applyButton = nullptr; // Command1
    QPushButton *m_closeButton = nullptr; // Command2
};
