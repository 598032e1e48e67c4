#include "DrawSession.h"
#include "RandomSource.h"
#include "SessionPickSource.h"
#include "TextLayout.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <vector>

// Whether the draw is fair: nobody and no house is drawn twice, nothing is
// lost, and every applicant and every house has the same chance, measured by
// chi-square tests over many batches of the seeded source and of the pick stream.
namespace {

const QString kTitle = QStringLiteral("Velmora经济适用住房");

QStringList applicants(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("申请人%1=1101011990%2=社区").arg(i).arg(i, 8, 10, QLatin1Char('0')));
    return lines;
}

QStringList houses(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("H%1").arg(i));
    return lines;
}

void setDrawCount(DrawSession &session, int count)
{
    const DrawSession::PanelTexts panel = session.panelTexts();
    ASSERT_TRUE(session.applyParameters({panel.batchNumber, panel.startNumber, QString::number(count)}).ok);
}

// Pearson's statistic of observed counts against one common expected count.
double chiSquare(const std::vector<int> &observed, double expected)
{
    double sum = 0;
    for (const int count : observed)
        sum += (count - expected) * (count - expected) / expected;
    return sum;
}

// Upper 1% points of the chi-square distribution for the degrees of freedom used here.
double critical99(int degreesOfFreedom)
{
    switch (degreesOfFreedom) {
    case 11:
        return 24.725;
    case 19:
        return 36.191;
    case 35:
        return 57.342;
    default:
        ADD_FAILURE() << "no critical value for " << degreesOfFreedom;
        return 0;
    }
}

// The sources the draw runs on: the seeded test source and the pick stream
// of a session, which starts a new batch stream before each start key.
enum class SourceKind { Seeded, PickStream };

class TestSource
{
public:
    TestSource(SourceKind kind, quint64 seed)
        : m_seeded(seed),
          m_stream(QCryptographicHash::hash(QByteArray::number(seed), QCryptographicHash::Sha256),
                   QStringLiteral("6 2 5 1")),
          m_kind(kind)
    {}
    RandomSource &random() { return m_kind == SourceKind::Seeded ? static_cast<RandomSource &>(m_seeded) : m_stream; }
    DrawSession::Outcome start(DrawSession &session)
    {
        m_stream.beginBatch(++m_batch);
        return session.startDraw();
    }

private:
    SeededRandomSource m_seeded;
    SessionPickSource m_stream;
    SourceKind m_kind;
    quint64 m_batch = 0;
};

class DrawFairness : public ::testing::TestWithParam<SourceKind>
{
};

int indexOf(const QStringList &list, const QString &item)
{
    return int(list.indexOf(item));
}

TEST_P(DrawFairness, AWholeGroupDrawsEveryoneAndEveryHouseExactlyOnce)
{
    TestSource source(GetParam(), 20240611);
    DrawSession session(source.random(), DrawSession::Form::ApplicantsAndHouses);
    const QStringList allApplicants = applicants(200);
    const QStringList allHouses = houses(150);
    session.setUp(kTitle, QStringLiteral("一居室"), false, allApplicants, allHouses);

    QStringList drawn;
    QStringList paired;
    int nextNumber = 1;
    while (!session.housePool().isEmpty()) {
        const qsizetype poolBefore = session.pool().size();
        const qsizetype housesBefore = session.housePool().size();
        if (session.drawCount() > housesBefore)
            setDrawCount(session, int(housesBefore));
        ASSERT_TRUE(source.start(session).ok);
        // The pools shrink by exactly the winners of the batch.
        EXPECT_EQ(session.pool().size(), poolBefore - session.drawCount());
        EXPECT_EQ(session.housePool().size(), housesBefore - session.drawCount());
        const QStringList rows = session.resultText().split(QStringLiteral("\r\n"));
        ASSERT_EQ(rows.size(), session.winners().size());
        for (int i = 0; i < session.winners().size(); ++i) {
            const DrawSession::Winner &w = session.winners().at(i);
            ASSERT_TRUE(w.hasHouse);
            EXPECT_FALSE(session.pool().contains(w.recordLine));
            EXPECT_FALSE(session.housePool().contains(w.house));
            // Rows in pick order, numbered on from batch to batch.
            EXPECT_EQ(rows.at(i), TextLayout::HouseDrawRow(nextNumber++, w.recordLine, w.house));
            drawn.append(w.recordLine);
            paired.append(w.house);
        }
        ASSERT_TRUE(session.revealDraw());
        session.markSaved();
        ASSERT_TRUE(session.prepareNextBatch());
    }
    EXPECT_EQ(paired.size(), 150);
    EXPECT_EQ(QSet<QString>(paired.begin(), paired.end()), QSet<QString>(allHouses.begin(), allHouses.end()));
    EXPECT_EQ(QSet<QString>(drawn.begin(), drawn.end()).size(), 150);

    // Drawn and left over together are the original list, each applicant once; the rest kept their order.
    QStringList everyone = drawn + session.pool();
    everyone.sort();
    QStringList expected = allApplicants;
    expected.sort();
    EXPECT_EQ(everyone, expected);
    QStringList restInOrder;
    for (const QString &line : allApplicants) {
        if (!drawn.contains(line))
            restInOrder.append(line);
    }
    EXPECT_EQ(session.pool(), restInOrder);
}

