#include "UniformShuffle.h"

#include "LineSpan.h"
#include "RandomSource.h"

#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <utility>

// Why every order is equally likely: each item's pile is drawn on its own,
// uniformly, so for whatever pile sizes come out, every split of the items into
// piles of those sizes is equally likely; each pile then gets a uniformly random
// order of its own. An order of the whole list is exactly one split plus one
// order per pile, so each has the same chance (1/n!) given any pile sizes, and
// hence overall. The sizes must be left as they fall (a multinomial), never
// evened out, or the splits would no longer be equally likely.

namespace {

// Hands out the random source's values a few bits at a time, every bit used
// once: a pile needs 1 to 8 bits, an index in a pile about 23, not 64 each.
// The loops copy it into a local variable so that its state stays in registers.
class RandomBits
{
public:
    explicit RandomBits(RandomSource &random) : m_random(&random) {}

    // count (1 to 32) uniformly random bits.
    quint32 take(int count)
    {
        const quint64 mask = (quint64(1) << count) - 1;
        if (m_left >= count) {
            const auto taken = quint32(m_bits & mask);
            m_bits >>= count;
            m_left -= count;
            return taken;
        }
        const quint64 fresh = m_random->bits();
        const auto taken = quint32((m_bits | (fresh << m_left)) & mask);
        const int used = count - m_left;
        m_bits = fresh >> used;
        m_left = 64 - used;
        return taken;
    }

    // A uniformly random index in [0, n), 1 <= n <= 2^31. A value of w bits
    // times n, where products whose low w bits fall below 2^w mod n are drawn
    // again: then each index has exactly floor(2^w / n) values leading to it.
    // With w 7 bits wider than n, fewer than 1 in 64 are drawn again.
    quint32 below(quint32 n)
    {
        const int width = std::min(32, int(std::bit_width(n)) + 7);
        const quint64 mask = (quint64(1) << width) - 1;
        quint64 product = quint64(take(width)) * n;
        if ((product & mask) < n) {
            const quint64 rejected = ((quint64(1) << width) - n) % n;
            while ((product & mask) < rejected)
                product = quint64(take(width)) * n;
        }
        return quint32(product >> width);
    }

private:
    RandomSource *m_random;
    quint64 m_bits = 0; // the m_left bits not used yet of the last value drawn
    int m_left = 0;
};

template <typename T> void fisherYates(std::span<T> items, RandomBits &shared)
{
    using std::swap;
    RandomBits bits = shared;
    for (size_t i = items.size(); i-- > 1;) {
        const size_t j = bits.below(quint32(i + 1));
        if (j != i)
            swap(items[i], items[j]);
    }
    shared = bits;
}

// Draws a pile for each item and counts the piles' sizes; returns where pile k
// starts (bounds[k]) and ends (bounds[k + 1]).
std::array<size_t, 257> drawPiles(quint8 *piles, size_t count, int pileBits, RandomBits &shared)
{
    RandomBits bits = shared;
    std::array<size_t, 257> bounds{};
    for (size_t i = 0; i < count; ++i) {
        const auto pile = quint8(bits.take(pileBits));
        piles[i] = pile;
        ++bounds[size_t(pile) + 1];
    }
    shared = bits;
    for (size_t k = 0; k < 256; ++k)
        bounds[k + 1] += bounds[k];
    return bounds;
}

// Moves each item into its pile, in place: an item is carried to the next free
// place of its pile, taking the one found there on to that one's pile, until an
// item for the place the carrying started from turns up. Only one place per pile
// is written at a time, so they all stay in the cache.
template <typename T>
void dealIntoPiles(std::span<T> items, const quint8 *piles, const std::array<size_t, 257> &bounds, size_t pileCount)
{
    using std::swap;
    std::array<size_t, 256> next{};
    std::copy_n(bounds.begin(), pileCount, next.begin());
    for (size_t k = 0; k < pileCount; ++k) {
        while (next[k] < bounds[k + 1]) {
            const size_t start = next[k];
            size_t pile = piles[start];
            if (pile != k) {
                T carried = std::move(items[start]);
                do {
                    const size_t place = next[pile]++;
                    const size_t pileOfFound = piles[place];
                    swap(carried, items[place]);
                    pile = pileOfFound;
                } while (pile != k);
                items[start] = std::move(carried);
            }
            ++next[k];
        }
    }
}

template <typename T>
void shuffleRange(std::span<T> items, quint8 *piles, const UniformShuffle::Sizes &sizes, RandomBits &bits)
{
    if (qsizetype(items.size()) <= sizes.inCache) {
        fisherYates(items, bits);
        return;
    }
    int pileBits = 1;
    while (pileBits < 8 && (qsizetype(1) << pileBits) * sizes.pile < qsizetype(items.size()))
        ++pileBits;
    const size_t pileCount = size_t(1) << pileBits;
    const std::array<size_t, 257> bounds = drawPiles(piles, items.size(), pileBits, bits);
    dealIntoPiles(items, piles, bounds, pileCount);
    // The piles drawn here are no longer needed: each pile's own dealing reuses the front of the array.
    for (size_t k = 0; k < pileCount; ++k)
        shuffleRange(items.subspan(bounds[k], bounds[k + 1] - bounds[k]), piles, sizes, bits);
}

} // namespace

UniformShuffle::UniformShuffle(RandomSource &random) : UniformShuffle(random, Sizes()) {}

UniformShuffle::UniformShuffle(RandomSource &random, Sizes sizes) : m_random(random), m_sizes(sizes)
{
    // Every index a pile's shuffle draws fits in 31 bits.
    m_sizes.inCache = std::clamp<qsizetype>(m_sizes.inCache, 1, qsizetype(1) << 31);
    m_sizes.pile = std::clamp<qsizetype>(m_sizes.pile, 1, qsizetype(1) << 31);
}

template <typename T> void UniformShuffle::shuffle(std::span<T> items)
{
    RandomBits bits(m_random);
    if (qsizetype(items.size()) <= m_sizes.inCache) {
        fisherYates(items, bits);
        return;
    }
    // One byte an item for its pile, freed at the end.
    const auto piles = std::make_unique_for_overwrite<quint8[]>(items.size());
    shuffleRange(items, piles.get(), m_sizes, bits);
}

template void UniformShuffle::shuffle<LineSpan>(std::span<LineSpan> items);
template void UniformShuffle::shuffle<QString>(std::span<QString> items);
