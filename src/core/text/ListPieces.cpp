#include "ListPieces.h"

#include "EncodedLines.h"
#include "LargeAllocations.h"

#include <algorithm>

namespace {

// About 1.4 MB of applicants' lines: a piece stays in the processor's cache while it is
// written and then hashed.
constexpr qsizetype kPieceLines = 32768;
// A large list's piece buffers are fresh memory: on large pages they cost a few faults instead
// of one for every 4 KiB (on a virtual machine those faults took as long as the copy).
constexpr qsizetype kLargePieceBytes = qsizetype(4) << 20;
// Lines in file order are written straight from the list's buffer, a run of lines at a time,
// when the runs average at least this many lines: a save's pool, not a shuffled list.
constexpr qsizetype kLinesPerRange = 8;

} // namespace

bool ListPieces::forEach(const EncodedLines &lines, bool trimSpaces, std::span<const qsizetype> skipped,
                         const std::function<bool(std::vector<QByteArrayView> &&, qsizetype)> &onRanges,
                         const std::function<bool(QByteArray *, qsizetype)> &onPiece)
{
    QByteArray piece;
    std::vector<QByteArrayView> ranges;
    for (qsizetype from = 0; from < lines.size(); from += kPieceLines) {
        const qsizetype to = std::min(from + kPieceLines, lines.size());
        ranges.clear();
        if (lines.appendListRanges(&ranges, from, to, trimSpaces, kLinesPerRange, skipped)) {
            if (!onRanges(std::move(ranges), to - from))
                return false;
            ranges = {};
            continue;
        }
        piece.resize(0);
        if (lines.size() > kPieceLines && piece.capacity() < kLargePieceBytes) {
            piece.reserve(kLargePieceBytes);
            LargeAllocations::preferLargePages(piece.constData(), size_t(piece.capacity()));
        }
        lines.appendListLines(&piece, from, to, trimSpaces, skipped);
        if (!onPiece(&piece, to - from))
            return false;
    }
    return true;
}
