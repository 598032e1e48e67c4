#include "DrawDataFiles.h"
#include "EncodedLines.h"
#include "EncodedLinesReader.h"
#include "ImportLists.h"
#include "ListFingerprint.h"
#include "PoolLines.h"
#include "RandomSource.h"
#include "Sha256.h"
#include "TempAppFolder.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <numeric>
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
        {"LF only, line ends at every place within a word of eight bytes",
         TextFile::encode(QStringLiteral("李明=1=东门\nA\nAB\nABCDEFG\nABCDEFGH\nABCDEFGHI\n\n  12栋2单元1502  \n"))},
        {"lone CR only", TextFile::encode(QStringLiteral("李明=1=东门\rABCDEFGHIJKLMNOP\r\r王五=2=西关"))},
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
                                 [](QByteArrayView line) { return line.count('=') >= 2; });
    EXPECT_EQ(read.problem, Problem::Refused);
    EXPECT_EQ(read.line, 3);
    EXPECT_EQ(read.refusedLine, TextFile::encode(QStringLiteral("王五=2")));
}

// A file large enough to be read in pieces side by side, with every kind of line end
// falling at the places a piece may be cut.
QByteArray largeMixedLineEnds(qsizetype lines)
{
    const QByteArray ends[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n", "\r\r"};
    QByteArray bytes;
    bytes.reserve(lines * 48);
    for (qsizetype i = 0; i < lines; ++i) {
        bytes += TextFile::encode(
            QStringLiteral("张三丰%1=11010119900101%2=东门社区").arg(i % 97).arg(i, 4, 10, QLatin1Char('0')));
        if (i % 13 == 0)
            bytes += "   ";
        bytes += ends[i % 6];
    }
    return bytes;
}

TEST(EncodedLinesReader, ReadInPiecesGivesTheLinesAndNumbersOfAReadFromStartToEnd)
{
    const QByteArray bytes = largeMixedLineEnds(300000); // above the size read in pieces
    for (const Keep keep : {Keep::Trimmed, Keep::AsRead}) {
        const EncodedLinesReader::Result read = EncodedLinesReader::read(bytes, SourceText::Choice::Auto, keep);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.verdict.encoding, SourceText::Encoding::Gb18030);
        EXPECT_EQ(read.lines.toStringList(), referenceLines(bytes, keep));
    }
    // The line numbers of problems in the later pieces, and the first of two problems wins.
    const SourceText::Lines numbered = SourceText::decode(bytes, SourceText::Choice::Auto, QString());
    struct Broken
    {
        const char *name;
        std::vector<qsizetype> badLines; // indexes into numbered.lines
        qsizetype expected;              // index of the line reported
    };
    // The nearest line at or before index that is not blank.
    const auto record = [&](qsizetype index) {
        while (numbered.lines.at(index).trimmed().isEmpty())
            --index;
        return index;
    };
    const qsizetype last = record(numbered.lines.size() - 1);
    const Broken cases[] = {
        {"one bad line near the end", {record(last - 1)}, record(last - 1)},
        {"bad lines in the first and the last piece", {record(last - 2), 5}, 5},
        {"bad lines in the middle and at the end",
         {last, record(numbered.lines.size() / 2)},
         record(numbered.lines.size() / 2)},
    };
    for (const Broken &c : cases) {
        QByteArray broken = bytes;
        for (const qsizetype index : c.badLines) {
            // The first byte of that line becomes a lead byte followed by a space: never GB18030.
            const QByteArray line = TextFile::encode(numbered.lines.at(index));
            const qsizetype at = broken.indexOf(line); // every line is different
            ASSERT_GE(at, 0) << c.name;
            broken[at] = '\x81';
            broken[at + 1] = ' ';
        }
        const EncodedLinesReader::Result read =
            EncodedLinesReader::read(broken, SourceText::Choice::Gb18030, Keep::Trimmed);
        EXPECT_EQ(read.problem, Problem::Undecodable) << c.name;
        EXPECT_EQ(read.line, numbered.numbers.at(c.expected)) << c.name;
        const EncodedLinesReader::Result refused =
            EncodedLinesReader::read(broken, SourceText::Choice::Gb18030, Keep::AsRead,
                                     [](QByteArrayView line) { return !line.startsWith('\x81'); });
        EXPECT_EQ(refused.problem, Problem::Undecodable) << c.name;
        EXPECT_EQ(refused.line, numbered.numbers.at(c.expected)) << c.name;
    }
}

