/*
 * Checks how text files are split, trimmed, decoded and written. The pure string functions are
 * tested on literals; the reading and writing functions work on files in a temporary folder, where
 * writing raw bytes allows broken encodings to be tried. Reads give their lines together with the
 * line numbers of the file, or an error that names the file, and the writers report failure
 * through a bool and an error text.
 */
#include "SourceText.h"
#include "TempAppFolder.h"
#include "TextFile.h"

#include <gtest/gtest.h>

namespace {

// The expected lines come without their line ends.
struct SplitCase
{
    const char *name;
    QString text;
    QStringList lines;
};

TEST(TextFile, SplitsAtCrLfLfAndLoneCr)
{
    // CR LF is one end, and a CR or LF outside such a pair is an end of its own. In "a\r\r\nb" the
    // first CR closes a, and the CR LF after it closes an empty line. An end at the very end of
    // the text opens no further line, so "a\r\nb\r\n" gives two lines and the empty text gives
    // none.
    const SplitCase cases[] = {
        {"crlf", QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"lone cr", QStringLiteral("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"lone lf", QStringLiteral("a\nb\r\nc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"lf cr is two ends", QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"no final end", QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"blank lines kept",
         QStringLiteral("\r\n  \r\nx\r\n\r\n"),
         {QString(), QStringLiteral("  "), QStringLiteral("x"), QString()}},
        {"empty", QString(), {}},
        {"cr cr lf", QStringLiteral("a\r\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(TextFile::splitLines(c.text), c.lines) << c.name;
}

TEST(TextFile, TrimsOnlyOrdinarySpaces)
{
    EXPECT_EQ(TextFile::trimSpaces(QStringLiteral("  李明=1=东门  ")), QStringLiteral("李明=1=东门"));
    // Tabs stay, and so does the ideographic space U+3000 in the next check, where only the
    // ordinary space at the end goes.
    EXPECT_EQ(TextFile::trimSpaces(QStringLiteral("\t李明\t")), QStringLiteral("\t李明\t"));
    EXPECT_EQ(TextFile::trimSpaces(QStringLiteral("\u3000李明 ")), QStringLiteral("\u3000李明"));
    EXPECT_EQ(TextFile::trimSpaces(QStringLiteral("    ")), QString());
}

TEST(TextFile, RecordLinesSkipBlankAndKeepLineNumbers)
{
    TempAppFolder app(false);
    app.writeText(QStringLiteral("list.txt"), QStringLiteral("  a=1=x  \r\n\r\n   \r\nb=2=y\rc\n=3\r\n"));
    const TextFile::ReadResult result = TextFile::readRecordLines(app.path(QStringLiteral("list.txt")));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.lines, (QStringList{QStringLiteral("a=1=x"), QStringLiteral("b=2=y"), QStringLiteral("c"),
                                         QStringLiteral("=3")}));
    EXPECT_EQ(result.lineNumbers, (QList<qsizetype>{1, 4, 5, 6}));
}

TEST(TextFile, WriterAddsOneMoreLineEndInGb18030)
{
    TempAppFolder app(false);
    QString error;
    ASSERT_TRUE(TextFile::writeLines(app.path(QStringLiteral("out.txt")), {QStringLiteral("李明"), QStringLiteral("x")},
                                     &error));
    // C0 EE C3 F7 is 李明. Each line has its own CR LF and one more follows the last, so an empty
    // list still gives a file of two bytes.
    EXPECT_EQ(app.readBytes(QStringLiteral("out.txt")), QByteArray("\xC0\xEE\xC3\xF7\r\nx\r\n\r\n"));
    ASSERT_TRUE(TextFile::writeLines(app.path(QStringLiteral("empty.txt")), {}, &error));
    EXPECT_EQ(app.readBytes(QStringLiteral("empty.txt")), QByteArray("\r\n"));
}

TEST(TextFile, RareNameCharacterSurvivesRoundTrip)
{
    TempAppFolder app(false);
    const QString name = QStringLiteral("刘䶮=110101199001011234=东门社区");
    QString error;
    ASSERT_TRUE(TextFile::writeLines(app.path(QStringLiteral("rare.txt")), {name}, &error));
    const TextFile::ReadResult back = TextFile::readRecordLines(app.path(QStringLiteral("rare.txt")));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.lines, QStringList{name});
    // A lossy encoder puts ? in place of a character it cannot write. In GB18030 the byte 3F is
    // never part of a longer sequence, so finding it would mean a real question mark in the file.
    EXPECT_FALSE(app.readBytes(QStringLiteral("rare.txt")).contains('?'));
}

TEST(TextFile, UndecodableBytesAreReportedWithFileAndLine)
{
    TempAppFolder app(false);
    // 81 opens a multi-byte character in GB18030, but 20 cannot follow it, so decoding fails in
    // the third line.
    app.writeBytes(QStringLiteral("bad.txt"), QByteArray("ok\r\nfine\r\nbad\x81\x20here\r\n"));
    const TextFile::ReadResult result = TextFile::readRawLines(app.path(QStringLiteral("bad.txt")));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(QStringLiteral("bad.txt")));
    EXPECT_TRUE(result.error.contains(QStringLiteral("第3行"))) << result.error.toStdString();
}

// Large files are read in two halves side by side: every byte lands where it belongs,
// at the sizes around where the halves begin and at odd ones.
TEST(TextFile, WholeFileReadGivesEveryByteAtEverySize)
{
    TempAppFolder app;
    // 8 << 20 is 8,388,608 bytes; the sizes lie one below it, at it and a little above it, with an
    // empty file, a single byte and a large odd size besides.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), (qsizetype(8) << 20) - 1, qsizetype(8) << 20,
                                 (qsizetype(8) << 20) + 4097, qsizetype(20'000'003)}) {
        QByteArray bytes(size, Qt::Uninitialized);
        // Byte 1 is 7919 >> 3 = 989, cut to 221, and neighbouring bytes always differ. The product
        // reaches about 158 billion at the largest size, so the index must be wider than 32 bits.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 7919) >> 3);
        app.writeBytes(QStringLiteral("big.bin"), bytes);
        QByteArray read;
        QString error;
        ASSERT_TRUE(SourceText::readFile(app.path(QStringLiteral("big.bin")), &read, &error)) << error.toStdString();
        // Compared inside EXPECT_TRUE so that a failure prints the size and not millions of bytes.
        EXPECT_TRUE(read == bytes) << size;
    }
}

