#pragma once

#include <QStringList>
#include <QtGlobal>

#include <vector>

// The positions 0..n-1 of an ordered list, from which a batch takes items one
// by one: take(k) removes the k-th position still present, counted in list
// order, exactly as removing item k from the shrinking list would, but in
// O(log n) instead of shifting the rest of the list (a Fenwick tree of counts).
class RemainingPositions
{
public:
    RemainingPositions() = default;
    explicit RemainingPositions(qsizetype count) { reset(count); }

    // All of 0..count-1 present again; reuses the memory it already has.
    void reset(qsizetype count);

    qsizetype remaining() const { return m_remaining; }
    // The original position of the k-th remaining item (0 <= k < remaining()), now removed.
    qsizetype take(qsizetype k);
    // Removes position (present, 0 <= position < the count).
    void remove(qsizetype position);
    // Gives the memory back; reset() makes it again.
    void release();

    // list without the items at positions (any order, no duplicates), the rest in their order.
    static QStringList without(const QStringList &list, std::vector<qsizetype> positions);
    // The same, in place: no new list when list is not shared.
    static void removeFrom(QStringList &list, std::vector<qsizetype> positions);

private:
    std::vector<qsizetype> m_tree; // 1-based: m_tree[i] counts the present positions in (i - lowbit(i), i]
    qsizetype m_remaining = 0;
    qsizetype m_topBit = 1; // the highest power of two not above the size
};
