#pragma once

#include "EncodedLines.h"
#include "PoolLines.h"
#include "RemainingPositions.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// An ordered list that batches take items from. take(k) removes item k of
// what is left, in O(log n); the list as it stood when it was last settled
// stays readable (the rolling display shows it, winners included) until
// settle() drops the taken items, in one pass that keeps the rest in order.
class DrawPool
{
public:
    void reset(EncodedLines items);

    qsizetype size() const { return m_items->size() - qsizetype(m_taken.size()); }
    bool isEmpty() const { return size() == 0; }
    // What is left, in the original order.
    EncodedLines items() const;
    // The same, as the settled list and the positions taken from it: nothing is copied.
    PoolLines remaining() const { return m_remaining ? *m_remaining : PoolLines(m_items, m_taken); }
    // Starts the checksum of what is left as a list file (PoolLines::startChecksum); the
    // remaining() handed out until the next change share it.
    void startChecksum(EncodedLines::ListOptions options);
    // The list at the last settle, taken items included.
    const EncodedLines &settled() const { return *m_items; }

    // Removes and returns item k of what is left (0 <= k < size()).
    QString take(qsizetype k);
    // Drops the taken items from the settled list.
    void settle();
    // Once a batch is picked: gives back the memory of the index takes use (8 bytes an item);
    // the next take builds it again, without the items taken so far.
    void releaseIndex();

private:
    // Shared with the PoolLines handed out; a settle while one is alive works on a copy.
    std::shared_ptr<EncodedLines> m_items = std::make_shared<EncodedLines>();
    std::vector<qsizetype> m_taken; // positions in m_items taken since the last settle
    RemainingPositions m_positions;
    bool m_indexed = false; // m_positions is built on the first take (not at load) and after releaseIndex()
    std::optional<PoolLines> m_remaining; // what is left with its checksum, until the next change
};
