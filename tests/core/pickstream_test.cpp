#include "DrawSession.h"
#include "PickStream.h"
#include "SessionPickSource.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

// The pick stream and whole draws against an independent implementation in
// Python's standard library, written from the published description only.
namespace {

const QByteArray kSecret = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Sends the request on standard input and parses standard output. A failure is recorded here and
// answered with an empty object, because ASSERT cannot be used in a function that returns a value;
// the callers then find an empty array and stop at their size check.
QJsonObject runReference(const QJsonObject &request)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        ADD_FAILURE() << "python3 is needed for the cross-check (scripts/install-deps.sh installs it)";
        return {};
    }
    QProcess process;
    process.start(python, {QStringLiteral(LOTTERY_FIXTURES_DIR "/verification/reference_picks.py")});
    process.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
    // Marks the end of the input. A script that reads to the end would otherwise wait until the 60
    // second limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "reference failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QJsonArray toJson(const QStringList &list)
{
    QJsonArray array;
    for (const QString &item : list)
        array.append(item);
    return array;
}

// Numbers both the name and the ID, so no two lines are equal and a winner's line identifies one
// applicant. For i = 7 the ID is 1101011990 followed by 00000007, 18 digits in all.
QStringList applicants(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("申请人%1=1101011990%2=东门社区").arg(i).arg(i, 8, 10, QLatin1Char('0')));
    return lines;
}

TEST(PickStream, BlocksAreTheHmacOfTheDocumentedMessage)
{
    const QString notary = QStringLiteral("3 5 1 6 2 4");
    QJsonArray requested;
    // The last place needs more than 32 bits for both numbers, and its batch has six different
    // bytes, so a truncated number or a wrong byte order would change the block.
    const QList<QPair<quint64, quint64>> places = {{1, 0}, {1, 1}, {2, 0}, {0x010203040506ULL, 0xfffffffffULL}};
    // QJsonValue has no constructor for quint64, hence the casts; these values fit qint64.
    for (const auto &[batch, block] : places)
        requested.append(
            QJsonObject{{QStringLiteral("batch"), qint64(batch)}, {QStringLiteral("block"), qint64(block)}});
    const QJsonObject answer = runReference({{QStringLiteral("secret"), QString::fromLatin1(kSecret.toHex())},
                                             {QStringLiteral("notary"), notary},
                                             {QStringLiteral("blocks"), requested}});
    const QJsonArray blocks = answer.value(QStringLiteral("blocks")).toArray();
    ASSERT_EQ(blocks.size(), places.size());
    for (int i = 0; i < places.size(); ++i) {
        EXPECT_EQ(QString::fromLatin1(PickStream::block(kSecret, notary, places[i].first, places[i].second).toHex()),
                  blocks.at(i).toString())
            << "block " << places[i].second << " of batch " << places[i].first;
    }
}

// One stream answers all the bounds of a case in turn, so a word too many or too few at one bound
// shifts the picks after it. For n = 2^63 + 1, 2^64 mod n is 2^63 - 1: that many of the 2^64 words
// would favour some indices and have to be rejected. The small bound at the end shows whether the
// stream is still in step after such rejections.
TEST(PickStream, IndicesMatchTheReferenceIncludingRejections)
{
    // Bounds where rejection never happens (1, powers of two), rarely happens, and happens
    // for almost half of all words (2^63 + 1), which shows whether the next word is taken.
    const QList<quint64> bounds = {1,
                                   2,
                                   3,
                                   7,
                                   10,
                                   1000,
                                   1000000,
                                   4294967297ULL,
                                   1ULL << 40,
                                   (1ULL << 63) + 1,
                                   (1ULL << 63) + 1,
                                   (1ULL << 63) + 1,
                                   0xffffffffffffffffULL,
                                   6};
    struct Case
    {
        QString notary;
        quint64 batch;
    };
    // An empty notary text, one text with two batch numbers, and a text with non-ASCII characters,
    // which has to be encoded alike on both sides.
    const QList<Case> cases = {{QString(), 1},
                               {QStringLiteral("31415926"), 1},
                               {QStringLiteral("31415926"), 2},
                               {QStringLiteral("公证 6-2-5"), 17}};
    for (const Case &c : cases) {
        QJsonObject request{{QStringLiteral("secret"), QString::fromLatin1(kSecret.toHex())},
                            {QStringLiteral("notary"), c.notary}};
        // Bounds above 2^53 do not survive JSON numbers: the script is handed exact integers as text.
        QJsonArray ns;
        for (const quint64 n : bounds)
            ns.append(QString::number(n));
        request.insert(QStringLiteral("indices"), QJsonArray{QJsonObject{{QStringLiteral("batch"), qint64(c.batch)},
                                                                         {QStringLiteral("bounds"), ns}}});
        // One batch was requested, so its indices are the first and only entry. They come back as
        // text, for the same reason as the bounds.
        const QJsonArray expected = runReference(request).value(QStringLiteral("indices")).toArray().at(0).toArray();
        ASSERT_EQ(expected.size(), bounds.size());
        // A new stream for each case starts at the batch's first word, as the script does.
        PickStream stream(kSecret, c.notary, c.batch);
        for (int i = 0; i < bounds.size(); ++i) {
            const quint64 got = stream.index(bounds[i]);
            EXPECT_LT(got, bounds[i]);
            EXPECT_EQ(QString::number(got), expected.at(i).toString())
                << "index " << i << " (n = " << bounds[i] << ") notary \"" << c.notary.toStdString() << "\" batch "
                << c.batch;
        }
    }
}

