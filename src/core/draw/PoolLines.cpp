#include "PoolLines.h"

#include "ListFingerprint.h"

#include <algorithm>

PoolLines::PoolLines(EncodedLines lines) : m_lines(std::make_shared<const EncodedLines>(std::move(lines))) {}

PoolLines::PoolLines(std::shared_ptr<const EncodedLines> lines, std::vector<qsizetype> taken)
    : m_lines(std::move(lines)), m_taken(std::move(taken))
{
    std::sort(m_taken.begin(), m_taken.end());
}

const EncodedLines &PoolLines::all() const
{
    static const EncodedLines none;
    return m_lines ? *m_lines : none;
}

EncodedLines PoolLines::lines() const
{
    return all().without(m_taken);
}

void PoolLines::startChecksum(EncodedLines::ListOptions options)
{
    m_checksum = std::make_shared<ListFileChecksum>(m_lines ? m_lines : std::make_shared<const EncodedLines>(), m_taken,
                                                    options);
}

bool PoolLines::hasChecksum(EncodedLines::ListOptions options) const
{
    return m_checksum && m_checksum->options() == options;
}

std::optional<QByteArray> PoolLines::checksum(EncodedLines::ListOptions options) const
{
    if (!hasChecksum(options))
        return std::nullopt;
    return m_checksum->result();
}
