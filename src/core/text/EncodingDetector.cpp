#include "EncodingDetector.h"

#include "ByteScan.h"
#include "Gb18030Decoder.h"

#include <QStringDecoder>

#include <unicode/ucsdet.h>

#include <algorithm>
#include <cstring>

namespace {

// The detector looks at the start of a file only: enough text to judge, and a
// million-line list is not scanned by every recogniser of ICU.
constexpr qsizetype kSampleBytes = 64 * 1024;
// Fit checks decode this much at a time, cut after a line end.
constexpr qsizetype kPieceBytes = 64 * 1024;

bool hasByteAbove7F(QByteArrayView bytes)
{
    return !ByteScan::isAscii(bytes);
}

bool hasNul(QByteArrayView bytes)
{
    return !bytes.isEmpty() && std::memchr(bytes.data(), 0, size_t(bytes.size())) != nullptr;
}

// A cut after the last line end before limit, so no character is split.
qsizetype pieceEnd(QByteArrayView bytes, qsizetype start, qsizetype limit)
{
    const qsizetype end = std::min(bytes.size(), start + limit);
    if (end == bytes.size())
        return end;
    for (qsizetype i = end; i > start; --i) {
        const char c = bytes.at(i - 1);
        if (c == '\n' || c == '\r')
            return i;
    }
    // One line longer than the piece: take it whole.
    qsizetype i = end;
    while (i < bytes.size() && bytes.at(i) != '\n' && bytes.at(i) != '\r')
        ++i;
    return i;
}

// Two-byte UTF-8 sequences (U+0080 to U+07FF: Latin, Greek, Cyrillic, Arabic)
// are what GBK text looks like when read as UTF-8; Chinese in UTF-8 takes three bytes.
bool hasTwoByteUtf8Lead(QByteArrayView bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xC2 && b <= 0xDF;
    });
}

struct Ranking
{
    int gb18030 = -1; // position in ICU's list, best first; -1 when not listed
    int utf8 = -1;
    int utf16le = -1;
    int utf16be = -1;
};

int rank(int position)
{
    return position < 0 ? 1 << 20 : position;
}

Ranking detectorRanking(QByteArrayView bytes)
{
    Ranking ranking;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector *detector = ucsdet_open(&status);
    if (U_FAILURE(status))
        return ranking;
    const QByteArrayView sample = bytes.first(pieceEnd(bytes, 0, kSampleBytes));
    ucsdet_setText(detector, sample.data(), int32_t(sample.size()), &status);
    int32_t count = 0;
    const UCharsetMatch **matches = ucsdet_detectAll(detector, &count, &status);
    for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
        const char *name = ucsdet_getName(matches[i], &status);
        if (U_FAILURE(status) || !name)
            break;
        const QByteArrayView charset(name, qsizetype(std::strlen(name)));
        int *slot = charset == "GB18030"    ? &ranking.gb18030
                    : charset == "UTF-8"    ? &ranking.utf8
                    : charset == "UTF-16LE" ? &ranking.utf16le
                    : charset == "UTF-16BE" ? &ranking.utf16be
                                            : nullptr;
        if (slot && *slot < 0)
            *slot = i;
    }
    ucsdet_close(detector);
    return ranking;
}

bool utf8PieceFits(QByteArrayView piece)
{
    // Qt's own UTF-8 check, without making the text.
    return piece.isValidUtf8();
}

// Where the first line that is not UTF-8 starts; bytes.size() when every line is.
qsizetype firstNonUtf8Line(QByteArrayView bytes)
{
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = pieceEnd(bytes, start, kPieceBytes);
        if (!utf8PieceFits(bytes.sliced(start, end - start))) {
            // Line by line within the piece that failed.
            qsizetype line = start;
            while (line < end) {
                qsizetype next = line;
                while (next < end && bytes.at(next) != '\n' && bytes.at(next) != '\r')
                    ++next;
                if (!utf8PieceFits(bytes.sliced(line, next - line)))
                    return line;
                line = next + 1;
            }
            return start;
        }
        start = end;
    }
    return bytes.size();
}

bool utf8Fits(QByteArrayView bytes)
{
    return firstNonUtf8Line(bytes) == bytes.size();
}

// Chinese written in UTF-8: three-byte sequences and none of two bytes.
bool looksLikeChineseUtf8(QByteArrayView bytes)
{
    const bool threeBytes = std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xE0 && b <= 0xF4;
    });
    return threeBytes && !hasTwoByteUtf8Lead(bytes);
}

