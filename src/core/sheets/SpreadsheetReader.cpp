#include "SpreadsheetReader.h"

#include "DelimitedTextReader.h"
#include "SourceTextDecoding.h"
#include "XlsReader.h"
#include "XlsxReader.h"

#include <QFile>
#include <QFileInfo>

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

SheetTable SpreadsheetReader::read(const QString &path)
{
    const QString suffix = suffixOf(path);
    if (suffix == u"xlsx")
        return XlsxReader::read(path);
    if (suffix == u"xls")
        return XlsReader::read(path);
    return DelimitedTextReader::read(path);
}

QString SpreadsheetReader::fileDialogFilter()
{
    return QStringLiteral("名单文件 (*.xlsx *.xls *.csv *.txt);;所有文件 (*)");
}
