#include "EncodedLines.h"
#include "ImportLists.h"
#include "RandomSource.h"
#include "UniformShuffle.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include <cmath>
#include <vector>

// The list shuffle: every line kept exactly once, and every order equally
// likely, also when a list is dealt into piles (shown on short lists with
// small piles, where all orders can be counted, and on a list above the size
// where dealing starts).
namespace {

const UniformShuffle::Sizes kDefault;

EncodedLines numberedLines(qsizetype count)
{
    EncodedLines lines;
    lines.reserve(count, count * 8);
    for (qsizetype i = 0; i < count; ++i)
        lines.append(QString::number(i));
    return lines;
}

// Each line's number, or -1 where a line no longer reads as one.
std::vector<qsizetype> numbersOf(const EncodedLines &lines)
{
    std::vector<qsizetype> numbers;
    numbers.reserve(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bool ok = false;
        const qsizetype number = lines.bytes(i).toLongLong(&ok);
        numbers.push_back(ok ? number : -1);
    }
    return numbers;
}

// Where a permutation of 0..n-1 is not one: the first number missing or repeated.
QString permutationProblem(const std::vector<qsizetype> &numbers)
{
    std::vector<bool> seen(numbers.size(), false);
    for (size_t place = 0; place < numbers.size(); ++place) {
        const qsizetype number = numbers[place];
        if (number < 0 || size_t(number) >= numbers.size())
            return QStringLiteral("place %1 holds %2").arg(place).arg(number);
        if (seen[size_t(number)])
            return QStringLiteral("%1 is held twice").arg(number);
        seen[size_t(number)] = true;
    }
    return QString();
}

// An upper bound for Pearson's statistic with df degrees of freedom that a fair
// sample exceeds with a chance of about 3 in 100,000 (Wilson-Hilferty, z = 4).
double chiSquareBound(int df)
{
    const double v = 2.0 / (9.0 * df);
    return df * std::pow(1.0 - v + 4.0 * std::sqrt(v), 3.0);
}

double chiSquare(const std::vector<qint64> &observed, double expected)
{
    double sum = 0;
    for (const qint64 count : observed)
        sum += (double(count) - expected) * (double(count) - expected) / expected;
    return sum;
}

// A source with only the single-index form, as the pick streams are: the bulk
// form then comes from the base class.
class IndexOnlySource : public RandomSource
{
public:
    explicit IndexOnlySource(quint64 seed) : m_seeded(seed) {}
    quint64 index(quint64 n) override { return m_seeded.index(n); }

private:
    SeededRandomSource m_seeded;
};

} // namespace

struct PermutationCase
{
    const char *name;
    qsizetype count;
    UniformShuffle::Sizes sizes;
};

void PrintTo(const PermutationCase &c, std::ostream *out)
{
    *out << c.name;
}

class ShufflePermutation : public ::testing::TestWithParam<PermutationCase>
{
};

