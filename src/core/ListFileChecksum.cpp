#include "ListFileChecksum.h"

#include "Sha256.h"

#include <algorithm>
#include <system_error>

namespace {

// Lines hashed between two looks at the stop flag: about 1.4 MB of applicants' lines.
constexpr qsizetype kPieceLines = 32768;
// The ranges of a pool in file order are hashed where they lie; a shuffled list is copied.
constexpr qsizetype kLinesPerRange = 8;

} // namespace

ListFileChecksum::ListFileChecksum(std::shared_ptr<const EncodedLines> lines, std::span<const qsizetype> taken,
                                   EncodedLines::ListOptions options)
    : m_lines(std::move(lines)), m_taken(taken.begin(), taken.end()), m_options(options)
{
    try {
        m_thread = std::thread([this] {
            QByteArray digest = of(*m_lines, m_taken, m_options, &m_stop);
            const std::lock_guard lock(m_mutex);
            m_digest = std::move(digest);
            m_finished = true;
            m_done.notify_all();
        });
    } catch (const std::system_error &) {
        // No thread to be had: result() works it out.
    }
}

ListFileChecksum::~ListFileChecksum()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray ListFileChecksum::result()
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable() && !m_finished) {
        m_digest = of(*m_lines, m_taken, m_options);
        m_finished = true;
    }
    m_done.wait(lock, [this] { return m_finished; });
    return m_digest;
}

QByteArray ListFileChecksum::of(const EncodedLines &lines, std::span<const qsizetype> taken,
                                EncodedLines::ListOptions options, const std::atomic<bool> *stop)
{
    Sha256 sha;
    QByteArray piece;
    std::vector<QByteArrayView> ranges;
    for (qsizetype from = 0; from < lines.size(); from += kPieceLines) {
        if (stop && stop->load(std::memory_order_relaxed))
            return {};
        const qsizetype to = std::min(from + kPieceLines, lines.size());
        ranges.clear();
        if (lines.appendListRanges(&ranges, from, to, options.trimSpaces, kLinesPerRange, taken)) {
            for (const QByteArrayView range : ranges)
                sha.addData(range);
            continue;
        }
        piece.resize(0);
        lines.appendListLines(&piece, from, to, options.trimSpaces, taken);
        sha.addData(piece);
    }
    if (options.extraLineEnd)
        sha.addData(QByteArrayView("\r\n", 2));
    return sha.result();
}
