#include "DrawRecord.h"
#include "Globals.h"
#include "ImportedDay.h"
#include "NotaryNumbers.h"
#include "RecordVerifier.h"
#include "RecordedDraw.h"
#include "SessionPickSource.h"
#include "TempAppFolder.h"

#include <gtest/gtest.h>

#include <QJsonObject>

// The notary's numbers have one spelling: whatever separators the operator typed, the record,
// the screen and the picks see the same text, so nothing invisible can choose among draws.
namespace {

TEST(NotaryNumbers, TypedTextHasOneCanonicalForm)
{
    const struct
    {
        const char *typed;
        const char *canonical; // nullptr: refused
    } cases[] = {
        {"3 5 1 6", "3 5 1 6"},
        {" 3 5 1 6 ", "3 5 1 6"},
        {"3 5 1 6      ", "3 5 1 6"},
        {"3,5,1,6", "3 5 1 6"},
        {"3, 5 ,1,,6", "3 5 1 6"},
        {"3\u30005\uff0c1\uff0c 6", "3 5 1 6"}, // ideographic space, full-width comma
        {"351 6", "351 6"},                     // groups are kept as the notary called them
        {"0 05 000", "0 05 000"},               // leading zeros are digits like any other
        {"", ""},
        {"  , ,", ""},
        {"3 5 1 6\t", nullptr},
        {"3 5 1 6\n", nullptr},
        {"3.5.1.6", nullptr},
        {"3-5-1-6", nullptr},
        {"３ ５ １ ６", nullptr}, // full-width digits are not taken for others
        {"3 5 1 6 a", nullptr},
        {"3 5 1 6\u200b", nullptr}, // a zero-width space cannot hide in them
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(c.typed);
        const NotaryNumbers::Reading reading = NotaryNumbers::read(typed);
        if (!c.canonical) {
            EXPECT_FALSE(reading.ok());
            EXPECT_FALSE(NotaryNumbers::isCanonical(typed));
            continue;
        }
        EXPECT_TRUE(reading.ok()) << reading.problem.toStdString();
        EXPECT_EQ(reading.canonical, QString::fromUtf8(c.canonical));
        EXPECT_TRUE(NotaryNumbers::isCanonical(reading.canonical));
        EXPECT_EQ(NotaryNumbers::isCanonical(typed), typed == reading.canonical);
    }
    EXPECT_EQ(NotaryNumbers::digitCount(QStringLiteral("35 1 600")), 6);
}

// The winners of a batch of 8 from 40 applicants and 30 houses, with secret S and the numbers as given.
QStringList winnersWith(const QByteArray &secret, const QString &numbers)
{
    QStringList applicants;
    QStringList houses;
    for (int i = 0; i < 40; ++i)
        applicants.append(ImportedDay::applicantLine(i));
    for (int i = 0; i < 30; ++i)
        houses.append(QStringLiteral("3-%1").arg(101 + i));
    SessionPickSource source(secret, numbers, SessionPickSource::Streams::OnePerOpening);
    DrawSession session(source, DrawSession::Form::ApplicantsAndHouses);
    session.setUp(QStringLiteral("经济适用住房"), ImportedDay::group(), false, applicants, houses);
    EXPECT_TRUE(session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("8")}).ok);
    source.beginBatch(1);
    EXPECT_TRUE(session.startDraw().ok);
    return session.resultItems();
}

