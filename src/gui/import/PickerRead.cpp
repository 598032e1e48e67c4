#include "PickerRead.h"

#include "Dialogs.h"
#include "ImportLists.h"
#include "SheetRecords.h"
#include "SpreadsheetReader.h"

#include <QApplication>
#include <QCursor>

namespace {

// A spreadsheet: its first rows shown, the operator's choice of columns, then
// the rows as record lines. Nothing is appended unless every row is taken.
bool readSheet(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path, bool applicants)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const SheetTable table = SpreadsheetReader::read(path);
    QApplication::restoreOverrideCursor();
    if (!table.ok()) {
        dialogs.error(picker, table.error);
        return false;
    }
    SheetColumns columns = SheetColumns::guess(table);
    if (!dialogs.chooseSheetColumns(picker, path, table, !applicants, &columns))
        return false;
    const SheetRecords::Result records =
        applicants ? SheetRecords::applicants(table, columns, path) : SheetRecords::houses(table, columns, path);
    if (!records.ok()) {
        dialogs.error(picker, records.error);
        return false;
    }
    if (applicants)
        lists.appendApplicantLines(records.lines);
    else
        lists.appendHouseLines(records.lines);
    return true;
}

bool read(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path, bool applicants)
{
    if (SpreadsheetReader::isSpreadsheet(path))
        return readSheet(lists, dialogs, picker, path, applicants);
    // A list of a million lines takes a moment: show that the program is busy.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const ImportLists::Append result = applicants ? lists.appendApplicantFile(path) : lists.appendHouseFile(path);
    QApplication::restoreOverrideCursor();
    if (!result.ok()) {
        dialogs.error(picker, result.error);
        return false;
    }
    return true;
}

} // namespace

namespace PickerRead {

bool applicants(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path)
{
    return read(lists, dialogs, picker, path, true);
}

bool houses(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path)
{
    return read(lists, dialogs, picker, path, false);
}

} // namespace PickerRead
