#include "GroupNameCheck.h"

namespace GroupNameCheck {

QString forbiddenCharacters()
{
    return QStringLiteral("/\\:*?\"<>|");
}

QString problem(const QString &name)
{
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("不能是“%1”").arg(name);
    const QString forbidden = forbiddenCharacters();
    for (const QChar ch : name) {
        if (forbidden.contains(ch))
            return QStringLiteral("含有字符“%1”").arg(ch);
        if (ch.category() == QChar::Other_Control)
            return QStringLiteral("含有控制字符（U+%1）").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return QString();
}

} // namespace GroupNameCheck
