#include "PickerRead.h"

#include "Dialogs.h"
#include "ImportLists.h"
#include "SheetRecords.h"
#include "SpreadsheetReader.h"

#include <QApplication>
#include <QCursor>

namespace {

// Excel's "Unicode 文本" is a table with tab-separated columns; a UTF-16 text of
// plain record lines (no tab in its first line), or one whose encoding the
// operator chose in the preview, is read line by line.
bool isTable(const QString &path, SourceText::Choice encoding)
{
    if (!path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        return true;
    if (encoding != SourceText::Choice::Auto)
        return false;
    QByteArray bytes;
    QString error;
    if (!SourceText::readFile(path, &bytes, &error))
        return true; // the table reader reports it
    const SourceText::Lines first = SourceText::decode(bytes, SourceText::Choice::Auto, path, 1);
    return first.lines.isEmpty() || first.lines.first().contains(u'\t');
}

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

bool read(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path, SourceText::Choice encoding,
          bool applicants)
{
    if (SpreadsheetReader::isSpreadsheet(path) && isTable(path, encoding))
        return readSheet(lists, dialogs, picker, path, applicants);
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
