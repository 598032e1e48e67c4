#include "TextFile.h"

#include "CheckedFile.h"
#include "Gb18030Encoder.h"
#include "SourceText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Reads path and hands its lines to take; the error names the file (and line).
QString scanFile(const QString &path, TextFile::Encoding encoding, const SourceText::LineSink &take)
{
    QByteArray bytes;
    QString error;
    if (!SourceText::readFile(path, &bytes, &error))
        return error;
    const SourceText::Verdict verdict = SourceText::resolve(
        bytes, encoding == TextFile::Encoding::Detect ? SourceText::Choice::Auto : SourceText::Choice::Gb18030);
    const SourceText::Failure failure = SourceText::scan(bytes, verdict, take);
    return failure.ok() ? QString() : SourceText::undecodableMessage(path, failure.line, verdict);
}

} // namespace

QStringList TextFile::splitLines(QStringView text)
{
    QStringList lines;
    const qsizetype size = text.size();
    const QChar *data = text.data();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == u'\r' || data[i] == u'\n') {
            lines.append(text.sliced(start, i - start).toString());
            if (data[i] == u'\r' && i + 1 < size && data[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < size)
        lines.append(text.sliced(start).toString());
    return lines;
}

TextFile::ReadResult TextFile::readRawLines(const QString &path, Encoding encoding)
{
    ReadResult result;
    result.error = scanFile(path, encoding, [&](QString &&line, qsizetype number) {
        result.lines.append(std::move(line));
        result.lineNumbers.append(number);
        return true;
    });
    if (!result.ok()) {
        result.lines.clear();
        result.lineNumbers.clear();
    }
    return result;
}

TextFile::ReadResult TextFile::readRecordLines(const QString &path, Encoding encoding)
{
    ReadResult result;
    result.error = scanFile(path, encoding, [&](QString &&line, qsizetype number) {
        const QStringView trimmed = trimSpaces(QStringView(line));
        if (!trimmed.isEmpty()) {
            result.lines.append(trimmed.size() == line.size() ? std::move(line) : trimmed.toString());
            result.lineNumbers.append(number);
        }
        return true;
    });
    if (!result.ok()) {
        result.lines.clear();
        result.lineNumbers.clear();
    }
    return result;
}

QString TextFile::scanLines(const QString &path, Encoding encoding, const LineSink &take)
{
    return scanFile(path, encoding, take);
}

QString TextFile::replaceProblem(const QString &path)
{
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("文件夹“%1”不存在").arg(nativePath(folder.filePath()));
    if (info.isDir())
        return QStringLiteral("“%1”是一个文件夹").arg(nativePath(path));
    // Permission bits, not access(): a read-only mark is honoured even for an administrator.
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner))
        return QStringLiteral("文件“%1”是只读的").arg(nativePath(path));
    if (!(folder.permissions() & QFileDevice::WriteOwner))
        return QStringLiteral("文件夹“%1”是只读的").arg(nativePath(folder.filePath()));
    return QString();
}

bool TextFile::writeText(const QString &path, const QString &text, QString *error)
{
    const QString problem = replaceProblem(path);
    if (!problem.isEmpty()) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2。").arg(nativePath(path), problem);
        return false;
    }
    // Every write, the sync and the rename are checked: success means the text is on disk.
    return CheckedFile::replace(path, encode(text), error);
}

QString TextFile::listText(const QStringList &lines)
{
    qsizetype length = 2;
    for (const QString &line : lines)
        length += line.size() + 2;
    QString text;
    text.reserve(length);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    text += QLatin1String("\r\n");
    return text;
}

bool TextFile::writeLines(const QString &path, const QStringList &lines, QString *error)
{
    return writeText(path, listText(lines), error);
}

QStringView TextFile::trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString TextFile::trimSpaces(const QString &text)
{
    const QStringView trimmed = trimSpaces(QStringView(text));
    if (trimmed.size() == text.size())
        return text;
    return trimmed.toString();
}

void TextFile::appendEncoded(QByteArray *out, QStringView text)
{
    Gb18030Encoder::append(out, text);
}

QByteArray TextFile::encode(const QString &text)
{
    QByteArray bytes;
    appendEncoded(&bytes, text);
    return bytes;
}
