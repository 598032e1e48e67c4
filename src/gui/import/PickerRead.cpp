#include "PickerRead.h"

#include "BackgroundWork.h"
#include "Dialogs.h"
#include "ImportLists.h"
#include "ListCheck.h"
#include "SheetRecords.h"
#include "SpreadsheetReader.h"

#include <optional>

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

QString readingCaption()
{
    return QStringLiteral("正在读取…");
}

// Applicants appended from a file whose ID numbers a spreadsheet seems to have rounded: the
// operator is stopped with the row named, and the default is not to take the file.
bool roundedIdsAccepted(Dialogs &dialogs, QWidget *picker, const QString &question)
{
    return question.isEmpty() || dialogs.ask(picker, question, Dialogs::Answer::No);
}

// A spreadsheet: its first rows shown, the operator's choice of columns, then
// the rows as record lines. Nothing is appended unless every row is taken.
bool readSheet(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path, const SheetTable &table,
               bool applicants)
{
    if (!table.ok()) {
        dialogs.error(picker, table.error);
        return false;
    }
    SheetColumns columns = SheetColumns::guess(table);
    if (!dialogs.chooseSheetColumns(picker, path, table, !applicants, &columns))
        return false;
    SheetRecords::Result records;
    std::optional<ImportLists> grown;
    QString rounded;
    SheetTable chosen;
    BackgroundWork::run(picker, readingCaption(), [&](BackgroundWork::Progress &) {
        // The operator chose another sheet than the one first shown.
        if (columns.sheet != table.sheet) {
            chosen = SpreadsheetReader::read(path, int(columns.sheet));
            if (!chosen.ok()) {
                records.error = chosen.error;
                return;
            }
        }
        const SheetTable &sheet = columns.sheet != table.sheet ? chosen : table;
        records =
            applicants ? SheetRecords::applicants(sheet, columns, path) : SheetRecords::houses(sheet, columns, path);
        if (!records.ok())
            return;
        grown.emplace(lists);
        if (applicants) {
            grown->appendApplicantLines(records.lines, path, records.rowNumbers);
            rounded = ListCheck::roundedIdQuestion(grown->applicantLines(), lists.applicantCount(),
                                                   grown->applicantOrigins());
        } else {
            grown->appendHouseLines(records.lines, path, records.rowNumbers);
        }
    });
    if (!records.ok()) {
        dialogs.error(picker, records.error);
        return false;
    }
    if (!roundedIdsAccepted(dialogs, picker, rounded))
        return false;
    BackgroundWork::replace(lists, std::move(*grown));
    return true;
}

// The lists with the new rows are made on the worker from a copy, while the screen behind the
// picker keeps showing (and reading) its own; they take the screen's place once complete.
bool read(ImportLists &lists, Dialogs &dialogs, QWidget *picker, const QString &path, SourceText::Choice encoding,
          bool applicants)
{
    bool sheet = false;
    SheetTable table;
    std::optional<ImportLists> grown;
    ImportLists::Append result;
    QString rounded;
    BackgroundWork::run(picker, readingCaption(), [&](BackgroundWork::Progress &) {
        sheet = SpreadsheetReader::isSpreadsheet(path) && isTable(path, encoding);
        if (sheet) {
            table = SpreadsheetReader::read(path);
            return;
        }
        grown.emplace(lists);
        result = applicants ? grown->appendApplicantFile(path, encoding) : grown->appendHouseFile(path, encoding);
        if (result.ok() && applicants)
            rounded = ListCheck::roundedIdQuestion(grown->applicantLines(), lists.applicantCount(),
                                                   grown->applicantOrigins());
    });
    if (sheet)
        return readSheet(lists, dialogs, picker, path, table, applicants);
    if (!result.ok()) {
        dialogs.error(picker, result.error);
        return false;
    }
    if (!roundedIdsAccepted(dialogs, picker, rounded))
        return false;
    BackgroundWork::replace(lists, std::move(*grown));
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
