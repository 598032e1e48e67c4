#include "EncodedLines.h"

#include "Gb18030Decoder.h"
#include "Gb18030Encoder.h"
#include "LargeAllocations.h"
#include "UniformShuffle.h"

#include <algorithm>
#include <cstring>
#include <span>

qsizetype EncodedLines::longLineLength(quint64 offset) const
{
    return m_longLines.value(offset);
}

EncodedLines EncodedLines::fromLines(const QStringList &lines)
{
    EncodedLines result;
    qsizetype units = 0;
    for (const QString &line : lines)
        units += line.size();
    result.reserve(lines.size(), units * 2);
    for (const QString &line : lines)
        result.append(QStringView(line));
    return result;
}

QString EncodedLines::at(qsizetype i) const
{
    QString text;
    // Only lines that decoded are ever held, so this cannot fail.
    (void)Gb18030Decoder::decode(bytes(i), &text);
    return text;
}

QStringList EncodedLines::toStringList() const
{
    QStringList lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.append(at(i));
    return lines;
}

EncodedLines EncodedLines::over(QByteArray buffer)
{
    EncodedLines lines;
    lines.m_buffer = std::move(buffer);
    return lines;
}

void EncodedLines::appendLinesOverSameBuffer(const EncodedLines &other)
{
    Q_ASSERT(other.m_buffer.constData() == m_buffer.constData());
    m_linesEndInBuffer = m_linesEndInBuffer && other.m_linesEndInBuffer;
    m_spans.insert(m_spans.end(), other.m_spans.begin(), other.m_spans.end());
    for (auto line = other.m_longLines.cbegin(); line != other.m_longLines.cend(); ++line)
        m_longLines.insert(line.key(), line.value());
}

void EncodedLines::reserve(qsizetype lines, qsizetype bytes)
{
    if (size_t(lines) > m_spans.capacity()) {
        m_spans.reserve(LargeAllocations::wholeLargePagesCapacity(size_t(lines), sizeof(Span)));
        LargeAllocations::preferLargePages(m_spans.data(), m_spans.capacity() * sizeof(Span));
    }
    // Never for a buffer shared with a file's bytes that no append follows: reserving would copy it.
    if (bytes > m_buffer.size())
        m_buffer.reserve(bytes);
}

void EncodedLines::releaseUnusedPositions()
{
    LargeAllocations::releasePages(m_spans.data() + m_spans.size(),
                                   (m_spans.capacity() - m_spans.size()) * sizeof(Span));
}

void EncodedLines::append(QStringView line)
{
    m_linesEndInBuffer = false;
    const qsizetype offset = m_buffer.size();
    Gb18030Encoder::append(&m_buffer, line);
    m_spans.push_back(spanAt(offset, std::min(m_buffer.size() - offset, MaxLineBytes)));
}

void EncodedLines::appendEncoded(QByteArrayView line)
{
    m_linesEndInBuffer = false;
    const qsizetype offset = m_buffer.size();
    m_buffer.append(line.data(), std::min(line.size(), MaxLineBytes));
    m_spans.push_back(spanAt(offset, m_buffer.size() - offset));
}

void EncodedLines::append(const EncodedLines &other)
{
    if (isEmpty()) {
        *this = other;
        return;
    }
    if (&other == this) {
        const EncodedLines copy = other; // its lines must outlive the buffer growing below
        append(copy);
        return;
    }
    qsizetype bytesNeeded = 0;
    for (qsizetype i = 0; i < other.size(); ++i)
        bytesNeeded += other.bytes(i).size();
    reserve(size() + other.size(), m_buffer.size() + bytesNeeded);
    for (qsizetype i = 0; i < other.size(); ++i)
        appendEncoded(other.bytes(i));
}

void EncodedLines::append(EncodedLines &&other)
{
    if (isEmpty())
        *this = std::move(other);
    else
        append(std::as_const(other));
}

void EncodedLines::clear()
{
    m_buffer = QByteArray();
    m_bufferOwner.reset();
    m_spans = std::vector<Span>();
    m_longLines.clear();
    m_linesEndInBuffer = true;
}

void EncodedLines::shuffle(UniformShuffle &order)
{
    order.shuffle(std::span<Span>(m_spans));
}

void EncodedLines::removePositions(std::vector<qsizetype> positions)
{
    if (positions.empty())
        return;
    std::sort(positions.begin(), positions.end());
    // One pass: each kept position moves down over the removed ones before it.
    size_t write = size_t(positions.front());
    size_t next = 0;
    for (size_t read = write; read < m_spans.size(); ++read) {
        if (next < positions.size() && size_t(positions[next]) == read) {
            ++next;
            continue;
        }
        m_spans[write++] = m_spans[read];
    }
    m_spans.resize(write);
}

EncodedLines EncodedLines::without(std::vector<qsizetype> positions) const
{
    std::sort(positions.begin(), positions.end());
    EncodedLines result;
    result.m_buffer = m_buffer;
    result.m_bufferOwner = m_bufferOwner;
    result.m_longLines = m_longLines;
    result.m_linesEndInBuffer = m_linesEndInBuffer;
    // Fresh positions on large pages: a save builds two such lists of a million lines, and
    // faulting them in a small page at a time took longer than the copy.
    result.reserve(size() - qsizetype(positions.size()), 0);
    auto kept = m_spans.begin();
    for (const qsizetype position : positions) {
        result.m_spans.insert(result.m_spans.end(), kept, m_spans.begin() + position);
        kept = m_spans.begin() + position + 1;
    }
    result.m_spans.insert(result.m_spans.end(), kept, m_spans.end());
    return result;
}

