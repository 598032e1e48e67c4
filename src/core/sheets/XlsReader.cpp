#include "XlsReader.h"

#include <QDir>
#include <QFile>

#include <freexl.h>

#include <algorithm>
#include <cmath>

QString XlsReader::numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

SheetTable XlsReader::read(const QString &path, int sheetIndex)
{
    SheetTable table;
    auto fail = [&](const QString &reason) {
        table.rows.clear();
        table.sheetNames.clear();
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
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        sheetCount = 1;
    for (unsigned short i = 0; i < std::min(sheetCount, 4096u); ++i) {
        const char *name = nullptr;
        const bool named = freexl_get_worksheet_name(handle, i, &name) == FREEXL_OK && name && *name;
        table.sheetNames.append(named ? QString::fromUtf8(name).left(100) : QStringLiteral("Sheet%1").arg(i + 1));
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (sheetIndex < 0 || sheetIndex >= table.sheetNames.size() ||
        freexl_select_active_worksheet(handle, (unsigned short)sheetIndex) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        freexl_close(handle);
        return fail(QStringLiteral("找不到第%1张工作表").arg(sheetIndex + 1));
    }
    if (rows > unsigned(SheetTable::kMaxRowNumber)) {
        freexl_close(handle);
        return fail(QStringLiteral("工作表的行数有误"));
    }
    table.sheet = sheetIndex;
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
