#include "SpreadsheetReader.h"

#include "DelimitedTextReader.h"
#include "SheetColumns.h"
#include "SheetReaderProcess.h"
#include "SourceTextDecoding.h"
#include "XlsReader.h"
#include "XlsxReader.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

bool startsWithUtf16Bom(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && SourceTextDecoding::hasUtf16Bom(file.read(2));
}

} // namespace

bool SpreadsheetReader::isSpreadsheet(const QString &path)
{
    const QString suffix = suffixOf(path);
    if (suffix == u"xlsx" || suffix == u"xls" || suffix == u"csv")
        return true;
    return suffix == u"txt" && startsWithUtf16Bom(path);
}

bool SpreadsheetReader::isWorkbook(const QString &path)
{
    const QString suffix = suffixOf(path);
    return suffix == u"xlsx" || suffix == u"xls";
}

SheetTable SpreadsheetReader::read(const QString &path, int sheetIndex)
{
    if (isWorkbook(path))
        return SheetReaderProcess::read(path, sheetIndex);
    return readInThisProcess(path, sheetIndex);
}

SheetTable SpreadsheetReader::readInThisProcess(const QString &path, int sheetIndex)
{
    const QString suffix = suffixOf(path);
    const auto readSheet = [&](int index) {
        if (suffix == u"xlsx")
            return XlsxReader::read(path, index);
        return XlsReader::read(path, index);
    };
    if (suffix != u"xlsx" && suffix != u"xls") {
        SheetTable table = DelimitedTextReader::read(path);
        if (table.ok())
            table.sheetNames = QStringList{QFileInfo(path).completeBaseName()};
        return table;
    }
    if (sheetIndex >= 0)
        return readSheet(sheetIndex);
    // The first sheet with a header row, else the first with a row: a note sheet before the
    // list is passed over.
    SheetTable first = readSheet(0);
    if (!first.ok() || SheetColumns::guess(first).headerRow >= 0)
        return first;
    std::optional<SheetTable> withRows;
    if (!first.rows.isEmpty())
        withRows = std::move(first);
    const qsizetype sheets = withRows ? withRows->sheetNames.size() : first.sheetNames.size();
    for (int i = 1; i < sheets; ++i) {
        SheetTable next = readSheet(i);
        if (!next.ok())
            break;
        if (SheetColumns::guess(next).headerRow >= 0)
            return next;
        if (!withRows && !next.rows.isEmpty())
            withRows = std::move(next);
    }
    return withRows ? std::move(*withRows) : readSheet(0);
}

QString SpreadsheetReader::fileDialogFilter()
{
    return QStringLiteral("名单文件 (*.xlsx *.xls *.csv *.txt);;所有文件 (*)");
}
