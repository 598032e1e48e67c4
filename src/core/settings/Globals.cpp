#include "Globals.h"

QString Globals::groupName(int group) const
{
    switch (group) {
    case 1:
        return GroupName1;
    case 2:
        return GroupName2;
    case 3:
        return GroupName3;
    default:
        return QString();
    }
}

QString Globals::drawTitlePrefix()
{
    return QStringLiteral("Velmora");
}

Globals &globals()
{
    static Globals instance;
    return instance;
}
