#include "ResultExport.h"

#include "CheckedFile.h"
#include "ChineseIdNumber.h"
#include "TextLayout.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace {

// A cell that a spreadsheet program would take for a formula gets a leading
// apostrophe, so a name such as "=HYPERLINK(...)" stays text.
QString csvSafe(const QString &cell)
{
    if (!cell.isEmpty() && QStringLiteral("=+-@").contains(cell.front()))
        return u'\'' + cell;
    return cell;
}

QString quotedField(const QString &text)
{
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        QString quoted = text;
        quoted.replace(u'"', QStringLiteral("\"\""));
        return u'"' + quoted + u'"';
    }
    return text;
}

QString csvField(const QString &cell)
{
    return quotedField(csvSafe(cell));
}

// A cell of digits that a spreadsheet program opening the file would turn into a number:
// an ID number (15 significant digits kept: 3.10104195003146E+17) or a house number with
// a leading zero. Written as the formula ="…", a text in Excel, WPS and LibreOffice alike.
bool keptAsText(const QString &cell)
{
    qsizetype digits = 0;
    while (digits < cell.size() && cell[digits] >= u'0' && cell[digits] <= u'9')
        ++digits;
    const bool checkCharacter = digits + 1 == cell.size() && (cell.back() == u'X' || cell.back() == u'x');
    if (digits == 0 || (digits != cell.size() && !checkCharacter))
        return false;
    return digits >= 12 || cell.front() == u'0';
}

bool replaceFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return CheckedFile::replace(path, bytes, error);
}

} // namespace

QStringList ResultExport::columnNames()
{
    return {QStringLiteral("序号"),     QStringLiteral("姓名"), QStringLiteral("身份证号"), QStringLiteral("所属社区"),
            QStringLiteral("房屋编号"), QStringLiteral("组别"), QStringLiteral("批次")};
}

QStringList ResultExport::cells(const WinnerRows::Group &group, const WinnerRows::Winner &winner, Ids ids)
{
    const QString id = ids == Ids::Masked ? ChineseIdNumber::masked(winner.idNumber) : winner.idNumber;
    return {winner.number, winner.name, id, winner.community, winner.house, group.groupName, winner.batch};
}

QString ResultExport::sheetName(const QString &groupName)
{
    QString name = groupName;
    for (QChar c : QStringLiteral("[]:*?/\\"))
        name.replace(c, u'_');
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("中签名单") : name;
}

bool ResultExport::write(const QString &path, const QList<WinnerRows::Group> &groups, Ids ids, QString *error)
{
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return writeCsv(path, groups, ids, error);
    return writeXlsx(path, groups, ids, error);
}

QList<ResultRow> ResultExport::noticeRows(const WinnerRows::Group &group)
{
    QList<ResultRow> rows;
    for (const WinnerRows::Winner &winner : group.winners) {
        const QString line = winner.name + u'=' + ChineseIdNumber::masked(winner.idNumber) + u'=' + winner.community;
        rows.append(ResultRow{winner.number, TextLayout::ResultLine(line), group.groupName, winner.house});
    }
    return rows;
}

QString ResultExport::withSuffix(const QString &path)
{
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ||
        path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ||
        path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".xlsx");
}

QString ResultExport::csvText(const QList<WinnerRows::Group> &groups, Ids ids)
{
    QString text = columnNames().join(u',') + QStringLiteral("\r\n");
    for (const WinnerRows::Group &group : groups)
        for (const WinnerRows::Winner &winner : group.winners) {
            QStringList fields;
            const QStringList row = cells(group, winner, ids);
            for (qsizetype c = 0; c < row.size(); ++c) {
                // Only the ID and house columns: 序号 and 批次 are numbers as they stand.
                const bool textColumn = c == 2 || c == 4;
                fields.append(textColumn && keptAsText(row[c]) ? quotedField(QStringLiteral("=\"%1\"").arg(row[c]))
                                                               : csvField(row[c]));
            }
            text += fields.join(u',') + QStringLiteral("\r\n");
        }
    return text;
}

bool ResultExport::writeCsv(const QString &path, const QList<WinnerRows::Group> &groups, Ids ids, QString *error)
{
    return replaceFile(path, QByteArray("\xEF\xBB\xBF") + csvText(groups, ids).toUtf8(), error);
}

bool ResultExport::writeXlsx(const QString &path, const QList<WinnerRows::Group> &groups, Ids ids, QString *error)
{
    // The library writes to a path; the workbook is made in a temporary folder
    // and then replaces path in one step, so a failed export leaves no half file.
    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        *error = QStringLiteral("无法创建临时文件夹：%1").arg(temporary.errorString());
        return false;
    }
    const QString made = temporary.filePath(QStringLiteral("export.xlsx"));
    lxw_workbook *workbook = workbook_new(QFile::encodeName(made).constData());
    if (!workbook) {
        *error = QStringLiteral("无法创建 Excel 文件。");
        return false;
    }
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    const QStringList columns = columnNames();
    static constexpr double widths[] = {6, 10, 22, 16, 12, 12, 6};
    QSet<QString> used;
    QList<WinnerRows::Group> sheets = groups;
    if (sheets.isEmpty())
        sheets.append(WinnerRows::Group{QStringLiteral("中签名单"), {}});
    for (const WinnerRows::Group &group : sheets) {
        QString name = sheetName(group.groupName);
        for (int n = 2; used.contains(name); ++n)
            name = sheetName(group.groupName).left(28) + QString::number(n);
        used.insert(name);
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, name.toUtf8().constData());
        for (qsizetype c = 0; c < columns.size(); ++c) {
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
            worksheet_write_string(sheet, 0, lxw_col_t(c), columns.at(c).toUtf8().constData(), bold);
        }
        lxw_row_t row = 1;
        for (const WinnerRows::Winner &winner : group.winners) {
            const QStringList values = cells(group, winner, ids);
            for (qsizetype c = 0; c < values.size(); ++c)
                // Every cell is text: an ID number or a house number must never become a number.
                if (!values.at(c).isEmpty())
                    worksheet_write_string(sheet, row, lxw_col_t(c), values.at(c).toUtf8().constData(), nullptr);
            ++row;
        }
    }
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        *error = QStringLiteral("无法写入 Excel 文件“%1”：%2")
                     .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    QFile file(made);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取临时文件：%1").arg(file.errorString());
        return false;
    }
    return replaceFile(path, file.readAll(), error);
}