// A line of Chinese in UTF-8 (three-byte sequences, valid throughout).
bool hasClearUtf8Line(QByteArrayView bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = ByteScan::lineEnd(bytes.data(), start, bytes.size());
        if (EncodingDetector::isClearUtf8Line(bytes.sliced(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

bool gb18030Fits(QByteArrayView bytes)
{
    QString piece;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = pieceEnd(bytes, start, kPieceBytes);
        if (!Gb18030Decoder::decode(bytes.sliced(start, end - start), &piece))
            return false;
        start = end;
    }
    return true;
}

bool utf16Fits(QByteArrayView bytes, EncodingDetector::Encoding encoding)
{
    if (bytes.size() % 2 != 0)
        return false;
    QStringDecoder decoder(encoding == EncodingDetector::Encoding::Utf16Le ? QStringDecoder::Utf16LE
                                                                           : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError() && QStringView(text).isValidUtf16();
}

} // namespace

std::optional<EncodingDetector::Verdict> EncodingDetector::byteOrderMark(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Verdict{Encoding::Utf8, Basis::ByteOrderMark, 3};
    if (bytes.startsWith("\xFF\xFE"))
        return Verdict{Encoding::Utf16Le, Basis::ByteOrderMark, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return Verdict{Encoding::Utf16Be, Basis::ByteOrderMark, 2};
    return std::nullopt;
}

bool EncodingDetector::fits(QByteArrayView bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Gb18030:
        return gb18030Fits(bytes);
    case Encoding::Utf8:
        return utf8Fits(bytes);
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        return utf16Fits(bytes, encoding);
    }
    return false;
}

bool EncodingDetector::isClearUtf8Line(QByteArrayView line)
{
    // A read watches every line of a GB18030 list: nearly all are refused by their first
    // character that is not ASCII, which in a clear UTF-8 line is a three- or four-byte lead
    // (a two-byte lead refuses the line) followed by a continuation byte.
    qsizetype first = 0;
    while (first < line.size() && static_cast<unsigned char>(line[first]) < 0x80)
        ++first;
    if (first + 1 >= line.size())
        return false; // ASCII throughout, or a lead that ends the line
    const auto lead = static_cast<unsigned char>(line[first]);
    if (lead < 0xE0 || lead > 0xF4 || (static_cast<unsigned char>(line[first + 1]) & 0xC0) != 0x80)
        return false;
    // The validity check first: it stops at the first byte that is not UTF-8.
    return utf8PieceFits(line) && looksLikeChineseUtf8(line);
}

EncodingDetector::Verdict EncodingDetector::detect(QByteArrayView bytes)
{
    const Provisional provisional = detectProvisionally(bytes);
    if (provisional.clearUtf8LineFrom >= 0 && hasClearUtf8Line(bytes.sliced(provisional.clearUtf8LineFrom)))
        return clearUtf8LineFound();
    return provisional.verdict;
}

EncodingDetector::Provisional EncodingDetector::detectProvisionally(QByteArrayView bytes)
{
    if (const std::optional<Verdict> bom = byteOrderMark(bytes))
        return {*bom};
    const bool nul = hasNul(bytes);
    if (!nul && !hasByteAbove7F(bytes))
        return {{Encoding::Gb18030, Basis::PlainAscii, 0}};

    if (nul) {
        // No text file of Chinese or Latin letters holds NUL bytes; UTF-16 is full of them.
        const Ranking ranking = detectorRanking(bytes);
        const bool bigEndian = rank(ranking.utf16be) < rank(ranking.utf16le);
        return {{bigEndian ? Encoding::Utf16Be : Encoding::Utf16Le, Basis::Detector, 0}};
    }

    const qsizetype utf8Part = firstNonUtf8Line(bytes);
    if (utf8Part < bytes.size()) {
        // Lines of clear UTF-8 before the first line that is not UTF-8: a file of
        // mixed encodings (GB18030 decodes almost anything, UTF-8 lines included),
        // read as UTF-8 so that the line that breaks it is named.
        const QByteArrayView head = bytes.first(utf8Part);
        if (looksLikeChineseUtf8(head)) {
            const Ranking ranking = detectorRanking(head);
            if (rank(ranking.utf8) < rank(ranking.gb18030))
                return {clearUtf8LineFound()};
        }
        // A clear UTF-8 line further on: mixed too. Read as UTF-8, the file is refused
        // at its first GB18030 line instead of showing the UTF-8 lines as mojibake.
        // Otherwise GB18030 is what is left; a line it cannot decode is reported by the read.
        return {{Encoding::Gb18030, Basis::OnlyFit, 0}, utf8Part};
    }
    if (!gb18030Fits(bytes))
        return {{Encoding::Utf8, Basis::OnlyFit, 0}};
    // Both fit: the detector judges, and GB18030 stays unless the text is clearly UTF-8.
    const Ranking ranking = detectorRanking(bytes);
    const QByteArrayView sample = bytes.first(pieceEnd(bytes, 0, kSampleBytes));
    const bool clearlyUtf8 = rank(ranking.utf8) < rank(ranking.gb18030) && looksLikeChineseUtf8(sample);
    return {{clearlyUtf8 ? Encoding::Utf8 : Encoding::Gb18030, Basis::Detector, 0}};
}

QString EncodingDetector::name(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Gb18030:
        return QStringLiteral("GBK(GB18030)");
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf16Le:
        return QStringLiteral("UTF-16LE");
    case Encoding::Utf16Be:
        return QStringLiteral("UTF-16BE");
    }
    return QString();
}

QString EncodingDetector::basisText(Basis basis)
{
    switch (basis) {
    case Basis::ByteOrderMark:
        return QStringLiteral("文件开头有 BOM 标记");
    case Basis::PlainAscii:
        return QStringLiteral("文件只含英文字母和数字");
    case Basis::OnlyFit:
        return QStringLiteral("只有这种编码能读出文件的全部内容");
    case Basis::Detector:
        return QStringLiteral("自动识别，请核对下面的内容");
    case Basis::Chosen:
        return QStringLiteral("按所选编码读取");
    }
    return QString();
}
