#include "SourceText.h"

#include "FileProblem.h"
#include "Gb18030Decoder.h"
#include "LargeAllocations.h"
#include "MappedFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>

#include <unistd.h>

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool isLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Byte encodings (GB18030, UTF-8): CR and LF are never part of a multi-byte
// character in either, so lines are cut as bytes and decoded one at a time.
SourceText::Failure scanBytes(QByteArrayView bytes, bool utf8, const SourceText::LineSink &take)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    QStringDecoder utf8Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line;
    qsizetype start = 0;
    qsizetype number = 1;
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        const QByteArrayView piece(data + start, end - start);
        if (utf8) {
            line = utf8Decoder(piece);
            if (utf8Decoder.hasError())
                return {number};
        } else if (!Gb18030Decoder::decode(piece, &line)) {
            return {number};
        }
        if (!take(std::move(line), number))
            return {};
        if (end == size)
            break;
        start = end + 1;
        if (data[end] == '\r' && start < size && data[start] == '\n')
            ++start;
        ++number;
    }
    return {};
}

SourceText::Failure scanUtf16(QByteArrayView bytes, bool littleEndian, const SourceText::LineSink &take)
{
    QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes.first(bytes.size() - bytes.size() % 2));
    const QStringView all(text);
    const qsizetype size = all.size();
    qsizetype start = 0;
    qsizetype number = 1;
    while (start < size) {
        qsizetype end = start;
        while (end < size && !isLineEnd(all[end].unicode()))
            ++end;
        const QStringView piece = all.sliced(start, end - start);
        // A lone surrogate, or an odd byte left at the very end, is not text.
        if (!piece.isValidUtf16() || (end == size && bytes.size() % 2 != 0))
            return {number};
        if (!take(piece.toString(), number))
            return {};
        if (end == size)
            break;
        start = end + 1;
        if (all[end] == u'\r' && start < size && all[start] == u'\n')
            ++start;
        ++number;
    }
    if (size == 0 && bytes.size() % 2 != 0)
        return {1};
    return {};
}

} // namespace

QStringList SourceText::choiceNames()
{
    return {QStringLiteral("自动"), QStringLiteral("GBK(GB18030)"), QStringLiteral("UTF-8"), QStringLiteral("UTF-16")};
}

SourceText::Verdict SourceText::resolve(QByteArrayView bytes, Choice choice)
{
    const std::optional<Verdict> bom = EncodingDetector::byteOrderMark(bytes);
    switch (choice) {
    case Choice::Auto:
        return EncodingDetector::detect(bytes);
    case Choice::Gb18030:
        return {Encoding::Gb18030, EncodingDetector::Basis::Chosen, 0};
    case Choice::Utf8:
        return {Encoding::Utf8, EncodingDetector::Basis::Chosen,
                bom && bom->encoding == Encoding::Utf8 ? bom->bomLength : 0};
    case Choice::Utf16:
        if (bom && bom->encoding != Encoding::Utf8)
            return {bom->encoding, EncodingDetector::Basis::Chosen, bom->bomLength};
        return {Encoding::Utf16Le, EncodingDetector::Basis::Chosen, 0};
    }
    return {};
}

SourceText::Failure SourceText::scan(QByteArrayView bytes, const Verdict &verdict, const LineSink &take)
{
    const QByteArrayView text = bytes.sliced(std::min(verdict.bomLength, bytes.size()));
    switch (verdict.encoding) {
    case Encoding::Gb18030:
        return scanBytes(text, false, take);
    case Encoding::Utf8:
        return scanBytes(text, true, take);
    case Encoding::Utf16Le:
        return scanUtf16(text, true, take);
    case Encoding::Utf16Be:
        return scanUtf16(text, false, take);
    }
    return {};
}

SourceText::Lines SourceText::decode(QByteArrayView bytes, Choice choice, const QString &path, qsizetype maxLines)
{
    Lines result;
    result.verdict = resolve(bytes, choice);
    const Failure failure = scan(bytes, result.verdict, [&](QString &&line, qsizetype number) {
        if (maxLines >= 0 && result.lines.size() >= maxLines)
            return false;
        result.lines.append(std::move(line));
        result.numbers.append(number);
        return true;
    });
    if (!failure.ok())
        result.error = undecodableMessage(path, failure.line, result.verdict);
    return result;
}

