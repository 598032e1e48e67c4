#pragma once

#include <QtGlobal>

#include <span>

class RandomSource;

// Puts a list in a new order, every order equally likely, in a time that grows
// linearly with its length: a list larger than the processor's cache is first
// dealt into random piles that each fit in it, then each pile is shuffled on its own.
class UniformShuffle
{
public:
    struct Sizes
    {
        // Lists up to this length are shuffled in one piece (768 KiB of 6-byte
        // positions: inside the L2 cache). At most 2^31.
        qsizetype inCache = qsizetype(1) << 17;
        // A longer list is dealt into as many piles (a power of two, up to 256
        // at a time) as keep the average pile at or below this length.
        qsizetype pile = qsizetype(1) << 16;
    };

    explicit UniformShuffle(RandomSource &random);
    // Other sizes let tests deal even a short list into piles.
    UniformShuffle(RandomSource &random, Sizes sizes);

    // Defined for the items that are shuffled: a list's line positions and strings.
    template <typename T> void shuffle(std::span<T> items);

private:
    RandomSource &m_random;
    Sizes m_sizes;
};
