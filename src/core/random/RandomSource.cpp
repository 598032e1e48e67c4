#include "RandomSource.h"

#include <QRandomGenerator>

#include <sys/random.h>

#include <cerrno>

quint64 RandomSource::bits()
{
    constexpr quint64 half = quint64(1) << 32;
    return (index(half) << 32) | index(half);
}

quint64 SystemRandomSource::next()
{
    if (m_used == m_block.size()) {
        // The kernel's generator directly: a block costs one call (the processor's
        // own instruction, which Qt may prefer, is far slower per value).
        auto *bytes = reinterpret_cast<char *>(m_block.data());
        size_t filled = 0;
        const size_t wanted = sizeof(m_block);
        while (filled < wanted) {
            const ssize_t got = ::getrandom(bytes + filled, wanted - filled, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += size_t(got);
        }
        if (filled < wanted)
            QRandomGenerator::system()->fillRange(m_block.data(), m_block.size());
        m_used = 0;
    }
    // Each value is used once and then forgotten.
    const quint64 value = m_block[m_used];
    m_block[m_used++] = 0;
    return value;
}

quint64 SystemRandomSource::index(quint64 n)
{
    Q_ASSERT(n > 0);
    // Values at or above the largest multiple of n are rejected instead of
    // scaled, so every index is exactly equally likely.
    const quint64 limit = n * ((~quint64(0)) / n); // a multiple of n; 2^64 - limit < n
    quint64 value;
    do {
        value = next();
    } while (value >= limit && limit != 0);
    return value % n;
}

SeededRandomSource::SeededRandomSource(quint64 seed) : m_engine(seed) {}

quint64 SeededRandomSource::index(quint64 n)
{
    Q_ASSERT(n > 0);
    // Rejection sampling on a bit mask, as the system source does, so tests see unbiased picks.
    if (n == 1)
        return 0;
    const int width = 64 - qCountLeadingZeroBits(n - 1);
    const quint64 mask = width >= 64 ? ~quint64(0) : ((quint64(1) << width) - 1);
    quint64 value;
    do {
        value = m_engine() & mask;
    } while (value >= n);
    return value;
}
