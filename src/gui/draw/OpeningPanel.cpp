#include "OpeningPanel.h"

#include "NotaryNumbers.h"
#include "OpeningNotice.h"
#include "RecordedDraw.h"
#include "Twips.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLabel *label(QWidget *parent, const QString &name, Qt::Alignment align = Qt::AlignLeft)
{
    auto *shown = new QLabel(parent);
    shown->setObjectName(name);
    shown->setAlignment(align | Qt::AlignVCenter);
    shown->setTextInteractionFlags(Qt::NoTextInteraction);
    return shown;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *pressed = new QPushButton(caption, parent);
    pressed->setObjectName(name);
    pressed->setFocusPolicy(Qt::NoFocus);
    return pressed;
}

} // namespace

OpeningPanel::OpeningPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("OpeningPanel"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral(
        "QFrame#OpeningPanel { background: #00007a; border: 3px solid #ffffff; }"
        "QLabel { color: #ffffff; }"
        "QLabel#Commitment { color: #ffff40; }"
        "QLabel#NotaryNumbersFixed { color: #ffff40; }"
        "QLineEdit { color: #000000; background: #ffffff; border: 2px solid #7f8bc0; padding: 0px 6px; }"
        "QLineEdit:disabled { background: #8088b8; }"
        "QPushButton { color: #0a1f6b; background: #ffffff; border: 2px solid #7f8bc0; border-radius: 6px;"
        " padding: 2px 12px; }"
        "QPushButton:disabled { color: #8088b8; background: #c8cde8; }"));
    m_opening = label(this, QStringLiteral("OpeningFacts"), Qt::AlignHCenter);
    m_lists = label(this, QStringLiteral("ListFingerprints"));
    m_commitment = label(this, QStringLiteral("Commitment"), Qt::AlignHCenter);
    m_printNotice = button(this, QStringLiteral("PrintNotice"), QStringLiteral("打印公示单"));
    m_shown = button(this, QStringLiteral("CommitmentShown"), QStringLiteral("公示完毕，录入公证随机数"));
    m_numbersCaption = label(this, QStringLiteral("NotaryNumbersCaption"));
    m_numbersCaption->setText(
        QStringLiteral("公证随机数（至少%1位数字，用空格或逗号分组）").arg(NotaryNumbers::MinimumDigits));
    m_numbers = new QLineEdit(this);
    m_numbers->setObjectName(QStringLiteral("NotaryNumbers"));
    // Only what NotaryNumbers can read: digits, spaces and commas (also full-width).
    m_numbers->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ,\\x{3000}\\x{ff0c}]*")), m_numbers));
    m_confirm = button(this, QStringLiteral("NotaryNumbersConfirm"), QStringLiteral("确 认"));
    m_without = button(this, QStringLiteral("WithoutNotaryNumbers"), QStringLiteral("不使用公证随机数"));
    m_fixed = label(this, QStringLiteral("NotaryNumbersFixed"), Qt::AlignHCenter);
    m_fixed->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_opening);
    layout->addWidget(m_lists);
    layout->addWidget(m_commitment);
    auto *noticeRow = new QHBoxLayout;
    noticeRow->addStretch();
    noticeRow->addWidget(m_printNotice);
    noticeRow->addSpacing(24);
    noticeRow->addWidget(m_shown);
    noticeRow->addStretch();
    layout->addLayout(noticeRow);
    auto *numbersRow = new QHBoxLayout;
    numbersRow->addWidget(m_numbersCaption);
    numbersRow->addWidget(m_numbers, 1);
    numbersRow->addWidget(m_confirm);
    numbersRow->addWidget(m_without);
    layout->addLayout(numbersRow);
    layout->addWidget(m_fixed);
    layout->addStretch();

    connect(m_printNotice, &QPushButton::clicked, this, &OpeningPanel::printNoticeRequested);
    connect(m_shown, &QPushButton::clicked, this, &OpeningPanel::commitmentShownRequested);
    connect(m_confirm, &QPushButton::clicked, this, &OpeningPanel::numbersEntered);
    connect(m_numbers, &QLineEdit::returnPressed, this, &OpeningPanel::numbersEntered);
    connect(m_without, &QPushButton::clicked, this, &OpeningPanel::withoutNumbersRequested);
    hide();
}

