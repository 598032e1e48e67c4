#include "DelimitedTextReader.h"

#include "FileProblem.h"
#include "SourceTextDecoding.h"

#include <QDir>
#include <QFile>

namespace {

QChar guessSeparator(QStringView text)
{
    qsizetype commas = 0;
    qsizetype tabs = 0;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u'\t')
            ++tabs;
    }
    return tabs > commas ? u'\t' : u',';
}

bool blank(const SheetRow &row)
{
    for (const SheetCell &cell : row.cells)
        if (!cell.text.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

SheetTable DelimitedTextReader::parse(QStringView text)
{
    SheetTable table;
    const QChar separator = guessSeparator(text);
    SheetRow row;
    QString field;
    qsizetype record = 1;
    qsizetype line = 1;      // the text line, which a quoted line break does not end
    qsizetype quoteLine = 0; // where the open quote began
    bool quoted = false;
    bool fieldStarted = false;
    auto endField = [&] {
        row.cells.append(SheetCell{field, false});
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        row.number = record++;
        if (!blank(row))
            table.rows.append(row);
        row = SheetRow();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n')))
            ++line;
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == u'"' && !fieldStarted) {
            quoted = true;
            quoteLine = line;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
                ++line;
            }
            endRecord();
        } else {
            field.append(c);
            fieldStarted = true;
        }
    }
    if (quoted) {
        // The rest of the file would be one cell: a lost row, never a guess.
        table.rows.clear();
        table.error = QStringLiteral("第%1行的引号（\"）没有结束，其后的内容无法分成行和列").arg(quoteLine);
        return table;
    }
    if (fieldStarted || !field.isEmpty() || !row.cells.isEmpty())
        endRecord();
    return table;
}

SheetTable DelimitedTextReader::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SheetTable table;
        table.error =
            QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), FileProblem::openReason(path));
        return table;
    }
    const SourceTextDecoding::Result decoded = SourceTextDecoding::decode(file.readAll());
    if (!decoded.ok) {
        SheetTable table;
        table.error = QStringLiteral("文件“%1”中有无法按 %2 解码的字节，请确认文件的编码。")
                          .arg(QDir::toNativeSeparators(path), decoded.encoding);
        return table;
    }
    SheetTable table = parse(decoded.text);
    if (!table.ok())
        table.error = QStringLiteral("文件“%1”%2。").arg(QDir::toNativeSeparators(path), table.error);
    return table;
}