namespace {

// The positions of skipped (ascending) that are at from or after, in the order a loop from from meets them.
std::span<const qsizetype> skippedFrom(std::span<const qsizetype> skipped, qsizetype from)
{
    return skipped.subspan(size_t(std::lower_bound(skipped.begin(), skipped.end(), from) - skipped.begin()));
}

} // namespace

void EncodedLines::appendListLines(QByteArray *out, qsizetype from, qsizetype to, bool trimSpaces,
                                   std::span<const qsizetype> skipped) const
{
    skipped = skippedFrom(skipped, from);
    qsizetype needed = 0;
    for (qsizetype i = from; i < to; ++i)
        needed += bytes(i).size() + 2;
    const qsizetype start = out->size();
    out->resize(start + needed);
    char *write = out->data() + start;
    // After a shuffle the lines lie anywhere in the buffer: the next ones are
    // fetched into the cache while this one is copied, with their last byte, as
    // a line often crosses into a second cache line (this halves the copy).
    constexpr qsizetype kAhead = 16;
    auto skip = skipped.begin();
    for (qsizetype i = from; i < to; ++i) {
        if (i + kAhead < to) {
            const QByteArrayView ahead = bytes(i + kAhead);
            __builtin_prefetch(ahead.data());
            __builtin_prefetch(ahead.data() + std::max<qsizetype>(ahead.size() - 1, 0));
        }
        if (skip != skipped.end() && *skip == i) {
            ++skip;
            continue;
        }
        const QByteArrayView line = trimSpaces ? trimmedSpaces(bytes(i)) : bytes(i);
        std::memcpy(write, line.data(), size_t(line.size()));
        write += line.size();
        *write++ = '\r';
        *write++ = '\n';
    }
    out->resize(write - out->data());
}

bool EncodedLines::appendListRanges(std::vector<QByteArrayView> *ranges, qsizetype from, qsizetype to, bool trimSpaces,
                                    qsizetype linesPerRange, std::span<const qsizetype> skipped) const
{
    skipped = skippedFrom(skipped, from);
    auto skip = skipped.begin();
    static constexpr char kLineEnd[] = "\r\n";
    // Ranges are few only in file order; the first lines tell.
    constexpr size_t kFirstLook = 64;
    const char *const buffer = m_buffer.constData();
    const char *const bufferEnd = buffer + m_buffer.size();
    const size_t first = ranges->size();
    // The run being joined, added once a line does not continue it.
    const char *runBegin = nullptr;
    const char *runEnd = nullptr;
    const auto extend = [&](const char *begin, const char *end) {
        if (begin == runEnd) {
            runEnd = end;
            return;
        }
        if (runBegin != runEnd)
            ranges->emplace_back(runBegin, runEnd - runBegin);
        runBegin = begin;
        runEnd = end;
    };
    // Made ranges are counted only as one is added: until the next, the share only falls.
    const auto tooMany = [&](qsizetype linesSeen) {
        const size_t made = ranges->size() - first;
        return made > kFirstLook && qsizetype(made) * linesPerRange > linesSeen;
    };
    if (m_linesEndInBuffer) {
        // Each line with its CR LF is a range already: its bytes are not read, only where it
        // lies. The lines between two left out are joined in a tight loop (a save's pool: a
        // million lines in a few milliseconds); a line left out ends the run, as the next
        // line does not begin where the one before it ended.
        qsizetype i = from;
        while (i < to) {
            const qsizetype stop = skip != skipped.end() && *skip < to ? *skip : to;
            for (; i < stop; ++i) {
                const Span span = m_spans[size_t(i)];
                const char *begin = buffer + span.offset();
                const char *end = begin + lengthOf(span) + 2;
                if (begin == runEnd) {
                    runEnd = end;
                    continue;
                }
                if (runBegin != runEnd) {
                    ranges->emplace_back(runBegin, runEnd - runBegin);
                    if (tooMany(i - from + 1)) {
                        ranges->resize(first);
                        return false;
                    }
                }
                runBegin = begin;
                runEnd = end;
            }
            if (stop < to) {
                ++skip;
                i = stop + 1;
            }
        }
        if (runBegin != runEnd)
            ranges->emplace_back(runBegin, runEnd - runBegin);
        return true;
    }
    for (qsizetype i = from; i < to; ++i) {
        if (skip != skipped.end() && *skip == i) {
            ++skip;
            continue;
        }
        const Span span = m_spans[size_t(i)];
        const char *begin = buffer + span.offset();
        const char *end = begin + lengthOf(span);
        if (trimSpaces && begin != end && (*begin == ' ' || end[-1] == ' ')) {
            const QByteArrayView trimmed = trimmedSpaces(QByteArrayView(begin, end));
            begin = trimmed.data();
            end = begin + trimmed.size();
        }
        if (bufferEnd - end >= 2 && end[0] == '\r' && end[1] == '\n') {
            extend(begin, end + 2); // the line's own line end follows it in the buffer
        } else {
            if (begin != end)
                extend(begin, end);
            extend(kLineEnd, kLineEnd + 2);
        }
        if (tooMany(i - from + 1)) {
            ranges->resize(first);
            return false;
        }
    }
    if (runBegin != runEnd)
        ranges->emplace_back(runBegin, runEnd - runBegin);
    return true;
}

QByteArray EncodedLines::listBytes(ListOptions options, std::span<const qsizetype> skipped) const
{
    QByteArray out;
    appendListLines(&out, 0, size(), options.trimSpaces, skipped);
    if (options.extraLineEnd)
        out.append("\r\n", 2);
    return out;
}

bool EncodedLines::operator==(const EncodedLines &other) const
{
    if (size() != other.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i) {
        if (bytes(i) != other.bytes(i))
            return false;
    }
    return true;
}
