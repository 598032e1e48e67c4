#include "RandomSource.h"

#include <QRandomGenerator>

quint64 SystemRandomSource::index(quint64 n)
{
    Q_ASSERT(n > 0);
    // The 64-bit bound rejects out-of-range values instead of scaling: exactly uniform.
    return QRandomGenerator::system()->bounded(n);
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
