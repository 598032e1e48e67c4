#include "ParametersPanel.h"

#include "Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ParametersPanel::ParametersPanel(QWidget *parent) : QGroupBox(QStringLiteral("参数设置"), parent)
{
    setObjectName(QStringLiteral("Frame3"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral(
        "QGroupBox#Frame3 { background: #eef1ff; border: 3px solid #ffffff; border-radius: 8px; }"
        "QGroupBox#Frame3::title { subcontrol-origin: padding; subcontrol-position: top center; padding: 6px 0px;"
        " color: #0a1f6b; }"
        "QLabel { color: #0a1f6b; }"
        "QLineEdit { color: #000000; background: #ffffff; border: 1px solid #7f8bc0; padding: 0px 4px; }"
        "QPushButton { color: #0a1f6b; background: #ffffff; border: 2px solid #7f8bc0; border-radius: 6px; }"
        "QPushButton:pressed { background: #dfe5ff; }"));

    const QString captions[] = {QStringLiteral("本组组号是"), QStringLiteral("本组开始序号"),
                                QStringLiteral("本组摇出数量")};
    const int captionIndex[] = {5, 3, 4};
    const QString designTexts[] = {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("18")};
    QLineEdit **const fields[] = {&m_batchNumber, &m_startNumber, &m_batchSize};
    // Created in this order, which is the order of the focus chain: each caption before its field.
    for (int i = 0; i < 3; ++i) {
        m_captions[i] = new QLabel(captions[i], this);
        m_captions[i]->setObjectName(QStringLiteral("Label2_") + QString::number(captionIndex[i]));
        *fields[i] = new QLineEdit(designTexts[i], this);
        (*fields[i])->setObjectName(QStringLiteral("Text4_") + QString::number(i));
    }
    m_note = new QLabel(QStringLiteral("注：设置“开始序号”应是本组的开始序号减1."), this);
    m_note->setObjectName(QStringLiteral("Label2_1"));
    m_note->setWordWrap(true);

    m_applyButton = new QPushButton(QStringLiteral("确 定"), this);
    m_applyButton->setObjectName(QStringLiteral("Command1"));
    connect(m_applyButton, &QPushButton::clicked, this, &ParametersPanel::applyRequested);
    m_closeButton = new QPushButton(QStringLiteral("退 出"), this);
    m_closeButton->setObjectName(QStringLiteral("Command2"));
    connect(m_closeButton, &QPushButton::clicked, this, &ParametersPanel::closeRequested);
    hide();
}

DrawSession::PanelTexts ParametersPanel::texts() const
{
    return {m_batchNumber->text(), m_startNumber->text(), m_batchSize->text()};
}

void ParametersPanel::showTexts(const DrawSession::PanelTexts &texts)
{
    m_batchNumber->setText(texts.batchNumber);
    m_startNumber->setText(texts.startNumber);
    m_batchSize->setText(texts.drawCount);
}

void ParametersPanel::place(const Twips::Scale &scale)
{
    const Twips::Scale &s = scale;
    setGeometry(s.rect(4380, 2700, 6600, 6300));
    const QFont panelFont = s.font(Twips::serifFamily(), 14.25, true);
    setFont(panelFont);
    QLineEdit *const fields[] = {m_batchNumber, m_startNumber, m_batchSize};
    for (int i = 0; i < 3; ++i) {
        m_captions[i]->setFont(panelFont);
        fields[i]->setFont(panelFont);
        m_captions[i]->setGeometry(s.length(600), s.length(720 + i * 900), s.length(2400), s.length(600));
        fields[i]->setGeometry(s.length(3120), s.length(720 + i * 900), s.length(2760), s.length(600));
    }
    m_note->setFont(s.font(Twips::serifFamily(), 10.5, false));
    m_note->setGeometry(s.length(600), s.length(4320), s.length(5400), s.length(720));
    for (QPushButton *button : {m_applyButton, m_closeButton})
        button->setFont(panelFont);
    m_applyButton->setGeometry(s.length(1200), s.length(5220), s.length(1800), s.length(660));
    m_closeButton->setGeometry(s.length(3600), s.length(5220), s.length(1800), s.length(660));
}