TEST_P(DrawFairness, EveryApplicantIsEquallyLikelyToBeDrawn)
{
    // 8000 batches of 5 out of 20: each applicant is expected 2000 times.
    TestSource source(GetParam(), 97);
    const QStringList pool = applicants(20);
    const int trials = 8000;
    std::vector<int> drawnCount(20, 0);
    std::vector<int> firstPick(20, 0);
    std::vector<int> lastPick(20, 0);
    for (int t = 0; t < trials; ++t) {
        DrawSession session(source.random(), DrawSession::Form::Applicants);
        session.setUp(kTitle, QStringLiteral("一居室"), false, pool);
        setDrawCount(session, 5);
        ASSERT_TRUE(source.start(session).ok);
        for (const DrawSession::Winner &w : session.winners())
            ++drawnCount[std::size_t(indexOf(pool, w.recordLine))];
        ++firstPick[std::size_t(indexOf(pool, session.winners().first().recordLine))];
        ++lastPick[std::size_t(indexOf(pool, session.winners().last().recordLine))];
    }
    EXPECT_LT(chiSquare(drawnCount, trials * 5 / 20.0), critical99(19));
    // Not only who is drawn, but also the place in the batch is uniform.
    EXPECT_LT(chiSquare(firstPick, trials / 20.0), critical99(19));
    EXPECT_LT(chiSquare(lastPick, trials / 20.0), critical99(19));
}

TEST_P(DrawFairness, EveryApplicantLeftIsEquallyLikelyInALaterBatch)
{
    // The second batch draws from what the first left, still uniformly: 4000 groups of
    // 32 applicants, a first batch of 12, then a batch of 5 counted by applicant.
    TestSource source(GetParam(), 4242);
    const QStringList pool = applicants(32);
    const int trials = 4000;
    std::vector<int> secondBatch(20, 0);
    for (int t = 0; t < trials; ++t) {
        DrawSession session(source.random(), DrawSession::Form::Applicants);
        session.setUp(kTitle, QStringLiteral("一居室"), false, pool);
        setDrawCount(session, 12);
        ASSERT_TRUE(source.start(session).ok);
        ASSERT_TRUE(session.revealDraw());
        session.markSaved();
        ASSERT_TRUE(session.prepareNextBatch());
        const QStringList left = session.pool();
        ASSERT_EQ(left.size(), 20);
        setDrawCount(session, 5);
        ASSERT_TRUE(source.start(session).ok);
        // Counted by place in the remaining pool, whoever is in it.
        for (const DrawSession::Winner &w : session.winners())
            ++secondBatch[std::size_t(indexOf(left, w.recordLine))];
    }
    EXPECT_LT(chiSquare(secondBatch, trials * 5 / 20.0), critical99(19));
}

TEST_P(DrawFairness, EveryHouseIsEquallyLikelyToBePaired)
{
    // 6000 batches of 4 winners among 30 applicants and 12 houses: each house expected 2000 times.
    TestSource source(GetParam(), 314159);
    const QStringList pool = applicants(30);
    const QStringList housePool = houses(12);
    const int trials = 6000;
    std::vector<int> pairedCount(12, 0);
    for (int t = 0; t < trials; ++t) {
        DrawSession session(source.random(), DrawSession::Form::ApplicantsAndHouses);
        session.setUp(kTitle, QStringLiteral("一居室"), false, pool, housePool);
        setDrawCount(session, 4);
        ASSERT_TRUE(source.start(session).ok);
        for (const DrawSession::Winner &w : session.winners())
            ++pairedCount[std::size_t(indexOf(housePool, w.house))];
    }
    EXPECT_LT(chiSquare(pairedCount, trials * 4 / 12.0), critical99(11));
}

TEST_P(DrawFairness, TheHouseDoesNotDependOnTheApplicant)
{
    // The first winner's (applicant, house) pair over 6 applicants and 6 houses: 36 equally likely pairs.
    TestSource source(GetParam(), 271828);
    const QStringList pool = applicants(6);
    const QStringList housePool = houses(6);
    const int trials = 7200;
    std::vector<int> pairs(36, 0);
    for (int t = 0; t < trials; ++t) {
        DrawSession session(source.random(), DrawSession::Form::ApplicantsAndHouses);
        session.setUp(kTitle, QStringLiteral("一居室"), false, pool, housePool);
        setDrawCount(session, 3);
        ASSERT_TRUE(source.start(session).ok);
        const DrawSession::Winner &first = session.winners().first();
        ++pairs[std::size_t(indexOf(pool, first.recordLine) * 6 + indexOf(housePool, first.house))];
    }
    EXPECT_LT(chiSquare(pairs, trials / 36.0), critical99(35));
}

TEST(DrawFairnessSystem, TheSystemSourceDoesNotRepeatADraw)
{
    SystemRandomSource random;
    const QStringList pool = applicants(1000);
    DrawSession first(random, DrawSession::Form::Applicants);
    DrawSession second(random, DrawSession::Form::Applicants);
    first.setUp(kTitle, QStringLiteral("一居室"), false, pool);
    second.setUp(kTitle, QStringLiteral("一居室"), false, pool);
    ASSERT_TRUE(first.startDraw().ok);
    ASSERT_TRUE(second.startDraw().ok);
    ASSERT_EQ(first.winners().size(), 18);
    const QStringList firstItems = first.resultItems();
    EXPECT_NE(firstItems, second.resultItems());
    EXPECT_EQ(QSet<QString>(firstItems.begin(), firstItems.end()).size(), 18);
}

INSTANTIATE_TEST_SUITE_P(Sources, DrawFairness, ::testing::Values(SourceKind::Seeded, SourceKind::PickStream),
                         [](const auto &info) {
                             return std::string(info.param == SourceKind::Seeded ? "Seeded" : "PickStream");
                         });

} // namespace
