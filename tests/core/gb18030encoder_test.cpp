/*
 * Checks Gb18030Encoder against Qt's GB18030 converter and against a few byte strings written out
 * by hand, which hold even if both encoders agreed on a wrong answer. fast() appends to a buffer
 * that may already hold bytes, codec() gives the reference.
 */
#include "EveryCharacter.h"
#include "Gb18030Encoder.h"
#include "TextFile.h"

#include <QString>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

QByteArray codec(const QString &text)
{
    QStringEncoder encoder("GB18030", QStringEncoder::Flag::Stateless);
    return encoder(text);
}

QByteArray fast(const QString &text, const QByteArray &before = QByteArray())
{
    QByteArray out = before;
    Gb18030Encoder::append(&out, text);
    return out;
}

TEST(Gb18030Encoder, MatchesTheCodecForEveryCharacter)
{
    const QString all = everyCharacter();
    EXPECT_EQ(fast(all), codec(all));
    EXPECT_EQ(fast(all, "x\r\n"), "x\r\n" + codec(all)) << "appends after what the buffer holds";
}

TEST(Gb18030Encoder, KnownBytes)
{
    // U+0080 takes four bytes while U+00E9 takes two, and U+20000 arrives as two UTF-16 units that
    // must become one four-byte character.
    const struct
    {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("李明=1\r\n"), QByteArray("\xC0\xEE\xC3\xF7=1\r\n")},
        {QStringLiteral("€"), QByteArray("\xA2\xE3")},
        {QStringLiteral("\u00E9"), QByteArray("\xA8\xA6")},
        {QStringLiteral("\u0080"), QByteArray("\x81\x30\x81\x30")},
        {QString::fromUcs4(U"\U00020000"), QByteArray("\x95\x32\x82\x36")},
        {QString(), QByteArray()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fast(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(TextFile::encode(c.text), c.bytes) << c.text.toStdString();
    }
}

TEST(Gb18030Encoder, StrayHalvesOfPairsEncodeAsTheCodecDoes)
{
    // Together these halves are U+20000. In the second text the first high half is stray and only
    // the next one pairs with the low half.
    const QChar high(char16_t(0xD840));
    const QChar low(char16_t(0xDC00));
    const QString texts[] = {
        QStringLiteral("a") + high + QStringLiteral("b") + low + QStringLiteral("c"),
        QString(high) + high + low + QStringLiteral("李"),
        QString(low) + high,
        QStringLiteral("李") + high,
    };
    for (const QString &text : texts)
        EXPECT_EQ(fast(text), codec(text)) << text.size();
}

} // namespace
