#include "ListPieces.h"

#include "EncodedLines.h"
#include "LargeAllocations.h"

#include <algorithm>
#include <deque>
#include <future>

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
    // A piece as made ready: ranges of the list's buffer, or its lines copied into bytes.
    struct Piece
    {
        qsizetype lines = 0;
        bool asRanges = false;
        std::vector<QByteArrayView> ranges;
        QByteArray bytes;
    };
    const bool large = lines.size() > kPieceLines;
    const auto make = [&lines, trimSpaces, skipped, large](qsizetype from, QByteArray buffer) {
        Piece piece;
        const qsizetype to = std::min(from + kPieceLines, lines.size());
        piece.lines = to - from;
        piece.asRanges = lines.appendListRanges(&piece.ranges, from, to, trimSpaces, kLinesPerRange, skipped);
        if (piece.asRanges)
            return piece;
        piece.bytes = std::move(buffer);
        piece.bytes.resize(0);
        if (large && piece.bytes.capacity() < kLargePieceBytes) {
            piece.bytes.reserve(kLargePieceBytes);
            LargeAllocations::preferLargePages(piece.bytes.constData(), size_t(piece.bytes.capacity()));
        }
        lines.appendListLines(&piece.bytes, from, to, trimSpaces, skipped);
        return piece;
    };
    // A shuffled list's lines lie anywhere in memory, and copying them into order takes longer than
    // writing them: the next pieces are copied on other processors while this one is written. Their
    // buffers go round: the one a piece came back in is handed to the piece after the next ones.
    constexpr size_t kAhead = 2;
    std::deque<std::future<Piece>> ready;
    std::vector<QByteArray> spare;
    qsizetype next = 0;
    const auto launch = [&] {
        while (next < lines.size() && ready.size() < (large ? kAhead + 1 : 1)) {
            QByteArray buffer;
            if (!spare.empty()) {
                buffer = std::move(spare.back());
                spare.pop_back();
            }
            ready.push_back(std::async(std::launch::async | std::launch::deferred, make, next, std::move(buffer)));
            next += kPieceLines;
        }
    };
    launch();
    while (!ready.empty()) {
        Piece piece = ready.front().get();
        ready.pop_front();
        launch();
        if (piece.asRanges) {
            if (!onRanges(std::move(piece.ranges), piece.lines))
                return false; // the pieces under way are waited for as they go
        } else {
            if (!onPiece(&piece.bytes, piece.lines))
                return false;
            spare.push_back(std::move(piece.bytes));
        }
    }
    return true;
}
