#include "VerificationStrip.h"

#include "ListFingerprint.h"
#include "NotaryNumbers.h"
#include "RecordedDraw.h"
#include "Twips.h"

namespace {
constexpr int kDesignWidth = 15360;
} // namespace

VerificationStrip::VerificationStrip(QWidget *band) : QLabel(band)
{
    setObjectName(QStringLiteral("Verification"));
    setAlignment(Qt::AlignCenter);
    QPalette text = palette();
    text.setColor(QPalette::WindowText, QColor(0xc9, 0xd2, 0xff));
    setPalette(text);
}

void VerificationStrip::showDraw(const RecordedDraw &draw)
{
    QStringList parts;
    if (!draw.applicantListFingerprint().isEmpty())
        parts.append(QStringLiteral("申购名单指纹 ") + ListFingerprint::shortForm(draw.applicantListFingerprint()));
    if (!draw.houseListFingerprint().isEmpty())
        parts.append(QStringLiteral("房源指纹 ") + ListFingerprint::shortForm(draw.houseListFingerprint()));
    if (draw.openingNumber() > 0)
        parts.prepend(QStringLiteral("第%1次打开").arg(draw.openingNumber()));
    parts.append(QStringLiteral("承诺值 ") + ListFingerprint::shortForm(draw.commitment()));
    // Once fixed, the numbers in the spelling the picks use, or the statement that stands for them.
    if (draw.notaryNumbersFixed())
        parts.append(draw.notaryNumbers().isEmpty() ? NotaryNumbers::withoutStatement()
                                                    : QStringLiteral("公证随机数 ") + draw.notaryNumbers());
    else
        parts.append(QStringLiteral("公证随机数（未录入）"));
    setText(parts.join(QStringLiteral("    ")));
}

void VerificationStrip::place(const Twips::Scale &scale, int bandTop)
{
    setFont(scale.font(Twips::monoFamily(), 9, false));
    setGeometry(scale.rect(0, 11160, kDesignWidth, 330).translated(0, -bandTop));
}
