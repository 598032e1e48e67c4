#include "XlsReader.h"

#include <QDir>
#include <QFile>

#include <freexl.h>

#include <cmath>

QString XlsReader::numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

SheetTable XlsReader::read(const QString &path)
{
    SheetTable table;
    auto fail = [&](const QString &reason) {
        table.rows.clear();
        table.error = QStringLiteral("无法读取 Excel 97-2003 文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
        return table;
    };
    const void *handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (opened != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return fail(QStringLiteral("不是可读的 .xls 工作簿（错误 %1）").arg(opened));
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        freexl_close(handle);
        return fail(QStringLiteral("找不到第一张工作表"));
    }
    for (unsigned int r = 0; r < rows; ++r) {
        SheetRow row;
        row.number = qsizetype(r) + 1;
        bool blank = true;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            SheetCell cell;
            if (freexl_get_cell_value(handle, r, c, &value) == FREEXL_OK) {
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.text = QString::number(value.value.int_value);
                    cell.numeric = true;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.text = numberText(value.value.double_value);
                    cell.numeric = true;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell.text = QString::fromUtf8(value.value.text_value);
                    break;
                default:
                    break;
                }
            }
            blank = blank && cell.text.trimmed().isEmpty();
            row.cells.append(cell);
        }
        if (!blank)
            table.rows.append(row);
    }
    freexl_close(handle);
    return table;
}