namespace {

// Reads [from, to) of the file at handle into buffer + from; the bytes read, from from on
// (fewer at the file's end), or minus the error number when the system failed to read.
qint64 readRange(int handle, char *buffer, qint64 from, qint64 to)
{
    // Fresh memory is written here first, a byte a page: a page the system gives while the program
    // writes to it holds up nobody, while one it gives in the middle of a read holds up every other
    // thread of the program that wants memory meanwhile (the screen's, painting), for the whole read.
    constexpr qint64 kChunk = qint64(8) << 20;
    constexpr qint64 kPage = 4096;
    qint64 touched = from;
    qint64 done = 0;
    while (from + done < to) {
        const qint64 chunkEnd = std::min(to, from + done + kChunk);
        for (; touched < chunkEnd; touched += kPage)
            *static_cast<volatile char *>(buffer + touched) = 0;
        const ssize_t n = ::pread(handle, buffer + from + done, size_t(chunkEnd - from - done), off_t(from + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -qint64(errno);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// The first size bytes of file into buffer; how many there were, or -1 with *failure saying
// why the system could not read them. A large file is read in two halves side by side: the
// fresh memory its bytes go to costs the system a fault for each page the first time it is
// written (in a virtual machine, often more than the copy), and two processors share them.
qint64 readWhole(QFile &file, char *buffer, qint64 size, QString *failure)
{
    constexpr qint64 kHalvesFrom = 8 << 20;
    const int handle = file.handle();
    if (size < kHalvesFrom || handle < 0) {
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file.read(buffer + got, size - got);
            if (n <= 0)
                break;
            got += n;
        }
        return got;
    }
    const qint64 middle = (size / 2) & ~qint64(4095);
    std::future<qint64> second =
        std::async(std::launch::async | std::launch::deferred, [&] { return readRange(handle, buffer, middle, size); });
    const qint64 first = readRange(handle, buffer, 0, middle);
    const qint64 rest = second.get();
    if (first < 0 || rest < 0) {
        *failure = QString::fromLocal8Bit(std::strerror(int(-(first < 0 ? first : rest))));
        return -1;
    }
    // A short first half (the file shrank) ends the bytes there.
    const qint64 got = first < middle ? first : middle + rest;
    file.seek(got); // where a file that grew meanwhile goes on
    return got;
}

} // namespace

bool SourceText::readFile(const QString &path, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法读取文件“%1”：%2").arg(nativePath(path), FileProblem::openReason(path));
        return false;
    }
    // One allocation of the file's size and one read, not readAll's growing buffer.
    const qint64 expected = file.size();
    QByteArray data;
    data.reserve(qsizetype(LargeAllocations::wholeLargePagesCapacity(size_t(expected))));
    LargeAllocations::preferLargePages(data.constData(), size_t(data.capacity()));
    data.resize(qsizetype(expected));
    QString failure;
    const qint64 got = readWhole(file, data.data(), expected, &failure);
    if (got < 0) {
        *error = QStringLiteral("读取文件“%1”时出错：%2").arg(nativePath(path), failure);
        return false;
    }
    data.resize(qsizetype(got));
    // A file that grew while read (or a device reporting no size) gives the rest too.
    if (got == expected && file.error() == QFileDevice::NoError)
        data += file.readAll();
    *bytes = std::move(data);
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("读取文件“%1”时出错：%2").arg(nativePath(path), FileProblem::readReason());
        return false;
    }
    return true;
}

bool SourceText::readFileOrMap(const QString &path, QByteArray *bytes, std::shared_ptr<const void> *owner,
                               QString *error, const QString &onDiskOf)
{
    std::shared_ptr<const MappedFile> mapped = MappedFile::map(path, onDiskOf);
    if (!mapped) {
        owner->reset();
        return readFile(path, bytes, error);
    }
    *bytes = mapped->bytes();
    *owner = std::move(mapped);
    return true;
}

QString SourceText::undecodableMessage(const QString &path, qsizetype line, const Verdict &verdict)
{
    return QStringLiteral("文件“%1”第%2行含有无法识别的字符（按 %3 编码读取）。"
                          "文件应为 GBK(GB18030)、UTF-8 或带 BOM 的 UTF-16 编码的文本，且全文只用一种编码。")
        .arg(nativePath(path))
        .arg(line)
        .arg(EncodingDetector::name(verdict.encoding));
}
