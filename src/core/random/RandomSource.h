#pragma once

#include <QtGlobal>

#include <array>
#include <random>

// Uniform random indices for the draws and the shuffles.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    // A uniformly distributed index in [0, n); n must be at least 1.
    virtual quint64 index(quint64 n) = 0;
    // 64 uniformly random bits: the bulk form for shuffles, which cut one value
    // into several small indices instead of spending a whole value on each.
    virtual quint64 bits();
};

// The operating system's cryptographic generator: nobody can predict a draw
// from the time it was run.
// Its bytes are fetched a few thousand at a time: a shuffle of a million lines
// makes a few hundred requests to the system instead of a million.
class SystemRandomSource : public RandomSource
{
public:
    quint64 index(quint64 n) override;
    quint64 bits() override { return next(); }

private:
    quint64 next();

    std::array<quint64, 512> m_block{};
    size_t m_used = 512;
};

// A repeatable source for tests and benchmarks (never used by the program).
class SeededRandomSource : public RandomSource
{
public:
    explicit SeededRandomSource(quint64 seed);
    quint64 index(quint64 n) override;
    quint64 bits() override { return m_engine(); }

private:
    std::mt19937_64 m_engine;
};
