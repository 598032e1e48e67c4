#include "DrawDataFiles.h"
#include "EncodedLines.h"
#include "EncodedLinesReader.h"
#include "ImportLists.h"
#include "RandomSource.h"
#include "TempAppFolder.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <set>

namespace {

using Keep = EncodedLinesReader::Keep;
using Problem = EncodedLinesReader::Result::Problem;

EncodedLinesReader::Result readBytes(const QByteArray &bytes, Keep keep)
{
    return EncodedLinesReader::read(bytes, SourceText::resolve(bytes, SourceText::Choice::Auto), keep);
}

// The lines as the decoded-text reader sees them: the reference the byte reader must match.
QStringList referenceLines(const QByteArray &bytes, Keep keep)
{
    QStringList lines;
    const SourceText::Lines decoded = SourceText::decode(bytes, SourceText::Choice::Auto, QString());
    for (const QString &line : decoded.lines) {
        const QString trimmed = TextFile::trimSpaces(line);
        if (!trimmed.isEmpty())
            lines.append(keep == Keep::Trimmed ? trimmed : line);
    }
    return lines;
}

struct ReadCase
{
    const char *name;
    QByteArray bytes;
};

TEST(EncodedLinesReader, ReadsEveryLineLikeTheTextReader)
{
    const QByteArray gbk = TextFile::encode(QStringLiteral("李明=110101199001011234=东门社区\r\n"
                                                           "  王五=2=西关 \r\n"
                                                           "\r\n"
                                                           "   \r\n"
                                                           "𠀾晓=3=北苑\n"
                                                           "赵六=4=南湖\r"
                                                           "孙七=5=中心"));
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const QByteArray utf8Text = toUtf8(QStringLiteral("李明=1=东门\r\n  王五=2=西关  \r\n\r\n𠀾晓=3=北苑"));
    const ReadCase cases[] = {
        {"GB18030, every line end, blanks, a four-byte character", gbk},
        {"GB18030 ends with a line end", gbk + "\r\n"},
        {"UTF-8 without BOM", utf8Text},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + utf8Text},
        {"ASCII only", QByteArray("A101\r\n  A102  \r\n\r\nA103")},
        {"empty", QByteArray()},
        {"only line ends", QByteArray("\r\n\r\n\n\r")},
    };
    for (const ReadCase &c : cases) {
        for (const Keep keep : {Keep::Trimmed, Keep::AsRead}) {
            const EncodedLinesReader::Result read = readBytes(c.bytes, keep);
            ASSERT_TRUE(read.ok()) << c.name;
            EXPECT_EQ(read.lines.toStringList(), referenceLines(c.bytes, keep)) << c.name;
        }
    }
}

TEST(EncodedLinesReader, ReportsTheLineThatDoesNotDecodeInALargeFile)
{
    // The bad line sits deep in a long file, after blank lines that still count.
    QByteArray bytes;
    const QByteArray good = TextFile::encode(QStringLiteral("张三丰=110101199001011234=东门社区\r\n"));
    for (int i = 0; i < 200000; ++i)
        bytes += i % 1000 == 999 ? QByteArray("\r\n") : good;
    bytes += QByteArray("\x81\x20=1=x\r\n");
    bytes += good;
    const EncodedLinesReader::Result read =
        EncodedLinesReader::read(bytes, SourceText::resolve(bytes, SourceText::Choice::Gb18030), Keep::Trimmed);
    EXPECT_EQ(read.problem, Problem::Undecodable);
    EXPECT_EQ(read.line, 200001);
    EXPECT_TRUE(read.lines.isEmpty());
}

TEST(EncodedLinesReader, RefusedLineStopsTheReadWithItsNumber)
{
    const QByteArray bytes = TextFile::encode(QStringLiteral("李明=1=东门\r\n\r\n王五=2\r\n赵六=3=南湖\r\n"));
    const EncodedLinesReader::Result read =
        EncodedLinesReader::read(bytes, SourceText::resolve(bytes, SourceText::Choice::Auto), Keep::AsRead,
                                 [](QByteArrayView line, qsizetype) { return line.count('=') >= 2; });
    EXPECT_EQ(read.problem, Problem::Refused);
    EXPECT_EQ(read.line, 3);
}

