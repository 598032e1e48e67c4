/*
 * Pins down how ID numbers are checked, masked and brought to a comparable form, mostly through
 * tables of inputs with the expected answer.
 */
#include "ChineseIdNumber.h"

#include <gtest/gtest.h>

namespace {

// A fixed date keeps the verdicts independent of the clock: a birth date in December 2027 stays in
// the future.
const QDate kToday(2026, 12, 13);

TEST(ChineseIdNumber, ChecksLengthDigitsProvinceBirthDateAndCheckCharacter)
{
    using V = ChineseIdNumber::Verdict;
    // The rows also fix which fault is reported first: those with an unknown province or a bad
    // 18-digit birth date have a wrong check character too. In the first row the weighted sum is
    // 142, which leaves 10 modulo 11 and so calls for a final 2.
    const struct
    {
        const char *number;
        V verdict;
    } cases[] = {
        {"110105199001011232", V::Valid},
        {"42010619850315019X", V::Valid},
        {"42010619850315019x", V::Valid}, // lower-case x as typed by many offices
        {"440304197912310016", V::Valid},
        {"110105199001011233", V::WrongCheckCharacter},
        {"420106198503150190", V::WrongCheckCharacter}, // X expected
        {"110105199001011X32", V::NotDigits},
        {"11010519900101123Y", V::NotDigits},
        {"110105199002301232", V::BadBirthDate}, // 30 February
        {"110105189912311232", V::BadBirthDate}, // before 1900
        {"110105202712311232", V::BadBirthDate}, // after today
        {"990105199001011232", V::UnknownProvince},
        {"110105900101123", V::Valid}, // 15 digits: born 1990-01-01
        {"110105900230123", V::BadBirthDate},
        {"11010590010112X", V::NotDigits},
        {"1101051990010112", V::WrongLength},
        {"", V::WrongLength},
        {"1.10105E+17", V::WrongLength},
        {"１１０１０５１９９００１０１１２３２", V::NotDigits}, // full-width digits
    };
    // Decoding makes each full-width digit one character, so that row has the right length and
    // fails as NotDigits.
    for (const auto &c : cases)
        EXPECT_EQ(ChineseIdNumber::check(QString::fromUtf8(c.number), kToday), c.verdict) << c.number;
}

TEST(ChineseIdNumber, EveryVerdictButValidHasAText)
{
    using V = ChineseIdNumber::Verdict;
    EXPECT_TRUE(ChineseIdNumber::verdictText(V::Valid).isEmpty());
    // A new verdict must be added to this list by hand.
    for (V v : {V::WrongLength, V::NotDigits, V::UnknownProvince, V::BadBirthDate, V::WrongCheckCharacter})
        EXPECT_FALSE(ChineseIdNumber::verdictText(v).isEmpty());
}

TEST(ChineseIdNumber, MaskKeepsFirstAndLastFourWithEightStars)
{
    // Eight characters are starred whole, since the first and last four would show them all. The
    // star count does not follow the length: 15 and 18 digits both give 16 characters.
    const struct
    {
        const char *number;
        const char *masked;
    } cases[] = {
        {"420106198503150570", "4201********0570"},
        {"110105900101123", "1101********1123"},
        {"12345678", "********"},
        {"123456789", "1234********6789"},
        {"", "********"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChineseIdNumber::masked(QString::fromUtf8(c.number)), QString::fromUtf8(c.masked)) << c.number;
}

TEST(ChineseIdNumber, ComparableFormOnlyRaisesTheFinalX)
{
    EXPECT_EQ(ChineseIdNumber::comparable(u"42010619850315019x"), QStringLiteral("42010619850315019X"));
    EXPECT_EQ(ChineseIdNumber::comparable(u"x10105199001011232"), QStringLiteral("x10105199001011232"));
}

} // namespace
