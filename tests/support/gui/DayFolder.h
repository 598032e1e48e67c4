#pragma once

#include "TempAppFolder.h"

#include <QDir>
#include <QImage>

// What a screen test's application folder needs beyond the installed layout.
namespace DayFolder {

// The main window's and the draw screen's background picture (LOOG/1.jpg), small and plain.
inline void writePicture(const TempAppFolder &app)
{
    QDir().mkpath(app.path(QStringLiteral("LOOG")));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    picture.save(app.path(QStringLiteral("LOOG/1.jpg")), "JPG");
}

// Parameter.ini of the house form (摇号形式=1), the three groups as installed.
inline void writeHouseFormSettings(const TempAppFolder &app)
{
    app.writeText(QStringLiteral("Parameter.ini"), TempAppFolder::defaultSettingsText().replace(
                                                       QStringLiteral("摇号形式=0"), QStringLiteral("摇号形式=1")));
}

} // namespace DayFolder
