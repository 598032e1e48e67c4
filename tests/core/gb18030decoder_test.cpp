#include "EveryCharacter.h"
#include "Gb18030Decoder.h"
#include "TextFile.h"

#include <QString>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <random>

namespace {

struct Decoded
{
    bool ok = false;
    QString text;
};

Decoded codec(const QByteArray &bytes)
{
    QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    Decoded result;
    result.text = decoder(bytes);
    result.ok = !decoder.hasError();
    return result;
}

Decoded fast(const QByteArray &bytes)
{
    Decoded result;
    result.ok = Gb18030Decoder::decode(bytes, &result.text);
    return result;
}

void expectSame(const QByteArray &bytes, const char *what)
{
    const Decoded expected = codec(bytes);
    const Decoded actual = fast(bytes);
    ASSERT_EQ(actual.ok, expected.ok) << what << ": " << bytes.toHex().toStdString();
    if (expected.ok) {
        ASSERT_EQ(actual.text, expected.text) << what << ": " << bytes.toHex().toStdString();
    }
}

TEST(Gb18030Decoder, MatchesTheCodecForEveryCharacter)
{
    const QString all = everyCharacter();
    const QByteArray bytes = TextFile::encode(all);
    const Decoded decoded = fast(bytes);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.text, all);
}

TEST(Gb18030Decoder, MatchesTheCodecForEveryTwoBytePair)
{
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            expectSame(QByteArray(pair, 2), "pair");
            expectSame(QByteArray("a") + QByteArray(pair, 2) + QByteArray("\r\nb"), "pair in a line");
        }
    }
}

TEST(Gb18030Decoder, MatchesTheCodecOnBrokenAndMixedBytes)
{
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\x81"),             // lead byte at the end
        QByteArray("\x81\r\n\xC0\xEE"), // lead byte before a line end
        QByteArray("\x81\x30"),         // four-byte character cut short
        QByteArray("\x81\x30\x81"),
        QByteArray("\x81\x30\x81\x30\r\n\x95\x32\x82\x36"), // four-byte characters, BMP and beyond
        QByteArray("\x80"),
        QByteArray("\xFF"),
        QByteArray("\xC0\x7F"),
        QByteArray("\xC0\xEE\xC3\xF7=1\r\x81\x30\x81\x30\xC0\xEE\n\xC3\xF7"),
    };
    for (const QByteArray &bytes : cases)
        expectSame(bytes, "case");

    // Random mixtures of ASCII, line ends, GBK pairs, four-byte characters and stray bytes.
    std::mt19937 engine(1234);
    const QByteArray pieces[] = {QByteArray("a"),
                                 QByteArray("\r\n"),
                                 QByteArray("\r"),
                                 QByteArray("\n"),
                                 QByteArray("\xC0\xEE"),
                                 QByteArray("\xA1\xA1"),
                                 QByteArray("\x81\x30\x81\x30"),
                                 QByteArray("\x95\x32\x82\x36"),
                                 QByteArray("\x81"),
                                 QByteArray("\x30"),
                                 QByteArray("\xFE\xFE"),
                                 QByteArray("\xA2\xE3")};
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        const int count = int(engine() % 12);
        for (int k = 0; k < count; ++k)
            bytes += pieces[engine() % std::size(pieces)];
        expectSame(bytes, "random");
    }
}

} // namespace
