#include "RemainingPositions.h"

#include <algorithm>
#include <bit>

namespace {

// The place of the n-th (from 0) set bit of word, which has more than n set bits.
int nthSetBit(quint64 word, int n)
{
    int shift = 0;
    for (;; shift += 8) {
        const int inByte = std::popcount((word >> shift) & 0xff);
        if (n < inByte)
            break;
        n -= inByte;
    }
    quint64 byte = (word >> shift) & 0xff;
    for (; n > 0; --n)
        byte &= byte - 1;
    return shift + std::countr_zero(byte);
}

} // namespace

void RemainingPositions::reset(qsizetype count)
{
    const qsizetype wordCount = (count + 63) / 64;
    m_present.assign(std::size_t(wordCount), ~quint64(0));
    if (count % 64 != 0)
        m_present.back() = (quint64(1) << (count % 64)) - 1;
    // Each word's count, then each node adds itself to its parent: the tree in one pass.
    m_tree.assign(std::size_t(wordCount) + 1, 0);
    for (qsizetype i = 1; i <= wordCount; ++i)
        m_tree[std::size_t(i)] += std::popcount(m_present[std::size_t(i - 1)]);
    for (qsizetype i = 1; i <= wordCount; ++i) {
        const qsizetype parent = i + (i & -i);
        if (parent <= wordCount)
            m_tree[std::size_t(parent)] += m_tree[std::size_t(i)];
    }
    m_remaining = count;
    m_topBit = 1;
    while (m_topBit * 2 <= wordCount)
        m_topBit *= 2;
}

qsizetype RemainingPositions::take(qsizetype k)
{
    Q_ASSERT(k >= 0 && k < m_remaining);
    // Descend to the most words holding at most k present positions; the k-th is in the next word.
    const qsizetype size = words();
    qsizetype node = 0;
    qsizetype left = k;
    for (qsizetype step = m_topBit; step > 0; step /= 2) {
        const qsizetype next = node + step;
        if (next <= size && m_tree[std::size_t(next)] <= left) {
            node = next;
            left -= m_tree[std::size_t(next)];
        }
    }
    const qsizetype position = node * 64 + nthSetBit(m_present[std::size_t(node)], int(left));
    remove(position);
    return position;
}

void RemainingPositions::remove(qsizetype position)
{
    const qsizetype word = position / 64;
    const quint64 bit = quint64(1) << (position % 64);
    Q_ASSERT(position >= 0 && word < words() && (m_present[std::size_t(word)] & bit) != 0);
    m_present[std::size_t(word)] &= ~bit;
    for (qsizetype i = word + 1; i <= words(); i += i & -i)
        --m_tree[std::size_t(i)];
    --m_remaining;
}

void RemainingPositions::release()
{
    m_present = std::vector<quint64>();
    m_tree = std::vector<qsizetype>();
    m_remaining = 0;
    m_topBit = 1;
}

QStringList RemainingPositions::without(const QStringList &list, std::vector<qsizetype> positions)
{
    if (positions.empty())
        return list;
    std::sort(positions.begin(), positions.end());
    QStringList kept;
    kept.reserve(list.size() - qsizetype(positions.size()));
    qsizetype from = 0;
    auto appendRange = [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            kept.append(list.at(i));
    };
    for (const qsizetype position : positions) {
        appendRange(from, position);
        from = position + 1;
    }
    appendRange(from, list.size());
    return kept;
}

void RemainingPositions::removeFrom(QStringList &list, std::vector<qsizetype> positions)
{
    if (positions.empty())
        return;
    std::sort(positions.begin(), positions.end());
    QString *items = list.data(); // detaches only when shared
    const qsizetype size = list.size();
    qsizetype write = 0;
    std::size_t next = 0;
    for (qsizetype read = 0; read < size; ++read) {
        if (next < positions.size() && positions[next] == read) {
            ++next;
            continue;
        }
        if (write != read)
            items[write] = std::move(items[read]);
        ++write;
    }
    list.resize(write);
}
