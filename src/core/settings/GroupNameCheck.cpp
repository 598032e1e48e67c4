#include "GroupNameCheck.h"

namespace GroupNameCheck {

QString forbiddenCharacters()
{
    return QStringLiteral("/\\:*?\"<>|=");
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
    // The alternate draw of a group adds 候补 to its name and strips it again to
    // find the group's lists, so such a name would draw from another group's files.
    if (name.endsWith(QStringLiteral("候补")))
        return QStringLiteral("以“候补”结尾（候补摇号会在组名称后加“候补”）");
    return QString();
}

QString clash(const QStringList &names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (qsizetype j = i + 1; j < names.size(); ++j) {
            if (names.at(i).compare(names.at(j), Qt::CaseInsensitive) == 0)
                return QStringLiteral("组名称“%1”和“%2”相同（不区分大小写），两组会共用同一个名单文件")
                    .arg(names.at(i), names.at(j));
        }
    }
    return QString();
}

int groupsInUse(int groupType)
{
    return groupType == 0 ? 1 : groupType == 1 ? 2 : 3;
}

} // namespace GroupNameCheck