TEST(NotaryNumbers, EverySpellingOfTheSameNumbersGivesTheSameRecordAndPicks)
{
    const QStringList spellings = {QStringLiteral("3 5 1 6"), QStringLiteral(" 3 5 1 6 "), QStringLiteral("3,5,1,6"),
                                   QStringLiteral("3 5 1 6          "), QStringLiteral("3\u30005\uff0c1 6")};
    TempAppFolder app;
    // Each opening discards its batch of 8: the lists hold enough for every spelling.
    ImportedDay::importLists(app, 60, 50);
    Globals settings = ImportedDay::settings();
    const QByteArray secret = PickStream::newSecret();
    const QStringList canonicalWinners = winnersWith(secret, QStringLiteral("3 5 1 6"));
    for (const QString &typed : spellings) {
        SCOPED_TRACE(typed.toStdString());
        RecordedDraw draw(app.folder(), DrawSession::Form::ApplicantsAndHouses);
        ASSERT_TRUE(draw.open(settings).ok);
        ASSERT_TRUE(draw.showCommitment().ok);
        ASSERT_TRUE(draw.setNotaryNumbers(typed).ok);
        EXPECT_EQ(draw.notaryNumbers(), QStringLiteral("3 5 1 6"));
        // Retyping, even the same numbers spelt otherwise, is refused: they are fixed once entered.
        EXPECT_FALSE(draw.setNotaryNumbers(QStringLiteral("3 5 1 6")).ok);
        ASSERT_TRUE(draw.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("8")}).ok);
        ASSERT_TRUE(draw.startDraw().ok);
        ASSERT_TRUE(draw.revealDraw().ok);
        ASSERT_TRUE(draw.discard().ok);
        ASSERT_TRUE(draw.close().ok);
        const DrawRecord::Reading reading = DrawRecord::read(draw.record().path());
        for (const QJsonObject &line : reading.lines) {
            const QString event = line.value(QStringLiteral("event")).toString();
            if (event == QStringLiteral("notaryNumbers")) {
                EXPECT_EQ(line.value(QStringLiteral("numbers")).toString(), QStringLiteral("3 5 1 6"));
            }
            if (event == QStringLiteral("batchStarted")) {
                EXPECT_EQ(line.value(QStringLiteral("notaryNumbers")).toString(), QStringLiteral("3 5 1 6"));
            }
        }
        EXPECT_TRUE(RecordVerifier::verifyRecord(draw.record().path()).ok);
        // With one secret the picks are those of the one spelling; the text as typed would have made
        // another draw of every spelling but one: what the trailing spaces used to buy.
        EXPECT_EQ(winnersWith(secret, NotaryNumbers::read(typed).canonical), canonicalWinners);
        if (typed != QStringLiteral("3 5 1 6")) {
            EXPECT_NE(winnersWith(secret, typed), canonicalWinners);
        }
    }
}

TEST(NotaryNumbers, TextThatIsNotNumbersIsRefusedAndNothingIsRecorded)
{
    TempAppFolder app;
    ImportedDay::importLists(app, 10, 5);
    Globals settings = ImportedDay::settings();
    RecordedDraw draw(app.folder(), DrawSession::Form::ApplicantsAndHouses);
    ASSERT_TRUE(draw.open(settings).ok);
    // Not before the commitment was shown in full: until then the field takes nothing.
    EXPECT_FALSE(draw.setNotaryNumbers(QStringLiteral("1 2 3 4 5 6")).ok);
    EXPECT_FALSE(draw.declineNotaryNumbers().ok);
    EXPECT_FALSE(draw.startDraw().ok);
    ASSERT_TRUE(draw.showCommitment().ok);
    const qint64 lines = draw.record().lineCount();
    for (const QString &typed : {QStringLiteral("3 5 1 6\t"), QStringLiteral(" , "), QString()}) {
        const DrawSession::Outcome refused = draw.setNotaryNumbers(typed);
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.message.isEmpty());
    }
    EXPECT_EQ(draw.record().lineCount(), lines);
    EXPECT_FALSE(draw.notaryNumbersFixed());
    ASSERT_TRUE(draw.declineNotaryNumbers().ok);
    EXPECT_TRUE(draw.notaryNumbersFixed());
    EXPECT_EQ(draw.notaryNumbers(), QString());
    EXPECT_FALSE(draw.setNotaryNumbers(QStringLiteral("1 2 3 4 5 6")).ok);
    ASSERT_TRUE(draw.close().ok);
}

} // namespace
