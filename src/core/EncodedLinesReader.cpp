#include "EncodedLinesReader.h"

#include "ByteScan.h"
#include "Gb18030Decoder.h"

#include <cstring>

namespace {

using Result = EncodedLinesReader::Result;
using Keep = EncodedLinesReader::Keep;

Result readGb18030(QByteArray bytes, qsizetype skip, Keep keep, const EncodedLinesReader::LineCheck &check)
{
    Result result;
    const char *const data = bytes.constData();
    const qsizetype size = bytes.size();
    // The lines point into the file's buffer: no byte is copied.
    result.lines = EncodedLines::over(bytes);
    result.lines.reserve(size / 16 + 16, 0); // a guess on the high side; a list of shorter lines grows it
    qsizetype start = skip;
    qsizetype number = 1;
    while (start < size) {
        const qsizetype end = ByteScan::lineEnd(data, start, size);
        const QByteArrayView line(data + start, end - start);
        if (!ByteScan::isAscii(line) && !Gb18030Decoder::isDecodable(line)) {
            result = Result();
            result.problem = Result::Problem::Undecodable;
            result.line = number;
            return result;
        }
        const QByteArrayView trimmed = EncodedLines::trimmedSpaces(line);
        if (!trimmed.isEmpty()) {
            const QByteArrayView kept = keep == Keep::Trimmed ? trimmed : line;
            if (kept.size() > EncodedLines::MaxLineBytes || (check && !check(trimmed, number))) {
                const bool tooLong = kept.size() > EncodedLines::MaxLineBytes;
                result = Result();
                result.problem = tooLong ? Result::Problem::TooLong : Result::Problem::Refused;
                result.line = number;
                return result;
            }
            result.lines.addLineAt(kept.data() - data, kept.size());
        }
        if (end == size)
            break;
        start = end + 1;
        if (data[end] == '\r' && start < size && data[start] == '\n')
            ++start;
        ++number;
    }
    // Not trimmed to fit: the reserved positions never written take no memory (the pages are
    // never touched), while trimming would hold a second copy of the positions for a moment.
    return result;
}

// UTF-8 and UTF-16: decoded a line at a time and stored as GB18030.
Result readTranscoded(const QByteArray &bytes, const SourceText::Verdict &verdict, Keep keep,
                      const EncodedLinesReader::LineCheck &check)
{
    Result result;
    result.lines.reserve(bytes.size() / 40 + 16, bytes.size());
    QByteArray encoded;
    const SourceText::Failure failure = SourceText::scan(bytes, verdict, [&](QString &&line, qsizetype number) {
        EncodedLines single;
        single.append(QStringView(line));
        const QByteArrayView whole = single.bytes(0);
        const QByteArrayView trimmed = EncodedLines::trimmedSpaces(whole);
        if (trimmed.isEmpty())
            return true;
        const QByteArrayView kept = keep == Keep::Trimmed ? trimmed : whole;
        if (kept.size() > EncodedLines::MaxLineBytes) {
            result.problem = Result::Problem::TooLong;
            result.line = number;
            return false;
        }
        if (check && !check(trimmed, number)) {
            result.problem = Result::Problem::Refused;
            result.line = number;
            return false;
        }
        result.lines.appendEncoded(kept);
        return true;
    });
    if (!failure.ok()) {
        result.problem = Result::Problem::Undecodable;
        result.line = failure.line;
    }
    if (!result.ok())
        result.lines = EncodedLines();
    return result;
}

} // namespace

EncodedLinesReader::Result EncodedLinesReader::read(QByteArray bytes, const SourceText::Verdict &verdict, Keep keep,
                                                    const LineCheck &check)
{
    if (verdict.encoding == SourceText::Encoding::Gb18030) {
        const qsizetype skip = std::min(verdict.bomLength, bytes.size());
        return readGb18030(std::move(bytes), skip, keep, check);
    }
    return readTranscoded(bytes, verdict, keep, check);
}
