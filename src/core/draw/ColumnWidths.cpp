#include "ColumnWidths.h"

#include "ByteScan.h"
#include "EncodedLines.h"
#include "TextLayout.h"

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

namespace {

// A piece is never wider than its bytes (a four-byte character takes two columns), so only
// a piece with more bytes than the widest so far needs measuring.
void widen(std::atomic<int> &widest, QByteArrayView piece, int spacedOut = 0)
{
    int current = widest.load(std::memory_order_relaxed);
    if (int(piece.size()) + spacedOut <= current)
        return;
    int characters = 0;
    const int width = TextLayout::gbkWidth(piece, &characters) + (characters == 2 ? spacedOut : 0);
    while (width > current && !widest.compare_exchange_weak(current, width, std::memory_order_relaxed)) {
    }
}

// The lists are measured in their file's order; the bytes some lines on are asked for early,
// else a line's first byte waits for memory every few lines.
constexpr qsizetype kPrefetchAhead = 1024;

} // namespace

void ColumnWidths::addApplicant(QByteArrayView record, const char *bufferEnd)
{
    qsizetype separator[3];
    const size_t separators =
        ByteScan::firstPositions(record, '=', separator, bufferEnd && bufferEnd - record.data() >= 64);
    // Piece k ends at the next "=" or at the end of the line.
    const auto piece = [&](size_t k) {
        const qsizetype begin = k == 0 ? 0 : separator[k - 1] + 1;
        return record.sliced(begin, (k < separators ? separator[k] : record.size()) - begin);
    };
    // A two-character name is spaced out to the width of three characters.
    widen(m_name, piece(0), 2);
    if (separators < 2)
        m_malformed.fetch_add(1, std::memory_order_relaxed); // "=" is never part of a multi-byte character
    if (separators >= 1)
        widen(m_id, piece(1));
    if (separators >= 2)
        widen(m_community, piece(2));
}

void ColumnWidths::addHouse(QByteArrayView trimmed)
{
    widen(m_house, trimmed);
}

void ColumnWidths::addLists(const EncodedLines &applicants, const EncodedLines &houses)
{
    const auto measureApplicants = [this, &applicants](qsizetype from, qsizetype to) {
        const char *const bufferEnd = applicants.buffer().constData() + applicants.buffer().size();
        for (qsizetype i = from; i < to; ++i) {
            const QByteArrayView record = EncodedLines::trimmedSpaces(applicants.bytes(i));
            __builtin_prefetch(record.data() + kPrefetchAhead);
            addApplicant(record, bufferEnd);
        }
    };
    const auto measureHouses = [this, &houses] {
        for (qsizetype i = 0; i < houses.size(); ++i) {
            const QByteArrayView line = houses.bytes(i);
            __builtin_prefetch(line.data() + kPrefetchAhead);
            addHouse(EncodedLines::trimmedSpaces(line));
        }
    };
    // A long list on two processors: the first three quarters of the applicants here, the rest
    // and the houses (a house line is about half the work of an applicant line) beside.
    const bool large = applicants.size() + houses.size() > 100000;
    const qsizetype split = large ? applicants.size() / 4 * 3 : applicants.size();
    std::future<void> rest;
    if (large)
        rest = std::async(std::launch::async | std::launch::deferred, [&] {
            measureApplicants(split, applicants.size());
            measureHouses();
        });
    measureApplicants(0, split);
    if (rest.valid())
        rest.get();
    else
        measureHouses();
}