TEST(PickStream, WholeBatchesOfTheDrawSessionMatchTheReference)
{
    struct Case
    {
        DrawSession::Form form;
        bool alternate;
        int houses;
        bool oneStream; // format 2: the batches read on in one stream
    };
    const QList<Case> cases = {{DrawSession::Form::ApplicantsAndHouses, false, 30, false},
                               {DrawSession::Form::ApplicantsAndHouses, true, 0, false},
                               {DrawSession::Form::Applicants, false, 0, false},
                               {DrawSession::Form::ApplicantsAndHouses, false, 30, true},
                               {DrawSession::Form::Applicants, false, 0, true}};
    const QString notary = QStringLiteral("8 1 4 4 0 9");
    // The second batch is one the operator discarded: it still counts in the numbering.
    const QList<QPair<quint64, int>> batches = {{1, 5}, {2, 7}, {3, 4}, {4, 1}};
    for (const Case &c : cases) {
        const QStringList pool = applicants(40);
        QStringList houses;
        for (int i = 0; i < c.houses; ++i)
            houses.append(QStringLiteral("%1栋%2").arg(i % 3 + 1).arg(101 + i));

        SessionPickSource source(kSecret, notary,
                                 c.oneStream ? SessionPickSource::Streams::OnePerOpening
                                             : SessionPickSource::Streams::PerBatch);
        DrawSession session(source, c.form);
        session.setUp(QStringLiteral("经济适用住房"), QStringLiteral("一居室"), c.alternate, pool, houses);
        QList<QList<QPair<QString, QString>>> drawn;
        for (const auto &[batch, count] : batches) {
            const DrawSession::PanelTexts panel = session.panelTexts();
            ASSERT_TRUE(session.applyParameters({panel.batchNumber, panel.startNumber, QString::number(count)}).ok);
            source.beginBatch(batch);
            ASSERT_TRUE(session.startDraw().ok);
            QList<QPair<QString, QString>> winners;
            for (const DrawSession::Winner &w : session.winners())
                winners.append({w.recordLine, w.hasHouse ? w.house : QString()});
            drawn.append(winners);
            ASSERT_TRUE(session.revealDraw());
            // Batch 2 is discarded, the others saved: either way its winners stay out of the pools.
            if (batch == 2)
                ASSERT_TRUE(session.markDiscarded());
            else
                session.markSaved();
            ASSERT_TRUE(session.prepareNextBatch());
        }

        QJsonArray requested;
        for (const auto &[batch, count] : batches)
            requested.append(QJsonObject{{QStringLiteral("batch"), qint64(batch)}, {QStringLiteral("count"), count}});
        const QJsonObject answer =
            runReference({{QStringLiteral("secret"), QString::fromLatin1(kSecret.toHex())},
                          {QStringLiteral("notary"), notary},
                          {QStringLiteral("draw"), QJsonObject{{QStringLiteral("applicants"), toJson(pool)},
                                                               {QStringLiteral("houses"), toJson(houses)},
                                                               {QStringLiteral("batches"), requested},
                                                               {QStringLiteral("oneStream"), c.oneStream}}}});
        const QJsonArray expected = answer.value(QStringLiteral("draw")).toArray();
        ASSERT_EQ(expected.size(), drawn.size());
        for (int b = 0; b < drawn.size(); ++b) {
            const QJsonArray winners = expected.at(b).toArray();
            ASSERT_EQ(winners.size(), drawn[b].size());
            for (int w = 0; w < winners.size(); ++w) {
                const QJsonArray pair = winners.at(w).toArray();
                EXPECT_EQ(drawn[b][w].first, pair.at(0).toString()) << "batch " << b + 1 << " winner " << w + 1;
                EXPECT_EQ(drawn[b][w].second, pair.at(1).toString()) << "batch " << b + 1 << " winner " << w + 1;
            }
        }
    }
}

TEST(PickStream, TheWorkedExampleOfTheVerificationPageHolds)
{
    // docs/verification.md: S = 00..1f, notary 3 5 1 6, batch 1, A1..A5 and H1..H4, 2 winners.
    SessionPickSource source(kSecret, QStringLiteral("3 5 1 6"));
    DrawSession session(source, DrawSession::Form::ApplicantsAndHouses);
    session.setUp(
        QStringLiteral("经济适用住房"), QStringLiteral("一居室"), false,
        {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5")},
        {QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3"), QStringLiteral("H4")});
    // In order: batch number, start number and count of winners.
    ASSERT_TRUE(session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")}).ok);
    source.beginBatch(1);
    ASSERT_TRUE(session.startDraw().ok);
    // The items keep the order of the draw, not that of the applicant list: A5 was picked before
    // A3.
    EXPECT_EQ(session.resultItems(), QStringList({QStringLiteral("A5=H1"), QStringLiteral("A3=H2")}));
    EXPECT_EQ(PickStream::commitment(kSecret),
              QStringLiteral("630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd"));
}

TEST(PickStream, CommitmentIsTheSha256OfTheSecretAndSecretsDiffer)
{
    // The commitment is a plain hash with no demand on length: even an empty secret gets one.
    EXPECT_EQ(PickStream::commitment(QByteArray()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // Two random secrets are practically never equal by chance, so equal ones would mean a source
    // that repeats itself.
    const QByteArray a = PickStream::newSecret();
    const QByteArray b = PickStream::newSecret();
    EXPECT_EQ(a.size(), PickStream::SecretSize);
    EXPECT_NE(a, b);
}

} // namespace
