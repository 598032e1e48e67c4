#include "XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace {

// A workbook part larger than this is refused rather than inflated into memory.
constexpr zip_uint64_t kMaxPartSize = zip_uint64_t(1) << 30;

struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

struct Part
{
    QByteArray bytes;
    bool found = false;
    QString error;
};

Part readPart(zip_t *archive, const QString &name)
{
    Part part;
    const QByteArray entry = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, entry.constData(), 0, &stat) != 0)
        return part;
    part.found = true;
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxPartSize) {
        part.error = QStringLiteral("工作簿中的“%1”过大").arg(name);
        return part;
    }
    zip_file_t *file = zip_fopen(archive, entry.constData(), 0);
    if (!file) {
        part.error = QStringLiteral("无法解压“%1”：%2").arg(name, QString::fromUtf8(zip_strerror(archive)));
        return part;
    }
    part.bytes.resize(qsizetype(stat.size));
    const zip_int64_t read = zip_fread(file, part.bytes.data(), stat.size);
    if (read < 0 || zip_uint64_t(read) != stat.size)
        part.error = QStringLiteral("无法解压“%1”：%2").arg(name, QString::fromUtf8(zip_file_strerror(file)));
    zip_fclose(file);
    return part;
}

struct SheetEntry
{
    QString name;
    QString relation; // "r:id"
};

// The <sheet>s of the workbook, in order (at most as many as a workbook can hold).
QList<SheetEntry> sheetsOf(const QByteArray &workbook)
{
    constexpr qsizetype kMaxSheets = 4096;
    QList<SheetEntry> sheets;
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd() && sheets.size() < kMaxSheets) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"sheet")
            continue;
        SheetEntry entry;
        for (const QXmlStreamAttribute &attribute : xml.attributes()) {
            if (attribute.name() == u"id")
                entry.relation = attribute.value().toString();
            else if (attribute.name() == u"name")
                entry.name = attribute.value().left(100).toString();
        }
        sheets.append(entry);
    }
    return sheets;
}

// The sheet part that a relation id points to, as a path inside the zip.
QString relationTarget(const QByteArray &relations, const QString &id)
{
    QXmlStreamReader xml(relations);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.value(QStringLiteral("Id")) == id) {
            const QString target = attributes.value(QStringLiteral("Target")).toString();
            if (target.startsWith(u'/'))
                return target.mid(1);
            return QDir::cleanPath(QStringLiteral("xl/") + target);
        }
    }
    return QString();
}

// Text of the <t> elements inside the current element (an <si> or <is>),
// leaving out phonetic runs (<rPh>), which are not part of the cell's text.
QString collectText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (xml.name() == u"rPh")
                --phonetic;
            break;
        default:
            break;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray &bytes, QString *error)
{
    QStringList strings;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.append(collectText(xml));
    }
    if (xml.hasError())
        *error = QStringLiteral("共享字符串有误：%1").arg(xml.errorString());
    return strings;
}

