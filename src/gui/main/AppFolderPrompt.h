#pragma once

#include "AppFolder.h"

#include <QString>

#include <functional>
#include <optional>

class Dialogs;

// Which application folder this start uses. Normally the executable's own; for a
// program installed where the operator cannot write, the folder chosen at the first
// start (offered in the home folder, or picked) and remembered for the next ones.
namespace AppFolderPrompt {

// The folder picker, starting at a folder: the chosen folder, empty when cancelled.
using FolderPicker = std::function<QString(const QString &start)>;

// The application folder, or nothing when the operator chose none (the program ends).
std::optional<AppFolder> choose(Dialogs &dialogs, const QString &programFolder, const QString &settingsPath,
                                const FolderPicker &pickFolder);

} // namespace AppFolderPrompt