TEST(TextFile, MissingFileIsAnErrorNamingIt)
{
    const TextFile::ReadResult result = TextFile::readRawLines(QStringLiteral("/nonexistent/名单.txt"));
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(QStringLiteral("名单.txt")));
}

TEST(TextFile, DetectsUtf8WithAndWithoutBom)
{
    TempAppFolder app(false);
    const QString text = QStringLiteral("李明=1=东门\r\n王五=2=西关\r\n");
    // The mark must be consumed: left in place, it would become part of the first name and the
    // comparison below would fail.
    app.writeBytes(QStringLiteral("bom.txt"), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    app.writeBytes(QStringLiteral("plain.txt"), text.toUtf8());
    app.writeText(QStringLiteral("gbk.txt"), text);
    const QStringList expected = {QStringLiteral("李明=1=东门"), QStringLiteral("王五=2=西关")};
    for (const char *name : {"bom.txt", "plain.txt", "gbk.txt"}) {
        // Detect is passed explicitly; the other record reads in these tests rely on the default
        // encoding.
        const TextFile::ReadResult result =
            TextFile::readRecordLines(app.path(QString::fromLatin1(name)), TextFile::Encoding::Detect);
        ASSERT_TRUE(result.ok()) << name;
        EXPECT_EQ(result.lines, expected) << name;
    }
}

TEST(TextFile, RefusesReadOnlyFileAndMissingFolderAndKeepsContent)
{
    TempAppFolder app(false);
    app.writeText(QStringLiteral("locked.txt"), QStringLiteral("old\r\n"));
    // Removes write permission, so the write below has to fail with the message for a read-only
    // file and leave the old bytes as they were.
    QFile::setPermissions(app.path(QStringLiteral("locked.txt")), QFileDevice::ReadOwner | QFileDevice::ReadUser);
    QString error;
    EXPECT_FALSE(TextFile::writeText(app.path(QStringLiteral("locked.txt")), QStringLiteral("new"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("只读")));
    EXPECT_EQ(app.readBytes(QStringLiteral("locked.txt")), QByteArray("old\r\n"));
    // The folder is not created on the way; its absence is reported with a message of its own.
    EXPECT_FALSE(TextFile::writeText(app.path(QStringLiteral("no/such/x.txt")), QStringLiteral("new"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("不存在")));
}

} // namespace