// Column index (0-based) of a cell reference such as "AB12"; -1 when there is none.
qsizetype columnOf(QStringView reference)
{
    qsizetype column = 0;
    qsizetype letters = 0;
    for (QChar c : reference) {
        if (c >= u'A' && c <= u'Z')
            column = column * 26 + (c.unicode() - u'A' + 1);
        else
            break;
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

// Columns beyond this (Excel's last is XFD, 16384) mark a broken reference.
constexpr qsizetype kMaxColumns = 16384;

QString readSheet(const QByteArray &bytes, const QStringList &strings, SheetTable *table)
{
    QXmlStreamReader xml(bytes);
    SheetRow row;
    qsizetype nextRowNumber = 1;
    bool inRow = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == u"row") {
            const QString r = xml.attributes().value(QStringLiteral("r")).toString();
            row = SheetRow();
            row.number = r.isEmpty() ? nextRowNumber : r.toLongLong();
            // Also keeps the next row's number from overflowing.
            if (row.number <= 0 || row.number > SheetTable::kMaxRowNumber)
                return QStringLiteral("行号“%1”有误").arg(r.left(20));
            nextRowNumber = row.number + 1;
            inRow = true;
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"row") {
            bool blank = true;
            for (const SheetCell &cell : row.cells)
                blank = blank && cell.text.trimmed().isEmpty();
            if (!blank)
                table->rows.append(row);
            inRow = false;
        } else if (token == QXmlStreamReader::StartElement && xml.name() == u"c" && inRow) {
            // Copied: the reader's attribute views end with the next token.
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString type = attributes.value(QStringLiteral("t")).toString();
            qsizetype column = columnOf(attributes.value(QStringLiteral("r")));
            if (column < 0)
                column = row.cells.size();
            if (column >= kMaxColumns)
                return QStringLiteral("第%1行的单元格位置有误").arg(row.number);
            SheetCell cell;
            QString value;
            bool hasValue = false;
            int depth = 1;
            while (depth > 0 && !xml.atEnd()) {
                const QXmlStreamReader::TokenType inner = xml.readNext();
                if (inner == QXmlStreamReader::StartElement) {
                    if (xml.name() == u"v") {
                        value = xml.readElementText();
                        hasValue = true;
                    } else if (xml.name() == u"is") {
                        value = collectText(xml);
                        hasValue = true;
                    } else {
                        ++depth;
                    }
                } else if (inner == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            if (!hasValue)
                continue;
            if (type == u"s") {
                bool ok = false;
                const qsizetype index = value.toLongLong(&ok);
                if (!ok || index < 0 || index >= strings.size())
                    return QStringLiteral("第%1行引用了不存在的共享字符串").arg(row.number);
                cell.text = strings.at(index);
            } else if (type == u"inlineStr" || type == u"str" || type == u"e") {
                cell.text = value;
            } else if (type == u"b") {
                cell.text = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else {
                cell.text = value;
                cell.numeric = true;
            }
            if (row.cells.size() <= column)
                row.cells.resize(column + 1);
            row.cells[column] = cell;
        }
    }
    if (xml.hasError())
        return QStringLiteral("工作表有误：%1").arg(xml.errorString());
    return QString();
}

} // namespace

SheetTable XlsxReader::read(const QString &path, int sheetIndex)
{
    SheetTable table;
    const QString shown = QDir::toNativeSeparators(path);
    auto fail = [&](const QString &reason) {
        table.rows.clear();
        table.sheetNames.clear();
        table.error = QStringLiteral("无法读取 Excel 文件“%1”：%2").arg(shown, reason);
        return table;
    };

    int code = 0;
    Archive archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return fail(reason);
    }

    QString sheetPath = QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheetIndex + 1);
    const Part workbook = readPart(archive.get(), QStringLiteral("xl/workbook.xml"));
    const Part relations = readPart(archive.get(), QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!workbook.found)
        return fail(QStringLiteral("不是 Excel 工作簿（缺少 xl/workbook.xml）"));
    if (!workbook.error.isEmpty() || !relations.error.isEmpty())
        return fail(workbook.error.isEmpty() ? relations.error : workbook.error);
    const QList<SheetEntry> sheets = sheetsOf(workbook.bytes);
    for (qsizetype i = 0; i < sheets.size(); ++i)
        table.sheetNames.append(sheets[i].name.isEmpty() ? QStringLiteral("Sheet%1").arg(i + 1) : sheets[i].name);
    if (table.sheetNames.isEmpty())
        table.sheetNames.append(QStringLiteral("Sheet1"));
    if (sheetIndex < 0 || sheetIndex >= table.sheetNames.size())
        return fail(QStringLiteral("没有第%1张工作表").arg(sheetIndex + 1));
    table.sheet = sheetIndex;
    const QString target =
        sheetIndex < sheets.size() ? relationTarget(relations.bytes, sheets[sheetIndex].relation) : QString();
    if (!target.isEmpty())
        sheetPath = target;

    QStringList strings;
    const Part shared = readPart(archive.get(), QStringLiteral("xl/sharedStrings.xml"));
    if (!shared.error.isEmpty())
        return fail(shared.error);
    QString problem;
    if (shared.found)
        strings = sharedStrings(shared.bytes, &problem);
    if (!problem.isEmpty())
        return fail(problem);

    const Part sheet = readPart(archive.get(), sheetPath);
    if (!sheet.found)
        return fail(QStringLiteral("找不到工作表“%1”").arg(sheetPath));
    if (!sheet.error.isEmpty())
        return fail(sheet.error);
    problem = readSheet(sheet.bytes, strings, &table);
    if (!problem.isEmpty())
        return fail(problem);
    return table;
}
