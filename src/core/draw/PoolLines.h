#pragma once

#include "EncodedLines.h"

#include <QByteArray>

#include <memory>
#include <optional>
#include <span>
#include <vector>

class ListFileChecksum;

// The lines a draw pool has left: the pool's list and the positions taken from it, named
// instead of copied. A save writes a million-line pool straight from the list the draw
// screen holds, skipping the batch's lines, without a second array of positions.
class PoolLines
{
public:
    PoolLines() = default;
    // All of lines (a list nothing was taken from).
    PoolLines(EncodedLines lines); // NOLINT(google-explicit-constructor): a list is a pool with nothing taken
    // lines without the positions in taken (any order, no duplicates).
    PoolLines(std::shared_ptr<const EncodedLines> lines, std::vector<qsizetype> taken);

    qsizetype size() const { return all().size() - qsizetype(m_taken.size()); }
    bool isEmpty() const { return size() == 0; }
    // The whole list, taken lines included.
    const EncodedLines &all() const;
    // The taken positions in all(), ascending.
    std::span<const qsizetype> taken() const { return m_taken; }
    // The lines left, as a list of their own.
    EncodedLines lines() const;
    // The bytes of a list file holding the lines left.
    QByteArray listBytes(EncodedLines::ListOptions options) const { return all().listBytes(options, m_taken); }

    // How a draw list file holds a pool: each line trimmed of its end spaces, one more CR LF.
    static constexpr EncodedLines::ListOptions kListFile{true, true};
    // Starts working out the SHA-256 of listBytes(options) on a thread of its own; the copies
    // of this pool made from now on share it.
    void startChecksum(EncodedLines::ListOptions options);
    // Whether one was started for these options (without waiting for it).
    bool hasChecksum(EncodedLines::ListOptions options) const;
    // That digest, waited for; none when no copy started one for these options.
    std::optional<QByteArray> checksum(EncodedLines::ListOptions options) const;

private:
    std::shared_ptr<const EncodedLines> m_lines;
    std::vector<qsizetype> m_taken;
    std::shared_ptr<ListFileChecksum> m_checksum; // of fixed lines, so it never goes stale
};