TEST_P(ShufflePermutation, KeepsEveryLineExactlyOnce)
{
    const PermutationCase &c = GetParam();
    EncodedLines lines = numberedLines(c.count);
    SeededRandomSource random(c.count + 17);
    UniformShuffle order(random, c.sizes);
    lines.shuffle(order);

    ASSERT_EQ(lines.size(), c.count);
    const std::vector<qsizetype> numbers = numbersOf(lines);
    EXPECT_EQ(permutationProblem(numbers), QString());
    if (c.count >= 100) {
        qsizetype inPlace = 0;
        for (size_t i = 0; i < numbers.size(); ++i)
            inPlace += numbers[i] == qsizetype(i);
        EXPECT_LT(inPlace, 10) << "a shuffled list keeps about one line in its place";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ShufflePermutation,
    ::testing::Values(PermutationCase{"empty", 0, kDefault}, PermutationCase{"one", 1, kDefault},
                      PermutationCase{"two", 2, kDefault}, PermutationCase{"small", 1000, kDefault},
                      PermutationCase{"justBelowDealing", kDefault.inCache - 1, kDefault},
                      PermutationCase{"atDealing", kDefault.inCache, kDefault},
                      PermutationCase{"justAboveDealing", kDefault.inCache + 1, kDefault},
                      // Four piles of uneven, non-round sizes.
                      PermutationCase{"notAMultipleOfThePile", 3 * kDefault.pile + 12345, kDefault},
                      // 256 piles at a time, piles dealt again: three levels.
                      PermutationCase{"pilesOfPiles", 100000, UniformShuffle::Sizes{64, 8}},
                      PermutationCase{"pilesOfOne", 1000, UniformShuffle::Sizes{1, 1}}),
    [](const ::testing::TestParamInfo<PermutationCase> &info) { return std::string(info.param.name); });

TEST(UniformShuffle, StringsDealtIntoPilesAreAllKept)
{
    // Strings are moved, not copied, between piles: none may be left empty or twice.
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines.append(QStringLiteral("申请人%1").arg(i));
    QStringList shuffled = lines;
    SeededRandomSource random(9);
    UniformShuffle(random, UniformShuffle::Sizes{16, 4}).shuffle(std::span<QString>(shuffled.data(), shuffled.size()));
    EXPECT_NE(shuffled, lines);
    shuffled.sort();
    lines.sort();
    EXPECT_EQ(shuffled, lines);
}

struct OrdersCase
{
    const char *name;
    UniformShuffle::Sizes sizes;
    bool indexOnlySource;
};

void PrintTo(const OrdersCase &c, std::ostream *out)
{
    *out << c.name;
}

class ShuffleOrders : public ::testing::TestWithParam<OrdersCase>
{
};

TEST_P(ShuffleOrders, EveryOrderOfFiveLinesIsEquallyLikely)
{
    // 120 orders of 5 lines, 400 expected each. A method that favours some
    // orders (a swap with any place, pile sizes evened out, a pile left in its
    // dealt order, an index one short) is far outside the bound.
    const OrdersCase &c = GetParam();
    SeededRandomSource seeded(2024);
    IndexOnlySource indexOnly(2024);
    RandomSource &random = c.indexOnlySource ? static_cast<RandomSource &>(indexOnly) : seeded;
    const EncodedLines five = EncodedLines::fromLines(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    constexpr int kOrders = 120;
    constexpr int kExpected = 400;
    QMap<QByteArray, qint64> seen;
    for (int round = 0; round < kOrders * kExpected; ++round) {
        EncodedLines lines = five;
        UniformShuffle order(random, c.sizes);
        lines.shuffle(order);
        ++seen[lines.listBytes({.trimSpaces = false, .extraLineEnd = false})];
    }
    ASSERT_EQ(seen.size(), kOrders);
    const std::vector<qint64> counts(seen.cbegin(), seen.cend());
    EXPECT_LT(chiSquare(counts, kExpected), chiSquareBound(kOrders - 1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShuffleOrders,
                         ::testing::Values(OrdersCase{"inOnePiece", kDefault, false},
                                           OrdersCase{"pilesOfOne", UniformShuffle::Sizes{1, 1}, false},
                                           OrdersCase{"pilesOfTwo", UniformShuffle::Sizes{2, 2}, false},
                                           OrdersCase{"unevenPiles", UniformShuffle::Sizes{3, 1}, false},
                                           OrdersCase{"indexOnlySource", UniformShuffle::Sizes{2, 1}, true}),
                         [](const ::testing::TestParamInfo<OrdersCase> &info) { return std::string(info.param.name); });

TEST(UniformShuffle, LinesOfALongListEndUpAnywhereEquallyOften)
{
    // A list dealt into piles with the program's sizes: where the lines of each
    // sixteenth of the list end up, counted by sixteenths. Lines kept in their
    // own pile, or piles left in dealt order, crowd some cells of the table.
    const qsizetype count = kDefault.inCache + 8859; // dealt into four piles
    constexpr int kParts = 16;
    constexpr int kRounds = 20;
    const EncodedLines original = numberedLines(count);
    SeededRandomSource random(77);
    std::vector<qint64> cells(kParts * kParts, 0);
    for (int round = 0; round < kRounds; ++round) {
        EncodedLines lines = original;
        ImportLists::shuffle(lines, random);
        const std::vector<qsizetype> numbers = numbersOf(lines);
        ASSERT_EQ(permutationProblem(numbers), QString());
        for (qsizetype place = 0; place < count; ++place) {
            const qsizetype from = numbers[size_t(place)] * kParts / count;
            const qsizetype to = place * kParts / count;
            ++cells[size_t(from * kParts + to)];
        }
    }
    // Parts differ in size by one line at most: one expected count serves.
    const double expected = double(count) * kRounds / (kParts * kParts);
    EXPECT_LT(chiSquare(cells, expected), chiSquareBound((kParts - 1) * (kParts - 1)));
}
