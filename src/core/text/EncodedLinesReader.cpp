#include "EncodedLinesReader.h"

#include "ByteScan.h"
#include "Gb18030Decoder.h"

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

namespace {

using Result = EncodedLinesReader::Result;
using Keep = EncodedLinesReader::Keep;
using Problem = Result::Problem;

// Below this a file is read on one thread: starting more costs more than it saves.
constexpr qsizetype kPieceBytes = 4 * 1024 * 1024;
constexpr unsigned kMaxPieces = 8;

// What one piece of a GB18030 file holds. Line numbers count from the piece's first line.
struct Piece
{
    EncodedLines lines;
    qsizetype linesBegun = 0;
    Problem problem = Problem::None;
    qsizetype line = 0; // within the piece, 1-based
    QByteArray refusedLine;
    bool clearUtf8Line = false;
};

struct PieceRequest
{
    const QByteArray *bytes;
    qsizetype begin;             // a line starts here
    qsizetype end;               // a line ends just before here (or the file does)
    qsizetype clearUtf8LineFrom; // lines starting here or later are watched for clear UTF-8; -1: none
    Keep keep;
    const EncodedLinesReader::LineCheck *check;
};

Piece readPiece(const PieceRequest &request, qsizetype reserveLines)
{
    Piece piece;
    const char *const data = request.bytes->constData();
    const qsizetype end = request.end;
    // The fast look at a line reads 64 bytes from its start (a piece ends at a line end, so
    // the end it finds is within the piece).
    const qsizetype plainLookEnd = request.bytes->size() - 64;
    piece.lines = EncodedLines::over(*request.bytes); // shares the buffer: no byte is copied
    piece.lines.reserve(reserveLines, 0);
    const bool watching = request.clearUtf8LineFrom >= 0;
    qsizetype start = request.begin;
    qsizetype number = 1;
    while (start < end) {
        const qsizetype plainLength = start <= plainLookEnd ? Gb18030Decoder::plainLineLength(data + start) : -1;
        const qsizetype lineEnd = plainLength >= 0 ? start + plainLength : ByteScan::lineEnd(data, start, end);
        const QByteArrayView line(data + start, lineEnd - start);
        if (watching && start >= request.clearUtf8LineFrom && EncodingDetector::isClearUtf8Line(line)) {
            // The whole file is UTF-8 then: nothing read so far counts.
            piece = Piece();
            piece.clearUtf8Line = true;
            return piece;
        }
        // After a problem only the watch goes on: a clear UTF-8 line further on still decides the encoding.
        if (piece.problem == Problem::None) {
            if (plainLength < 0 && !Gb18030Decoder::isDecodable(line)) {
                piece.problem = Problem::Undecodable;
            } else {
                const QByteArrayView trimmed = EncodedLines::trimmedSpaces(line);
                if (!trimmed.isEmpty()) {
                    const QByteArrayView kept = request.keep == Keep::Trimmed ? trimmed : line;
                    if (kept.size() > EncodedLines::MaxLineBytes) {
                        piece.problem = Problem::TooLong;
                    } else if (*request.check && !(*request.check)(trimmed)) {
                        piece.problem = Problem::Refused;
                        piece.refusedLine = trimmed.toByteArray();
                    } else {
                        piece.lines.addLineAt(kept.data() - data, kept.size());
                    }
                }
            }
            if (piece.problem != Problem::None) {
                piece.line = number;
                piece.lines = EncodedLines();
                if (!watching)
                    return piece;
            }
        }
        ++number;
        if (lineEnd == end)
            break;
        start = lineEnd + 1;
        if (data[lineEnd] == '\r' && start < end && data[start] == '\n')
            ++start;
    }
    piece.linesBegun = number - 1;
    return piece;
}

// Where a piece after from should start: just after the next line end, never between CR and LF.
qsizetype cutAfterLineEnd(const QByteArray &bytes, qsizetype from)
{
    const qsizetype size = bytes.size();
    const qsizetype lineEnd = ByteScan::lineEnd(bytes.constData(), from, size);
    if (lineEnd == size)
        return size;
    if (bytes.at(lineEnd) == '\r' && lineEnd + 1 < size && bytes.at(lineEnd + 1) == '\n')
        return lineEnd + 2;
    return lineEnd + 1;
}

// The file's pieces: [cuts[k], cuts[k + 1]).
std::vector<qsizetype> pieceCuts(const QByteArray &bytes, qsizetype skip)
{
    const qsizetype size = bytes.size();
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype pieces =
        std::clamp<qsizetype>((size - skip) / kPieceBytes, 1, qsizetype(std::min(processors, kMaxPieces)));
    std::vector<qsizetype> cuts{skip};
    for (qsizetype k = 1; k < pieces; ++k) {
        const qsizetype cut = cutAfterLineEnd(bytes, std::max(cuts.back(), skip + (size - skip) * k / pieces));
        if (cut >= size)
            break;
        if (cut > cuts.back())
            cuts.push_back(cut);
    }
    cuts.push_back(size);
    return cuts;
}

// GB18030 read in pieces side by side. Returns false when a clear UTF-8 line was found
// (the file must then be read as UTF-8).
bool readGb18030(const QByteArray &bytes, qsizetype skip, qsizetype clearUtf8LineFrom, Keep keep,
                 const EncodedLinesReader::LineCheck &check, Result *result)
{
    const std::vector<qsizetype> cuts = pieceCuts(bytes, skip);
    const size_t count = cuts.size() - 1;
    const auto request = [&](size_t k) {
        return PieceRequest{&bytes, cuts[k], cuts[k + 1], clearUtf8LineFrom, keep, &check};
    };
    // Where no thread can be started the pieces are read one after the other (deferred).
    std::vector<std::future<Piece>> others;
    for (size_t k = 1; k < count; ++k)
        others.push_back(std::async(std::launch::async | std::launch::deferred,
                                    [&, k] { return readPiece(request(k), (cuts[k + 1] - cuts[k]) / 16 + 16); }));
    // The first piece's positions are reserved for the whole file (a guess on the high side; pages
    // never written take no memory), so the other pieces' positions join them without a move.
    std::vector<Piece> pieces;
    pieces.reserve(count);
    pieces.push_back(readPiece(request(0), (bytes.size() - skip) / 16 + 16));
    for (std::future<Piece> &other : others)
        pieces.push_back(other.get());

    if (std::any_of(pieces.begin(), pieces.end(), [](const Piece &piece) { return piece.clearUtf8Line; }))
        return false;
    qsizetype firstLine = 0;
    for (Piece &piece : pieces) {
        if (piece.problem != Problem::None) {
            *result = Result();
            result->problem = piece.problem;
            result->line = firstLine + piece.line;
            result->refusedLine = std::move(piece.refusedLine);
            return true;
        }
        firstLine += piece.linesBegun;
    }
    result->lines = std::move(pieces.front().lines);
    for (size_t k = 1; k < count; ++k) {
        result->lines.appendLinesOverSameBuffer(pieces[k].lines);
        pieces[k].lines = EncodedLines(); // each piece's positions freed as soon as they are joined
    }
    // Not trimmed to fit, which would hold a second copy of the positions for a moment: the
    // reserved positions never written take no memory once the large page they share with the
    // last ones is given back in part.
    result->lines.releaseUnusedPositions();
    return true;
}

// UTF-8 and UTF-16: decoded a line at a time and stored as GB18030.
Result readTranscoded(const QByteArray &bytes, const SourceText::Verdict &verdict, Keep keep,
                      const EncodedLinesReader::LineCheck &check)
{
    Result result;
    result.lines.reserve(bytes.size() / 40 + 16, bytes.size());
    const SourceText::Failure failure = SourceText::scan(bytes, verdict, [&](QString &&line, qsizetype number) {
        EncodedLines single;
        single.append(QStringView(line));
        const QByteArrayView whole = single.bytes(0);
        const QByteArrayView trimmed = EncodedLines::trimmedSpaces(whole);
        if (trimmed.isEmpty())
            return true;
        const QByteArrayView kept = keep == Keep::Trimmed ? trimmed : whole;
        if (kept.size() > EncodedLines::MaxLineBytes) {
            result.problem = Problem::TooLong;
            result.line = number;
            return false;
        }
        if (check && !check(trimmed)) {
            result.problem = Problem::Refused;
            result.line = number;
            result.refusedLine = trimmed.toByteArray();
            return false;
        }
        result.lines.appendEncoded(kept);
        return true;
    });
    if (!failure.ok()) {
        result.problem = Problem::Undecodable;
        result.line = failure.line;
    }
    if (!result.ok())
        result.lines = EncodedLines();
    return result;
}

Result readAs(QByteArray bytes, const SourceText::Verdict &verdict, qsizetype clearUtf8LineFrom, Keep keep,
              const EncodedLinesReader::LineCheck &check)
{
    Result result;
    result.verdict = verdict;
    if (verdict.encoding == SourceText::Encoding::Gb18030) {
        const qsizetype skip = std::min(verdict.bomLength, bytes.size());
        if (readGb18030(bytes, skip, clearUtf8LineFrom, keep, check, &result))
            return result;
        result.verdict = EncodingDetector::clearUtf8LineFound();
    }
    const SourceText::Verdict used = result.verdict;
    result = readTranscoded(bytes, used, keep, check);
    result.verdict = used;
    return result;
}

} // namespace

EncodedLinesReader::Result EncodedLinesReader::read(QByteArray bytes, SourceText::Choice choice, Keep keep,
                                                    const LineCheck &check)
{
    if (choice != SourceText::Choice::Auto) {
        const SourceText::Verdict verdict = SourceText::resolve(bytes, choice);
        return readAs(std::move(bytes), verdict, -1, keep, check);
    }
    const EncodingDetector::Provisional provisional = EncodingDetector::detectProvisionally(bytes);
    return readAs(std::move(bytes), provisional.verdict, provisional.clearUtf8LineFrom, keep, check);
}

EncodedLinesReader::Result EncodedLinesReader::read(QByteArray bytes, const SourceText::Verdict &verdict, Keep keep,
                                                    const LineCheck &check)
{
    return readAs(std::move(bytes), verdict, -1, keep, check);
}