TEST(EncodedLinesReader, AClearUtf8LineFarIntoAGb18030FileMakesItUtf8AsTheDetectorSays)
{
    // GB18030 lines, one of them undecodable, then a UTF-8 line far on: the file is read as
    // UTF-8 (mixed encodings) and refused at its first GB18030 line, as the detector decides.
    QByteArray bytes = largeMixedLineEnds(200000);
    bytes += "\x81 =1=x\r\n";
    bytes += largeMixedLineEnds(100000);
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    bytes += toUtf8(QStringLiteral("李明=1=东门社区\r\n"));
    const SourceText::Verdict detected = EncodingDetector::detect(bytes);
    ASSERT_EQ(detected.encoding, SourceText::Encoding::Utf8);
    const EncodedLinesReader::Result read = EncodedLinesReader::read(bytes, SourceText::Choice::Auto, Keep::Trimmed);
    EXPECT_EQ(read.verdict.encoding, SourceText::Encoding::Utf8);
    EXPECT_EQ(read.problem, Problem::Undecodable);
    EXPECT_EQ(read.line, 1);
    // Without the UTF-8 line the same file is GB18030, refused at its undecodable line.
    const QByteArray gb = bytes.first(bytes.lastIndexOf("\r\n", bytes.size() - 3) + 2);
    const EncodedLinesReader::Result gbRead = EncodedLinesReader::read(gb, SourceText::Choice::Auto, Keep::Trimmed);
    EXPECT_EQ(gbRead.verdict.encoding, SourceText::Encoding::Gb18030);
    EXPECT_EQ(gbRead.problem, Problem::Undecodable);
    // Its number: one more than the lines before it (CR LF is one line end).
    const QByteArray before = gb.first(gb.indexOf("\x81 =1=x"));
    EXPECT_EQ(gbRead.line, before.count('\n') + before.count('\r') - before.count("\r\n") + 1);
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

// A list's file bytes named as ranges of its buffer are the bytes a copy makes, whatever the
// list went through; in file order they are a few runs, shuffled they are not used at all.
TEST(EncodedLines, RangesOfTheBufferAreTheListBytes)
{
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines.append(i % 97 == 5 ? QStringLiteral("  人%1=有空格  ").arg(i) : QStringLiteral("人%1=社区").arg(i));
    lines.append(QStringLiteral("   "));
    const QByteArray fileBytes = TextFile::encode(TextFile::listText(lines));
    const EncodedLinesReader::Result read = EncodedLinesReader::read(fileBytes, SourceText::Choice::Auto, Keep::AsRead);
    ASSERT_TRUE(read.ok());
    std::vector<qsizetype> taken;
    for (qsizetype i = 0; i < read.lines.size(); i += 41)
        taken.push_back(i);
    // The last line of a buffer that does not end in a line end.
    const EncodedLines unterminated =
        EncodedLinesReader::read(fileBytes.chopped(4), SourceText::Choice::Auto, Keep::AsRead).lines;
    // A list file as the program writes it: every line is its bytes and its CR LF, found from
    // the positions alone, also once shuffled or with lines taken, until a line is added as text.
    QStringList cleanLines;
    for (int i = 0; i < 3000; ++i)
        cleanLines.append(QStringLiteral("人%1=社区").arg(i));
    const QByteArray cleanBytes = TextFile::encode(TextFile::listText(cleanLines));
    const EncodedLines clean = EncodedLinesReader::read(cleanBytes, SourceText::Choice::Auto, Keep::Trimmed).lines;
    ASSERT_EQ(clean.size(), cleanLines.size());
    EncodedLines cleanShuffled = clean;
    SystemRandomSource shuffling;
    ImportLists::shuffle(cleanShuffled, shuffling);
    EncodedLines cleanAndText = clean.without(taken);
    cleanAndText.append(QStringView(u"加上的=1=行"));
    const EncodedLines lineFeeds =
        EncodedLinesReader::read(QByteArray(cleanBytes).replace("\r\n", "\n"), SourceText::Choice::Auto, Keep::Trimmed)
            .lines;
    const struct
    {
        const char *name;
        EncodedLines list;
    } cases[] = {
        {"as read", read.lines},
        {"without some", read.lines.without(taken)},
        {"without the last", read.lines.without({read.lines.size() - 1})},
        {"unterminated", unterminated},
        {"built from text", EncodedLines::fromLines(lines)},
        {"empty", EncodedLines()},
        {"trimmed as read", EncodedLinesReader::read(fileBytes, SourceText::Choice::Auto, Keep::Trimmed).lines},
        {"clean", clean},
        {"clean without some", clean.without(taken)},
        {"clean without the last", clean.without({clean.size() - 1})},
        {"clean shuffled", cleanShuffled},
        {"clean with a line added as text", cleanAndText},
        {"clean with LF line ends", lineFeeds},
    };
    for (const auto &c : cases) {
        for (const bool trim : {false, true}) {
            for (const auto &[from, to] :
                 {std::pair<qsizetype, qsizetype>{0, c.list.size()}, {c.list.size() / 3, c.list.size() / 2}}) {
                QByteArray copied;
                c.list.appendListLines(&copied, from, to, trim);
                std::vector<QByteArrayView> ranges{QByteArrayView("kept")};
                ASSERT_TRUE(c.list.appendListRanges(&ranges, from, to, trim, 0)) << c.name;
                QByteArray named;
                for (const QByteArrayView range : ranges)
                    named += range.toByteArray();
                EXPECT_TRUE(named == "kept" + copied) << c.name << " trim " << trim << " from " << from;
            }
        }
    }
    // Lines skipped (a pool's taken ones) are left out of both, exactly as from a list without them;
    // positions before or after the lines asked for change nothing.
    for (const auto &c : cases) {
        const qsizetype n = c.list.size();
        std::vector<std::vector<qsizetype>> skips{{}};
        if (n > 0) {
            std::vector<qsizetype> some;
            for (qsizetype i = 0; i < n; i += 7)
                some.push_back(i);
            std::vector<qsizetype> every(static_cast<size_t>(n));
            std::iota(every.begin(), every.end(), qsizetype(0));
            skips.push_back(some);
            skips.push_back({0});
            skips.push_back({n - 1});
            skips.push_back({0, n - 1});
            skips.push_back(every);
            if (n > 1) {
                std::vector<qsizetype> adjacent;
                for (qsizetype i = n / 3; i < std::min(n, n / 3 + 50); ++i)
                    adjacent.push_back(i);
                skips.push_back(adjacent);
            }
        }
        for (const std::vector<qsizetype> &skipped : skips) {
            const EncodedLines rest = c.list.without(skipped);
            for (const bool trim : {false, true}) {
                EXPECT_EQ(c.list.listBytes({trim, true}, skipped), rest.listBytes({trim, true}))
                    << c.name << " skipping " << skipped.size() << " trim " << trim;
                // A middle part: only the skipped positions inside it count.
                const qsizetype from = n / 3;
                const qsizetype to = n / 2;
                QByteArray expected;
                const auto restFrom = std::lower_bound(skipped.begin(), skipped.end(), from) - skipped.begin();
                const auto restTo = std::lower_bound(skipped.begin(), skipped.end(), to) - skipped.begin();
                rest.appendListLines(&expected, from - restFrom, to - restTo, trim);
                QByteArray copied;
                c.list.appendListLines(&copied, from, to, trim, skipped);
                EXPECT_EQ(copied, expected) << c.name << " skipping " << skipped.size() << " trim " << trim;
                std::vector<QByteArrayView> ranges;
                ASSERT_TRUE(c.list.appendListRanges(&ranges, from, to, trim, 0, skipped)) << c.name;
                QByteArray named;
                for (const QByteArrayView range : ranges)
                    named += range.toByteArray();
                EXPECT_EQ(named, expected) << c.name << " skipping " << skipped.size() << " trim " << trim;
                // A save that finds the pool's checksum worked out trusts it for exactly these bytes.
                for (const bool extra : {false, true}) {
                    EXPECT_EQ(ListFileChecksum::of(c.list, skipped, {trim, extra}),
                              Sha256::hash(c.list.listBytes({trim, extra}, skipped)))
                        << c.name << " skipping " << skipped.size() << " trim " << trim << " extra " << extra;
                }
            }
        }
    }
    // In file order the lines are a few runs of the buffer.
    std::vector<QByteArrayView> runs;
    ASSERT_TRUE(
        read.lines.without(taken).appendListRanges(&runs, 0, read.lines.size() - qsizetype(taken.size()), false, 8));
    EXPECT_EQ(runs.size(), taken.size()); // the first line is taken
    runs.clear();
    ASSERT_TRUE(clean.without(taken).appendListRanges(&runs, 0, clean.size() - qsizetype(taken.size()), true, 8));
    EXPECT_EQ(runs.size(), taken.size());
    // Shuffled, they are not: the ranges are given up and what was there is left alone.
    EncodedLines shuffled = read.lines;
    SystemRandomSource random;
    ImportLists::shuffle(shuffled, random);
    std::vector<QByteArrayView> none{QByteArrayView("kept")};
    EXPECT_FALSE(shuffled.appendListRanges(&none, 0, shuffled.size(), false, 8));
    EXPECT_EQ(none.size(), 1u);
}

// A pool's checksum is worked out a piece of lines at a time on its own thread: lines taken at
// the pieces' edges, a shuffled pool (copied, not named, the next pieces copied ahead on other
// threads in buffers that go round) and a pool dropped while it is worked out (its thread
// stops) all come out right.
TEST(ListFileChecksum, ThePoolsFileBytesAcrossPiecesOnItsOwnThread)
{
    QStringList lines;
    for (int i = 0; i < 170000; ++i)
        lines.append(i % 1000 == 3 ? QStringLiteral(" 人%1=社区 ").arg(i) : QStringLiteral("人%1=社区").arg(i));
    const QByteArray fileBytes = TextFile::encode(TextFile::listText(lines));
    const auto read = std::make_shared<const EncodedLines>(
        EncodedLinesReader::read(fileBytes, SourceText::Choice::Auto, Keep::AsRead).lines);
    ASSERT_EQ(read->size(), lines.size());
    auto shuffled = std::make_shared<EncodedLines>(*read);
    SystemRandomSource random;
    ImportLists::shuffle(*shuffled, random);
    const std::vector<qsizetype> edges{0, 32767, 32768, 32769, 65535, 65536, 69999, 131072, 163839, 169999};
    for (const auto &list : {read, std::shared_ptr<const EncodedLines>(shuffled)}) {
        for (const std::vector<qsizetype> &taken : {std::vector<qsizetype>{}, edges}) {
            PoolLines pool(list, taken);
            EXPECT_FALSE(pool.hasChecksum(PoolLines::kListFile));
            EXPECT_FALSE(pool.checksum(PoolLines::kListFile));
            pool.startChecksum(PoolLines::kListFile);
            const PoolLines copy = pool; // as a batch record holds it
            const EncodedLines::ListOptions other{false, true};
            EXPECT_FALSE(copy.hasChecksum(other)) << "started for the list file's form only";
            ASSERT_TRUE(copy.hasChecksum(PoolLines::kListFile));
            EXPECT_EQ(*copy.checksum(PoolLines::kListFile), Sha256::hash(pool.listBytes(PoolLines::kListFile)))
                << "taken " << taken.size() << (list == read ? " as read" : " shuffled");
        }
    }
    // Dropped at once: the destructor stops and joins its thread.
    for (int i = 0; i < 20; ++i) {
        PoolLines dropped(read, edges);
        dropped.startChecksum(PoolLines::kListFile);
    }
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

// Lines of every length about the one a position holds itself, among short ones: each way a
// list is made, changed and written keeps every line whole.
TEST(EncodedLines, LongLinesStayWholeThroughEveryChange)
{
    const qsizetype lengths[] = {1, 253, 254, 255, 256, 257, 1000, 70000};
    QStringList lines;
    for (int i = 0; lines.size() < 120000; ++i) {
        const qsizetype bytes = (i % 50 == 0) ? lengths[(i / 50) % std::size(lengths)] : 44;
        // GB18030 two-byte characters after an ASCII number: the line is exactly that long.
        QString line = QString::number(i % 10);
        line += QString((bytes - 1) / 2, QChar(u'号'));
        if ((bytes - 1) % 2)
            line += u'x';
        lines.append(line);
    }
    const QByteArray fileBytes = TextFile::encode(TextFile::listText(lines));
    ASSERT_GT(fileBytes.size(), 4 * 1024 * 1024); // read in pieces

    const EncodedLinesReader::Result read =
        EncodedLinesReader::read(fileBytes, SourceText::Choice::Auto, Keep::Trimmed);
    ASSERT_TRUE(read.ok());
    const EncodedLines built = EncodedLines::fromLines(lines);
    for (const EncodedLines *list : {&read.lines, &built}) {
        EXPECT_EQ(list->toStringList(), lines);
        EXPECT_EQ(list->listBytes({}), fileBytes);

        EncodedLines shuffled = *list;
        SystemRandomSource random;
        ImportLists::shuffle(shuffled, random);
        QStringList sorted = shuffled.toStringList();
        sorted.sort();
        QStringList expected = lines;
        expected.sort();
        EXPECT_EQ(sorted, expected);

        // Every fiftieth line (the long ones among them) taken out, then the list joined to another.
        std::vector<qsizetype> taken;
        QStringList left;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i % 50 == 0)
                taken.push_back(i);
            else
                left.append(lines.at(i));
        }
        EXPECT_EQ(list->without(taken).toStringList(), left);
        EncodedLines joined = EncodedLines::fromLines({QStringLiteral("甲")});
        joined.append(*list);
        EXPECT_EQ(joined.size(), lines.size() + 1);
        EXPECT_EQ(joined.toStringList().mid(1), lines);
        EXPECT_TRUE(joined.toStringList().mid(1) == list->toStringList());
    }
    EXPECT_TRUE(read.lines == built);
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
