#include "PickerRead.h"

#include "Dialogs.h"
#include "ImportLists.h"

#include <QApplication>
#include <QCursor>

namespace {

bool read(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path, SourceText::Choice encoding,
          bool applicants)
{
    // A list of a million lines takes a moment: show that the program is busy.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const ImportLists::Append result =
        applicants ? lists.appendApplicantFile(path, encoding) : lists.appendHouseFile(path, encoding);
    QApplication::restoreOverrideCursor();
    if (!result.ok()) {
        dialogs.error(picker, result.error);
        return false;
    }
    return true;
}

} // namespace

namespace PickerRead {

bool applicants(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path, SourceText::Choice encoding)
{
    return read(lists, dialogs, picker, path, encoding, true);
}

bool houses(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path, SourceText::Choice encoding)
{
    return read(lists, dialogs, picker, path, encoding, false);
}

} // namespace PickerRead
