#pragma once

#include "ResultDatabase.h"
#include "WinnerRows.h"

#include <QList>
#include <QString>
#include <QStringList>

// The winners written out for publishing and for the office: an Excel
// workbook (a sheet per draw) or a CSV file (UTF-8 with a BOM, so Excel reads
// the Chinese text), columns 序号, 姓名, 身份证号, 所属社区, 房屋编号, 组别, 批次.
// Public outputs mask the ID numbers; the full numbers are for internal use.
class ResultExport
{
public:
    enum class Ids {
        Masked, // 4201********0570, for anything shown to the public
        Full
    };

    static QStringList columnNames();
    // One row of cells in column order; 批次 as the draw record gave it (see WinnerBatches).
    static QStringList cells(const WinnerRows::Group &group, const WinnerRows::Winner &winner, Ids ids);

    // Each replaces path as a whole; on failure path is untouched and error says why.
    [[nodiscard]] static bool writeXlsx(const QString &path, const QList<WinnerRows::Group> &groups, Ids ids,
                                        QString *error);
    [[nodiscard]] static bool writeCsv(const QString &path, const QList<WinnerRows::Group> &groups, Ids ids,
                                       QString *error);
    // By the file's suffix: .csv as CSV, anything else as an Excel workbook.
    [[nodiscard]] static bool write(const QString &path, const QList<WinnerRows::Group> &groups, Ids ids,
                                    QString *error);
    // path with ".xlsx" added unless it ends in .xlsx, .csv or .pdf.
    static QString withSuffix(const QString &path);
    // The rows of a public notice (公示名单) for the sheet renderer: 序号, the result line with the
    // ID number masked, the group, the house. A notice is public: it is always masked.
    static QList<ResultRow> noticeRows(const WinnerRows::Group &group);
    // The CSV text (without the BOM).
    static QString csvText(const QList<WinnerRows::Group> &groups, Ids ids);
    // A sheet name Excel accepts: at most 31 characters, none of []:*?/\ .
    static QString sheetName(const QString &groupName);
};
