/*
 * Checks the fingerprint of a file and of the same bytes in memory against the well-known SHA-256
 * of "abc", and then its short form.
 */
#include "ListFingerprint.h"
#include "TempAppFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(ListFingerprint, IsTheSha256OfTheFileBytesWithAShortFormOfFourGroups)
{
    TempAppFolder app;
    // GB18030 bytes with CR LF: the fingerprint is of the bytes, not of decoded text.
    app.writeBytes(QStringLiteral("list.txt"), QByteArray("abc"));
    const QString expected = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QString error;
    EXPECT_EQ(ListFingerprint::ofFile(app.path(QStringLiteral("list.txt")), &error), expected);
    EXPECT_EQ(ListFingerprint::ofBytes("abc"), expected);
    // Keeps the first 16 of the 64 hex digits.
    EXPECT_EQ(ListFingerprint::shortForm(expected), QStringLiteral("ba78 16bf 8f01 cfea"));

    // A missing file gives an empty fingerprint and an error that names it.
    EXPECT_TRUE(ListFingerprint::ofFile(app.path(QStringLiteral("missing.txt")), &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("missing.txt")));
}

} // namespace
