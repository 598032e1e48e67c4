#pragma once

#include "SourceText.h"

#include <QString>

class Dialogs;
class ImportLists;
class QWidget;

// The "确 定" of the pickers: appends one source file to the screen's lists,
// or tells the operator why the file was refused.
namespace PickerRead {

bool applicants(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path,
                SourceText::Choice encoding);
bool houses(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path, SourceText::Choice encoding);

} // namespace PickerRead
