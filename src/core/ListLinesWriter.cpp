#include "ListLinesWriter.h"

#include "CheckedFile.h"
#include "EncodedLines.h"
#include "LargeAllocations.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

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

bool ListLinesWriter::write(CheckedFile &file, const EncodedLines &lines, bool trimSpaces, QString *error,
                            const std::function<void(qsizetype)> &afterPiece, std::span<const qsizetype> skipped)
{
    QByteArray piece;
    std::vector<QByteArrayView> ranges;
    for (qsizetype from = 0; from < lines.size(); from += kPieceLines) {
        const qsizetype to = std::min(from + kPieceLines, lines.size());
        ranges.clear();
        if (lines.appendListRanges(&ranges, from, to, trimSpaces, kLinesPerRange, skipped)) {
            if (!file.writeRanges(lines.buffer(), std::move(ranges), error))
                return false;
            ranges = {};
            if (afterPiece)
                afterPiece(to - from);
            continue;
        }
        piece.resize(0);
        if (lines.size() > kPieceLines && piece.capacity() < kLargePieceBytes) {
            piece.reserve(kLargePieceBytes);
            LargeAllocations::preferLargePages(piece.constData(), size_t(piece.capacity()));
        }
        lines.appendListLines(&piece, from, to, trimSpaces, skipped);
        // The piece is hashed on another processor; its buffer comes back emptied (or another one's).
        if (!file.writePiece(&piece, error))
            return false;
        if (afterPiece)
            afterPiece(to - from);
    }
    return true;
}
