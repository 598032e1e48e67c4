#pragma once

#include "ResultDatabase.h"

#include <QDateTime>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class AppFolder;
class QPagedPaintDevice;
class QPrinter;

// The signed result sheet of the batch printed last: DataReport1 for the
// applicant draw, DataReport2 with the house column for the house draw. One
// renderer paints it onto any paged device: the print preview's printer, a
// real printer, or a PDF file.
class ResultReport
{
public:
    enum class Kind { DataReport1, DataReport2 };

    // Everything one sheet shows, fixed when the report is built.
    struct Sheet
    {
        Kind kind = Kind::DataReport1;
        QString drawTitle;        // DrawTitle
        QString currentGroupName; // CurrentGroupName
        QDateTime printTime;
        QList<ResultRow> rows; // the rows of 中签结果付表, in stored order
        // What lets anyone check the draw: the list fingerprints and the commitment in full, and
        // the hash of the draw record's last line, also as a QR code. Printed on every page
        // under the signatures; nothing when empty.
        QStringList verification;
        QString recordHash;
        int batchNumber = 0; // the batch printed; 0 when the sheet is not of one batch
        // 公示名单: the winners published, ID numbers masked by the caller, no signature lines.
        bool publicNotice = false;
        bool unsaved = false; // the batch is not stored yet: every page carries "未保存"

        QString titleText() const;      // DrawTitle + "公开摇号"
        QString groupTitleText() const; // CurrentGroupName + "中签结果" (+ "公示" on a notice)
        QString printTimeText() const;  // "打印时间:" + general date
        // "第3批  本批中签18人", or "共18人" on a sheet that is not of one batch.
        QString batchText() const;
        static QString pageText(int page, int pages); // "第 1 页 共 3 页"
    };

    // Builds a sheet from the current rows of 中签结果付表, as loading the report does.
    [[nodiscard]] static bool load(Kind kind, const AppFolder &folder, const QString &drawTitle,
                                   const QString &currentGroupName, const QDateTime &printTime, Sheet *sheet,
                                   QString *error);

    // Paints every page of the sheet onto device, laid out on the device's page.
    [[nodiscard]] static bool paint(const Sheet &sheet, QPagedPaintDevice *device, QString *error);
    // Several sheets one after another, each numbering its own pages.
    [[nodiscard]] static bool paint(const QList<Sheet> &sheets, QPagedPaintDevice *device, QString *error);
    // Writes the sheet to a PDF file on A4 portrait paper; the file is replaced only when complete.
    [[nodiscard]] static bool writePdf(const Sheet &sheet, const QString &path, QString *error);
    [[nodiscard]] static bool writePdf(const QList<Sheet> &sheets, const QString &path, QString *error);

    // Prints onto printer, as the print preview asks: a "print to file" PDF is written by writePdf
    // (with the text layer), anything else is painted.
    [[nodiscard]] static bool print(const Sheet &sheet, QPrinter *printer, QString *error);

    // A4 portrait with no margins of its own: the sheet keeps its margins itself.
    static QPageLayout a4Portrait();
    // Pages the sheet takes on a page of this layout: the rows that fit between
    // the page header and footer go on each page; an empty sheet still has one.
    static int pageCount(const Sheet &sheet, const QPageLayout &layout);

    // The system's general date format: short date, a space, long time (without a time zone).
    static QString generalDateTime(const QDateTime &time);

private:
    static bool paintRecording(const QList<Sheet> &sheets, QPagedPaintDevice *device, QString *error,
                               QStringList *painted);
};
