#include "PoolLines.h"

#include <algorithm>

PoolLines::PoolLines(EncodedLines lines) : m_lines(std::make_shared<const EncodedLines>(std::move(lines))) {}

PoolLines::PoolLines(std::shared_ptr<const EncodedLines> lines, std::vector<qsizetype> taken)
    : m_lines(std::move(lines)), m_taken(std::move(taken))
{
    std::sort(m_taken.begin(), m_taken.end());
}

const EncodedLines &PoolLines::all() const
{
    // A default-made pool has no list; the static empty one keeps the returned reference valid.
    static const EncodedLines none;
    return m_lines ? *m_lines : none;
}

EncodedLines PoolLines::lines() const
{
    return all().without(m_taken);
}
