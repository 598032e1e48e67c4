#include "RemainingPositions.h"

#include "LargeAllocations.h"

#include <algorithm>

void RemainingPositions::reset(qsizetype count)
{
    if (std::size_t(count) + 1 > m_tree.capacity()) {
        // A million positions are 8 MB of fresh memory: on large pages a few faults instead
        // of one for every 4 KiB, which on a virtual machine cost more than filling them.
        m_tree.reserve(std::size_t(count) + 1);
        LargeAllocations::preferLargePages(m_tree.data(), m_tree.capacity() * sizeof(qsizetype));
    }
    m_tree.resize(std::size_t(count) + 1);
    // Every position present: each node counts exactly its own range.
    m_tree[0] = 0;
    for (qsizetype i = 1; i <= count; ++i)
        m_tree[std::size_t(i)] = i & -i;
    m_remaining = count;
    m_topBit = 1;
    while (m_topBit * 2 <= count)
        m_topBit *= 2;
}

qsizetype RemainingPositions::take(qsizetype k)
{
    Q_ASSERT(k >= 0 && k < m_remaining);
    // Descend to the largest prefix holding at most k present positions; the next one is the k-th.
    const qsizetype size = qsizetype(m_tree.size()) - 1;
    qsizetype node = 0;
    qsizetype left = k;
    for (qsizetype step = m_topBit; step > 0; step /= 2) {
        const qsizetype next = node + step;
        if (next <= size && m_tree[std::size_t(next)] <= left) {
            node = next;
            left -= m_tree[std::size_t(next)];
        }
    }
    const qsizetype position = node; // 0-based position of tree node node + 1
    remove(position);
    return position;
}

void RemainingPositions::remove(qsizetype position)
{
    const qsizetype size = qsizetype(m_tree.size()) - 1;
    Q_ASSERT(position >= 0 && position < size);
    for (qsizetype i = position + 1; i <= size; i += i & -i)
        --m_tree[std::size_t(i)];
    --m_remaining;
}

void RemainingPositions::release()
{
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
    // Positions {3, 1} of five items sort to 1, 3 and keep the ranges [0,1), [2,3), [4,5).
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
        // write never passes read, so no unread item is overwritten.
        if (write != read)
            items[write] = std::move(items[read]);
        ++write;
    }
    list.resize(write);
}