void OpeningPanel::showDraw(const RecordedDraw &draw)
{
    QString openingLine = draw.session().currentGroupName();
    if (draw.openingNumber() > 0)
        openingLine = QStringLiteral("本文件夹第%1次打开摇号界面    ").arg(draw.openingNumber()) + openingLine;
    m_opening->setText(openingLine + QStringLiteral("    ") + draw.openedAt().left(19).replace(u'T', u' '));
    QStringList lists;
    const auto list = [&](const QString &role, const QString &file, qint64 lines, const QString &fingerprint) {
        if (fingerprint.isEmpty())
            return;
        lists.append(QStringLiteral("%1  %2  %3行").arg(role, file).arg(lines));
        lists.append(QStringLiteral("  指纹  ") + OpeningNotice::grouped(fingerprint));
    };
    list(QStringLiteral("申购名单"), QFileInfo(draw.applicantListFile()).fileName(), draw.session().poolSize(),
         draw.applicantListFingerprint());
    list(QStringLiteral("房源编号"), QFileInfo(draw.houseListFile()).fileName(), draw.session().housePoolSize(),
         draw.houseListFingerprint());
    m_lists->setText(lists.join(u'\n'));
    // Two groups of 16 a line, large enough to photograph from the back of the hall.
    const QStringList groups = OpeningNotice::grouped(draw.commitment()).split(u' ');
    m_commitment->setText(QStringLiteral("承诺值\n") + groups.mid(0, 2).join(QStringLiteral("  ")) + u'\n' +
                          groups.mid(2).join(QStringLiteral("  ")));

    const bool fixed = draw.notaryNumbersFixed();
    const bool shown = draw.commitmentShown() || fixed;
    m_printNotice->setEnabled(!fixed);
    m_shown->setEnabled(!shown);
    // Once the numbers stand, what led to them gives way to them.
    m_printNotice->setVisible(!fixed);
    m_shown->setVisible(!fixed);
    m_numbers->setEnabled(shown && !fixed);
    m_confirm->setEnabled(shown && !fixed);
    m_without->setEnabled(shown && !fixed);
    m_numbersCaption->setVisible(!fixed);
    m_numbers->setVisible(!fixed);
    m_confirm->setVisible(!fixed);
    m_without->setVisible(!fixed);
    m_fixed->setVisible(fixed);
    m_fixed->setText(draw.notaryNumbers().isEmpty() ? NotaryNumbers::withoutStatement()
                                                    : QStringLiteral("公证随机数  ") + draw.notaryNumbers());
}

QString OpeningPanel::typedNumbers() const
{
    return m_numbers->text();
}

void OpeningPanel::showTyped(const QString &typed)
{
    m_numbers->setText(typed);
}

void OpeningPanel::focusNumbers()
{
    m_numbers->setFocus(Qt::OtherFocusReason);
}

void OpeningPanel::place(const Twips::Scale &scale, const QRect &area)
{
    setGeometry(area);
    const QString mono = Twips::monoFamily();
    // The fingerprints and the commitment are read from the hall: as large as a line of them fits.
    m_opening->setFont(scale.font(Twips::sansFamily(), 15.75, true));
    m_lists->setFont(scale.font(mono, 12, false));
    m_commitment->setFont(scale.font(mono, 27, true));
    const QFont buttons = scale.font(Twips::sansFamily(), 14.25, true);
    for (QWidget *widget :
         {static_cast<QWidget *>(m_printNotice), static_cast<QWidget *>(m_shown), static_cast<QWidget *>(m_confirm),
          static_cast<QWidget *>(m_without), static_cast<QWidget *>(m_numbersCaption)})
        widget->setFont(buttons);
    m_numbers->setFont(scale.font(mono, 18, true));
    m_fixed->setFont(scale.font(mono, 27, true));
    layout()->setContentsMargins(scale.length(240), scale.length(150), scale.length(240), scale.length(150));
    layout()->setSpacing(scale.length(90));
}
