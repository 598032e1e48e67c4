#include "DrawPool.h"

void DrawPool::reset(QStringList items)
{
    m_items = std::move(items);
    m_taken.clear();
    m_indexed = false;
}

QStringList DrawPool::items() const
{
    return RemainingPositions::without(m_items, m_taken);
}

QString DrawPool::take(qsizetype k)
{
    if (!m_indexed) {
        m_positions.reset(m_items.size());
        m_indexed = true;
    }
    const qsizetype position = m_positions.take(k);
    m_taken.push_back(position);
    return m_items.at(position);
}

void DrawPool::settle()
{
    if (m_taken.empty())
        return;
    RemainingPositions::removeFrom(m_items, std::move(m_taken));
    m_taken.clear();
    m_indexed = false;
}
