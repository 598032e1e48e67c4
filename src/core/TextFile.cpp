/*
 * Reads text files into lines and writes text back as GB18030 bytes. readRawLines and
 * readRecordLines decode the whole file through decodeFile and then cut the text at each CR;
 * scanLines cuts the raw bytes and decodes line by line, so a bad GB18030 byte shows only when its
 * line is reached. Writing goes from writeLines through listText and writeText to
 * CheckedFile::replace, once replaceProblem has found nothing against it. Reads report failure by
 * a non-empty error text, writes by returning false.
 */
#include "TextFile.h"

#include "CheckedFile.h"
#include "Gb18030Decoder.h"
#include "Gb18030Encoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace {

const char *const kGb18030 = "GB18030";

// Pure ASCII reads the same as UTF-8 and as GB18030, so detection needs a byte from 0x80 up before
// UTF-8 comes into question.
bool hasNonAscii(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

bool isValidUtf8(const QByteArray &bytes)
{
    // Checked piece by piece, so a GBK file is told apart at its first Chinese
    // character instead of after decoding all of it. A piece ends after an
    // ASCII byte, which is never inside a UTF-8 sequence.
    constexpr qsizetype kPiece = 1 << 16;
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = std::min(size, start + kPiece);
        // Moves end on until the byte before it is ASCII or the file ends. A long stretch without
        // ASCII therefore gives a piece larger than kPiece.
        while (end < size && static_cast<unsigned char>(bytes.at(end - 1)) >= 0x80)
            ++end;
        // Stateless makes a sequence cut off at the end of the input an error, where a stateful
        // decoder would wait for the rest.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString piece = decoder(QByteArrayView(bytes).sliced(start, end - start));
        Q_UNUSED(piece);
        if (decoder.hasError())
            return false;
        start = end;
    }
    return true;
}

// The 1-based line holding the first byte sequence that GB18030 cannot decode.
qsizetype firstUndecodableLine(const QByteArray &bytes)
{
    qsizetype line = 1;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    // CR (0x0D) is never part of a multi-byte GB18030 character, so lines can be cut at the byte level.
    for (qsizetype i = 0; i <= size; ++i) {
        // i == size closes a last line that has no CR, and is tested first so that at is not
        // called past the end.
        if (i == size || bytes.at(i) == '\r') {
            QStringDecoder decoder(kGb18030, QStringDecoder::Flag::Stateless);
            const QString piece = decoder(QByteArrayView(bytes).sliced(start, i - start));
            Q_UNUSED(piece);
            if (decoder.hasError())
                return line;
            // The LF of a CR LF belongs to the line just ended; left in place it would open the
            // next one.
            if (i + 1 < size && bytes.at(i + 1) == '\n')
                ++i;
            start = i + 1;
            ++line;
        }
    }
    return line;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// "a\r\n\r\nb" gives "a", an empty line and "b". "a\r\n" gives just "a", because start then equals
// size and nothing is left to append.
QStringList TextFile::splitLines(QStringView text)
{
    QStringList lines;
    const qsizetype size = text.size();
    const QChar *data = text.data();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == u'\r') {
            lines.append(text.sliced(start, i - start).toString());
            if (i + 1 < size && data[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < size)
        lines.append(text.sliced(start).toString());
    return lines;
}

namespace {

// Reads and decodes the whole file; on failure *error names the file (and line).
bool decodeFile(const QString &path, TextFile::Encoding encoding, QString *text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件“%1”：%2").arg(nativePath(path), file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so only error() tells a broken read from a
    // short or empty file.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("读取文件“%1”时出错：%2").arg(nativePath(path), file.errorString());
        return false;
    }
    file.close();

    bool utf8 = false;
    if (encoding == TextFile::Encoding::Detect) {
        // The BOM settles the encoding by itself and is cut off so that it does not become part of
        // the first line.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bytes.remove(0, 3);
            utf8 = true;
        } else {
            utf8 = hasNonAscii(bytes) && isValidUtf8(bytes);
        }
    }
    if (utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        *text = decoder(bytes);
        // Matters for a file with a BOM, whose bytes have not been checked yet; without one,
        // isValidUtf8 has already passed them.
        if (decoder.hasError()) {
            *error = QStringLiteral("文件“%1”含有无法识别的字符（UTF-8 编码有误）。").arg(nativePath(path));
            return false;
        }
    } else {
        // The line number is worked out by a second, line-by-line decoding that runs only after a
        // failure, so a good file does not pay for it.
        if (!Gb18030Decoder::decode(bytes, text)) {
            *error = QStringLiteral("文件“%1”第%2行含有无法识别的字符，文件应为 GBK（GB18030）编码。")
                         .arg(nativePath(path))
                         .arg(firstUndecodableLine(bytes));
            return false;
        }
    }
    return true;
}

} // namespace

