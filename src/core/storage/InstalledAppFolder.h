#pragma once

#include <QString>

// The application folder of a program installed where the operator cannot write
// (the package puts it under /opt): a folder of the operator's, chosen at the first
// start and remembered for the user. The program's own folder lends it the settings
// file, the pictures and the samples it starts with.
namespace InstalledAppFolder {

// The file the package leaves beside the executable.
inline constexpr const char *markerName = "INSTALLED";

// True when the program's folder cannot be the application folder: the package
// marked it, or the operator cannot write there.
bool needed(const QString &programFolder);

// Where the chosen folder is remembered: <user's configuration>/lottery/app-folder.ini.
QString defaultSettingsPath();
// The folder offered at the first start: 公开摇号 in the user's home.
QString defaultFolder();

// The folder remembered in settingsPath; empty when none is.
QString remembered(const QString &settingsPath);
bool remember(const QString &settingsPath, const QString &folder, QString *error);

// Makes folder an application folder: its data folders, and Parameter.ini, the
// pictures of LOOG and the samples copied from the program's folder where folder
// lacks them. Nothing there is ever overwritten.
bool layOut(const QString &programFolder, const QString &folder, QString *error);

} // namespace InstalledAppFolder
