#pragma once

#include "LineSpan.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

class UniformShuffle;

// A list of text lines held as the GB18030 bytes the list files store them
// in: one buffer and one array of line positions. A million-line list is two
// allocations instead of a million strings; shuffling and picking move
// positions, a store writes the byte ranges in order, and a line is decoded
// only when it is shown. Copies share the buffer.
class EncodedLines
{
public:
    // The longest line a list can hold (bytes); a longer one is refused when read.
    static constexpr qsizetype MaxLineBytes = (qsizetype(1) << 24) - 1;

    EncodedLines() = default;
    // Encodes each line (tests, spreadsheets, small lists).
    static EncodedLines fromLines(const QStringList &lines);

    qsizetype size() const { return qsizetype(m_spans.size()); }
    bool isEmpty() const { return m_spans.empty(); }
    // Line i as stored.
    QByteArrayView bytes(qsizetype i) const
    {
        const Span span = m_spans[size_t(i)];
        return QByteArrayView(m_buffer.constData() + span.offset(), lengthOf(span));
    }
    // Line i as text.
    QString at(qsizetype i) const;
    QStringList toStringList() const;

    void reserve(qsizetype lines, qsizetype bytes);
    // Gives back the memory of positions reserved but not used (a guess on the high side).
    void releaseUnusedPositions();
    // Lines that point into buffer without copying it (a file's bytes as read):
    // addLineAt then names each line by its place in buffer.
    static EncodedLines over(QByteArray buffer);
    void addLineAt(qsizetype offset, qsizetype length)
    {
        m_linesEndInBuffer = m_linesEndInBuffer && endsInBuffer(offset, length);
        m_spans.push_back(spanAt(offset, length));
    }
    // Appends the lines of other, which point into this list's own buffer (a piece of the same file read apart).
    void appendLinesOverSameBuffer(const EncodedLines &other);
    // A copy of the buffer that outlives these lines must hold bufferOwner() too.
    const QByteArray &buffer() const { return m_buffer; }
    const std::shared_ptr<const void> &bufferOwner() const { return m_bufferOwner; }
    // owner keeps the bytes these lines were read over (a mapped file) for as long as they live.
    void keepBufferOwner(std::shared_ptr<const void> owner) { m_bufferOwner = std::move(owner); }
    // Appends a line given as text, encoded as GB18030.
    void append(QStringView line);
    // Appends a line given as GB18030 bytes already checked to decode.
    void appendEncoded(QByteArrayView line);
    void append(const EncodedLines &other);
    // Takes other over whole when this list is empty (no copy of its positions).
    void append(EncodedLines &&other);
    void clear();

    // Swaps lines i and j (picks and shuffles move positions, never bytes).
    void swap(qsizetype i, qsizetype j) { std::swap(m_spans[size_t(i)], m_spans[size_t(j)]); }
    // Puts the lines in a new uniformly random order.
    void shuffle(UniformShuffle &order);
    // Drops the lines at positions (any order, no duplicates), the rest keep their order.
    void removePositions(std::vector<qsizetype> positions);
    EncodedLines without(std::vector<qsizetype> positions) const;

    // The bytes of a list file: each line, trimmed of spaces at both ends when
    // asked, followed by CR LF, then one more CR LF.
    struct ListOptions
    {
        bool trimSpaces = false;
        bool extraLineEnd = true;
        bool operator==(const ListOptions &) const = default;
    };
    // Appends lines [from, to) to out as the list file holds them (without the final CR LF).
    // The lines at the positions in skipped (ascending) are left out, as a pool's taken ones.
    void appendListLines(QByteArray *out, qsizetype from, qsizetype to, bool trimSpaces,
                         std::span<const qsizetype> skipped = {}) const;
    // The same bytes as appendListLines, named instead of copied: ranges of the buffer (a
    // line's CR LF is the buffer's own when it follows the line there), each joined to the
    // one before when they touch. A list in its file's order, a save's pool, is a few long
    // runs of the file as read. Gives up and returns false once there is more than one range
    // for every linesPerRange lines (a shuffled list): copying is then cheaper.
    bool appendListRanges(std::vector<QByteArrayView> *ranges, qsizetype from, qsizetype to, bool trimSpaces,
                          qsizetype linesPerRange, std::span<const qsizetype> skipped = {}) const;
    QByteArray listBytes(ListOptions options, std::span<const qsizetype> skipped = {}) const;

    // line without the spaces at both ends (0x20 is never part of a multi-byte character, so
    // bytes trim like characters). Inline: a million lines are measured through it.
    static QByteArrayView trimmedSpaces(QByteArrayView line)
    {
        qsizetype begin = 0;
        qsizetype end = line.size();
        while (begin < end && line[begin] == ' ')
            ++begin;
        while (end > begin && line[end - 1] == ' ')
            --end;
        return line.sliced(begin, end - begin);
    }

    bool operator==(const EncodedLines &other) const;
    bool operator!=(const EncodedLines &other) const { return !(*this == other); }

    // A line's place in the buffer (its own file, so the shuffle can move it without the list).
    using Span = LineSpan;

private:
    Span spanAt(qsizetype offset, qsizetype length)
    {
        if (Q_UNLIKELY(quint64(length) >= Span::LongLine))
            m_longLines.insert(quint64(offset), length);
        return Span{quint64(offset), quint64(length)};
    }
    // Out of line, so that lengthOf stays small enough to be inlined into every loop over the lines.
    Q_DECL_COLD_FUNCTION qsizetype longLineLength(quint64 offset) const;
    // The line at offset has no space at either end and its CR LF follows it in the buffer.
    bool endsInBuffer(qsizetype offset, qsizetype length) const
    {
        const char *const line = m_buffer.constData() + offset;
        return offset + length + 2 <= m_buffer.size() && line[length] == '\r' && line[length + 1] == '\n' &&
               (length == 0 || (line[0] != ' ' && line[length - 1] != ' '));
    }
    qsizetype lengthOf(Span span) const
    {
        return Q_LIKELY(span.length() < Span::LongLine) ? qsizetype(span.length()) : longLineLength(span.offset());
    }

    QByteArray m_buffer;
    // What holds the buffer's bytes when the array does not (a mapped file), else empty.
    std::shared_ptr<const void> m_bufferOwner;
    std::vector<Span> m_spans;
    // The lengths of the lines of LongLine bytes or more, by offset (shared by copies, as the buffer).
    QHash<quint64, qsizetype> m_longLines;
    // Every line has no space at either end and is followed in the buffer by its CR LF, as the
    // lines of a list file read as it is: a list file is then its lines' ranges of the buffer,
    // found from the positions alone. It holds for any order or subset of the lines, and ends
    // with the first line added as text.
    bool m_linesEndInBuffer = true;
};
