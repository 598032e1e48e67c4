/*
 * Checks Gb18030Decoder against Qt's own GB18030 converter, which serves as the reference.
 * expectSame() runs a byte string through both, by way of codec() and fast(), and compares the
 * verdicts and, where the bytes decode, the texts. Its input is every pair with a lead from 80 to
 * FF, a few hand-written broken strings and seeded random mixtures, so a failure repeats on the
 * next run. plainLineLength has its own test because it may give up on a line that does decode;
 * only a length it does return is held against the converter.
 */
#include "EveryCharacter.h"
#include "Gb18030Decoder.h"
#include "TextFile.h"

#include <QString>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <random>

namespace {

// The text counts only when ok is true; expectSame does not look at it after a refusal.
struct Decoded
{
    bool ok = false;
    QString text;
};

// Stateless makes a sequence cut off at the end of the bytes an error instead of a state kept for
// a next call. The conversion itself runs when the result is assigned to a QString, so hasError()
// has to be asked after that line.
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

// An ASSERT leaves only this helper, not the test that calls it, so the loops below go on with
// their next bytes after a mismatch. isDecodable has to give the same verdict as decode.
void expectSame(const QByteArray &bytes, const char *what)
{
    const Decoded expected = codec(bytes);
    const Decoded actual = fast(bytes);
    ASSERT_EQ(actual.ok, expected.ok) << what << ": " << bytes.toHex().toStdString();
    ASSERT_EQ(Gb18030Decoder::isDecodable(bytes), expected.ok) << what << ": " << bytes.toHex().toStdString();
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
            // The length is passed along with the pair because a trail of 0 is a real byte here
            // and the array has no terminator.
            const char pair[2] = {char(lead), char(trail)};
            expectSame(QByteArray(pair, 2), "pair");
            // Alone, a pair like 81 30 is cut short by the end of the data; here it is cut short
            // by a line end with more bytes behind it.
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
    // Pieces also join across their borders: 81, 30, 81, 30 drawn one after another give the same
    // four-byte character as the whole piece.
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
                                 QByteArray("\xA2\xE3"),
                                 QByteArray("\x81\x40"), // a GBK character with an ASCII-range trail
                                 QByteArray("\xA0"),
                                 QByteArray("\xFF"),
                                 QByteArray("\x80"),
                                 QByteArray("=")};
    for (int round = 0; round < 40000; ++round) {
        QByteArray bytes;
        // Up to 12 pieces, and up to 40 in the second half: lines around 64 bytes too.
        const int count = int(engine() % (round < 20000 ? 12 : 40));
        // A count of 0 leaves the array empty, which is compared as well.
        for (int k = 0; k < count; ++k)
            bytes += pieces[engine() % std::size(pieces)];
        expectSame(bytes, "random");
    }
}

// The fast look at a whole line: either it gives up (-1), or it gives the line's length
// and the line decodes. Lines of names and addresses take it.
TEST(Gb18030Decoder, PlainLineLengthNeverPassesWhatTheCodecRefuses)
{
    // The longest lines are 62 bytes, 64 with \r\n. The last one pairs up as 15 times B0 B0, once
    // B0 A1 and 15 times A1 A1. A literal is split where a digit follows an escape, since \xB02
    // would be read as one escape.
    const QByteArray plain[] = {
        QByteArray(""),
        QByteArray("\xCD\xF5\xCE\xE5=110101199001011234=\xB6\xAB\xB3\xC7\xC9\xE7\xC7\xF8"),
        QByteArray("12\xB6\xB0" "2\xB5\xA5\xD4\xAA" "1502"),
        QByteArray(62, 'a'),
        QByteArray(31, '\xB0') + QByteArray(31, '\xA1'),
    };
    for (const QByteArray &line : plain) {
        for (const char *end : {"\r\n", "\n", "\r"}) {
            // The function gets a pointer without a length, so 64 more bytes follow to be looked
            // at even behind the empty line.
            const QByteArray bytes = line + end + QByteArray(64, 'x');
            EXPECT_EQ(Gb18030Decoder::plainLineLength(bytes.constData()), line.size()) << line.toHex().toStdString();
        }
    }
    // The last line holds two high bytes, so an even count alone must not make a line plain.
    const QByteArray notPlain[] = {
        QByteArray(63, 'a'),                  // ends beyond what the look sees
        QByteArray("\xCD\xF5\xCE"),           // a lead at the end of the line
        QByteArray("a\x81\x30\x81\x30" "b"), // a four-byte character
        QByteArray("\xCD\xF5\x81\x40"),       // a GBK character with an ASCII-range trail
        QByteArray("\xCD\x80"),
        QByteArray("\xFF\xFF"),
        QByteArray("a\xCD" "b\xF5"), // high bytes alone between ASCII
    };
    for (const QByteArray &line : notPlain) {
        const QByteArray bytes = line + "\r\n" + QByteArray(64, 'x');
        EXPECT_EQ(Gb18030Decoder::plainLineLength(bytes.constData()), -1) << line.toHex().toStdString();
    }

    std::mt19937 engine(99);
    const QByteArray pieces[] = {QByteArray("a"),        QByteArray("\xC0\xEE"),         QByteArray("\xA1\xA1"),
                                 QByteArray("\xFE\xFE"), QByteArray("\x81\x30\x81\x30"), QByteArray("\x81\x40"),
                                 QByteArray("\x81"),     QByteArray("\xA0"),             QByteArray("\xFF"),
                                 QByteArray("\x30"),     QByteArray("\xB0\xA1\xB0")};
    for (int round = 0; round < 50000; ++round) {
        QByteArray line;
        const int count = int(engine() % 40);
        for (int k = 0; k < count; ++k)
            line += pieces[engine() % std::size(pieces)];
        const QByteArray bytes = line + "\r\n" + QByteArray(64, '\xB0');
        const qsizetype length = Gb18030Decoder::plainLineLength(bytes.constData());
        // Giving up is allowed for any line here; the fixed plain lines above make sure it does
        // not always happen.
        if (length < 0)
            continue;
        ASSERT_EQ(length, line.size()) << line.toHex().toStdString();
        ASSERT_TRUE(codec(line).ok) << line.toHex().toStdString();
    }
}

} // namespace
