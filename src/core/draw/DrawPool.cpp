#include "DrawPool.h"

void DrawPool::reset(EncodedLines items)
{
    m_remaining.reset();
    m_items = std::make_shared<EncodedLines>(std::move(items));
    m_taken.clear();
    m_indexed = false;
}

EncodedLines DrawPool::items() const
{
    return m_items->without(m_taken);
}

QString DrawPool::take(qsizetype k)
{
    if (!m_indexed) {
        m_positions.reset(m_items->size());
        for (const qsizetype taken : m_taken)
            m_positions.remove(taken);
        m_indexed = true;
    }
    m_remaining.reset();
    const qsizetype position = m_positions.take(k);
    m_taken.push_back(position);
    return m_items->at(position);
}

void DrawPool::releaseIndex()
{
    m_positions.release();
    m_indexed = false;
}

void DrawPool::settle()
{
    if (m_taken.empty())
        return;
    // Its checksum's thread stops now, so the list is copied only where a caller still holds it.
    m_remaining.reset();
    if (m_items.use_count() > 1)
        m_items = std::make_shared<EncodedLines>(*m_items);
    m_items->removePositions(std::move(m_taken));
    m_taken.clear();
    m_indexed = false;
}

void DrawPool::startChecksum(EncodedLines::ListOptions options)
{
    m_remaining = PoolLines(m_items, m_taken);
    m_remaining->startChecksum(options);
}
