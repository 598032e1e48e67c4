#include "NotaryNumbers.h"

#include <QStringList>

#include <utility>

namespace {

bool isSeparator(QChar c)
{
    return c == u' ' || c == QChar(0x3000) || c == u',' || c == QChar(0xFF0C);
}

} // namespace

NotaryNumbers::Reading NotaryNumbers::read(const QString &typed)
{
    Reading reading;
    QStringList groups;
    QString group;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        if (c >= u'0' && c <= u'9') {
            group += c;
            continue;
        }
        if (!isSeparator(c)) {
            reading.problem =
                QStringLiteral("公证随机数只能是数字，各组之间用空格或逗号隔开；第%1个字符“%2”不是数字")
                    .arg(i + 1)
                    .arg(c.isPrint() ? QString(c) : QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
            return reading;
        }
        if (!group.isEmpty())
            groups.append(std::exchange(group, QString()));
    }
    if (!group.isEmpty())
        groups.append(group);
    reading.canonical = groups.join(u' ');
    return reading;
}

bool NotaryNumbers::isCanonical(const QString &text)
{
    const Reading reading = read(text);
    return reading.ok() && reading.canonical == text;
}

int NotaryNumbers::digitCount(const QString &canonical)
{
    return int(canonical.size() - canonical.count(u' '));
}

QString NotaryNumbers::withoutStatement()
{
    return QStringLiteral("本次摇号不使用公证随机数，结果仅由程序随机数决定");
}