TextFile::ReadResult TextFile::readRawLines(const QString &path, Encoding encoding)
{
    ReadResult result;
    QString text;
    if (!decodeFile(path, encoding, &text, &result.error))
        return result;
    result.lines = splitLines(text);
    result.lineNumbers.reserve(result.lines.size());
    for (qsizetype i = 0; i < result.lines.size(); ++i)
        result.lineNumbers.append(i + 1);
    return result;
}

TextFile::ReadResult TextFile::readRecordLines(const QString &path, Encoding encoding)
{
    ReadResult result;
    QString text;
    if (!decodeFile(path, encoding, &text, &result.error))
        return result;
    // One pass: cut, trim and keep, so a list of a million lines is built once.
    const qsizetype expected = text.count(u'\r') + 1;
    // One entry per CR plus one for a last line without a line end. This is an upper limit, as
    // blank lines are dropped.
    result.lines.reserve(expected);
    result.lineNumbers.reserve(expected);
    const QStringView all(text);
    const qsizetype size = all.size();
    qsizetype start = 0;
    qsizetype number = 1;
    // Uses start and number by reference, so it must run before the loop moves them to the next
    // line.
    auto keep = [&](qsizetype end) {
        const QStringView trimmed = trimSpaces(all.sliced(start, end - start));
        if (!trimmed.isEmpty()) {
            result.lines.append(trimmed.toString());
            // Numbers count the file's lines, blank ones included: "x", "" and "y" give the lines
            // x and y with the numbers 1 and 3.
            result.lineNumbers.append(number);
        }
    };
    for (qsizetype i = 0; i < size; ++i) {
        if (all[i] != u'\r')
            continue;
        keep(i);
        if (i + 1 < size && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
        ++number;
    }
    // Text that ends with a line end leaves start at size; only an unfinished last line is kept
    // here.
    if (start < size)
        keep(size);
    return result;
}

namespace {

bool readFileBytes(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件“%1”：%2").arg(nativePath(path), file.errorString());
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("读取文件“%1”时出错：%2").arg(nativePath(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace

// An early stop by take also returns an empty error, so a caller that must tell it from a full
// read has to remember it itself.
QString TextFile::scanLines(const QString &path, Encoding encoding, const LineSink &take)
{
    QByteArray bytes;
    QString error;
    if (!readFileBytes(path, &bytes, &error))
        return error;
    bool utf8 = false;
    if (encoding == Encoding::Detect) {
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bytes.remove(0, 3);
            utf8 = true;
            // QString::fromUtf8 below replaces bad bytes without reporting them, so the whole
            // content is checked before the first line is handed out. A GB18030 error, in
            // contrast, can come after take has already received earlier lines.
            if (!isValidUtf8(bytes))
                return QStringLiteral("文件“%1”含有无法识别的字符（UTF-8 编码有误）。").arg(nativePath(path));
        } else {
            utf8 = hasNonAscii(bytes) && isValidUtf8(bytes);
        }
    }
    // CR is never part of a multi-byte character in either encoding, so lines are cut as bytes.
    const char *const data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    qsizetype number = 1;
    QString line;
    while (start < size) {
        const void *found = std::memchr(data + start, '\r', size_t(size - start));
        // Without a further CR the rest of the file is the last line.
        const qsizetype end = found ? static_cast<const char *>(found) - data : size;
        const QByteArrayView piece(data + start, end - start);
        if (utf8) {
            line = QString::fromUtf8(piece);
        } else if (!Gb18030Decoder::decode(piece, &line)) {
            return QStringLiteral("文件“%1”第%2行含有无法识别的字符，文件应为 GBK（GB18030）编码。")
                .arg(nativePath(path))
                .arg(number);
        }
        if (!take(std::move(line), number))
            return QString();
        // No CR ended this line, so there is nothing to step over.
        if (end == size)
            break;
        start = end + 1;
        // After a final CR LF start equals size and the loop ends, so no empty extra line reaches
        // take.
        if (start < size && data[start] == '\n')
            ++start;
        ++number;
    }
    return QString();
}

// Gives the reason as a clause without a full stop, because writeText sets it into its own
// sentence. An empty answer does not promise success: the write can still fail, and
// CheckedFile::replace reports that.
QString TextFile::replaceProblem(const QString &path)
{
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    // The folder comes first, as nothing can be said about the file when its folder is missing.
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
    // Asked before anything is written, since renaming over a file generally needs rights to the
    // folder and would not be stopped by the old file's read-only mark.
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
    // Starts at 2 for the closing CR LF. "a" and "b" give 2 + 3 + 3 = 8 units, exactly the length
    // of "a\r\nb\r\n\r\n"; an empty list gives one CR LF.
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

// The result points into the caller's text and is valid only as long as that is. Text of spaces
// alone ends with begin equal to end and gives an empty view.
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
    // Equal sizes mean nothing was trimmed, and returning text then shares its data instead of
    // copying it.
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
