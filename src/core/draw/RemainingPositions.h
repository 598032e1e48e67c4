#pragma once

#include <QStringList>
#include <QtGlobal>

#include <vector>

// The positions 0..n-1 of an ordered list, from which a batch takes items one
// by one: take(k) removes the k-th position still present, counted in list
// order, exactly as removing item k from the shrinking list would, but in
// O(log n) instead of shifting the rest of the list. A bit for each position,
// 64 to a word, and a Fenwick tree of the words' counts: a batch from a million
// applicants starts from 250 KB made afresh, not from a count for each position
// (8 MB, whose first filling stopped the draw screen for 40 ms as a batch
// started, and for 0.18 s at 5 million).
class RemainingPositions
{
public:
    RemainingPositions() = default;
    explicit RemainingPositions(qsizetype count) { reset(count); }

    // All of 0..count-1 present again.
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
    qsizetype words() const { return qsizetype(m_present.size()); }

    std::vector<quint64> m_present; // bit b of word w: position 64 w + b is present
    std::vector<qsizetype>
        m_tree; // 1-based over the words: m_tree[i] counts the present positions in words (i - lowbit(i), i]
    qsizetype m_remaining = 0;
    qsizetype m_topBit = 1; // the highest power of two not above the number of words
};