TEST(EncodedLines, ListBytesAreWhatTheTextWriterWrites)
{
    const QStringList lines{QStringLiteral("李明=1=东门"), QStringLiteral(" 𠀾晓=2=北苑 "), QStringLiteral("A101")};
    const EncodedLines encoded = EncodedLines::fromLines(lines);
    EXPECT_EQ(encoded.listBytes({false, true}), TextFile::encode(TextFile::listText(lines)));
    QStringList trimmed;
    for (const QString &line : lines)
        trimmed.append(TextFile::trimSpaces(line));
    EXPECT_EQ(encoded.listBytes({true, true}), TextFile::encode(TextFile::listText(trimmed)));
    EXPECT_EQ(EncodedLines().listBytes({false, true}), QByteArray("\r\n"));
}

TEST(EncodedLines, RemovingPositionsKeepsTheRestInOrderAndCopiesShareNothingTheyChange)
{
    const EncodedLines all = EncodedLines::fromLines(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    EXPECT_EQ(all.without({4, 0, 2}).toStringList(), (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_EQ(all.without({}).toStringList(), all.toStringList());
    EXPECT_TRUE(all.without({0, 1, 2, 3, 4}).isEmpty());
    EncodedLines copy = all;
    copy.swap(0, 4);
    copy.append(QStringView(u"f"));
    EXPECT_EQ(all.toStringList().join(QString()), QStringLiteral("abcde"));
    EXPECT_EQ(copy.toStringList().join(QString()), QStringLiteral("ebcdaf"));
}

TEST(EncodedLines, ShuffleIsAPermutationOfTheLines)
{
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines.append(QStringLiteral("人%1=%2=社区").arg(i).arg(i));
    EncodedLines encoded = EncodedLines::fromLines(lines);
    SystemRandomSource random;
    ImportLists::shuffle(encoded, random);
    QStringList shuffled = encoded.toStringList();
    EXPECT_NE(shuffled, lines);
    shuffled.sort();
    lines.sort();
    EXPECT_EQ(shuffled, lines);
}

TEST(SystemRandomSource, IndicesStayInRangeAndCoverIt)
{
    SystemRandomSource random;
    const quint64 bounds[] = {1, 2, 3, 7, 1000, (quint64(1) << 63) + 1};
    for (const quint64 n : bounds) {
        std::set<quint64> seen;
        for (int i = 0; i < 20000; ++i) { // 1000 values all seen: misses one with odds of 2e-6
            const quint64 value = random.index(n);
            ASSERT_LT(value, n);
            seen.insert(value);
        }
        if (n <= 1000) {
            EXPECT_EQ(seen.size(), size_t(n)) << n;
        }
    }
}

TEST(TextLayout, WidthOfBytesEqualsWidthOfText)
{
    const QString texts[] = {QString(),
                             QStringLiteral("A101"),
                             QStringLiteral("李明"),
                             QStringLiteral("𠀾晓明"),
                             QStringLiteral("12栋2单元1502"),
                             QStringLiteral("东门社区 Ⅱ期")};
    for (const QString &text : texts) {
        int characters = 0;
        EXPECT_EQ(TextLayout::gbkWidth(TextFile::encode(text), &characters), TextLayout::gbkWidth(text))
            << text.toStdString();
        EXPECT_EQ(characters, text.toUcs4().size()) << text.toStdString();
    }
}

TEST(DrawDataFiles, ReadListHoldsTheFileBytesAsTheyAre)
{
    TempAppFolder app;
    const QByteArray bytes = TextFile::encode(QStringLiteral("李明=1=东门\r\n王五=2=西关\r\n\r\n"));
    app.writeBytes(QStringLiteral("list.txt"), bytes);
    const DrawDataFiles::ListRead read = DrawDataFiles::readList(app.path(QStringLiteral("list.txt")));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.lines.buffer(), bytes); // no copy, no re-encoding
    EXPECT_EQ(read.lines.listBytes({true, true}), bytes);
}

} // namespace
