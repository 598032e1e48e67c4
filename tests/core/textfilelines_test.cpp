/*
 * Holds the line-by-line reader to the results of the whole-file reader. The same files go through
 * TextFile::scanLines and TextFile::readRawLines, and lines, line numbers and error texts must
 * agree, so a change to one reader that the other does not follow shows up here. The helper scan()
 * gathers what the callback receives into lists that can be compared. A last test covers what only
 * the scanner has, a callback that ends the reading early.
 */
#include "TempAppFolder.h"
#include "TextFile.h"

#include <gtest/gtest.h>

namespace {

// Lines and numbers grow together, one pair for each callback. The error stays empty when the scan
// went through.
struct Scanned
{
    QStringList lines;
    QList<qsizetype> numbers;
    QString error;
};

Scanned scan(const QString &path, TextFile::Encoding encoding)
{
    Scanned result;
    // The callback gets each line as an rvalue and may move it away. Returning true asks for the
    // next line, so this helper reads to the end of the file.
    result.error = TextFile::scanLines(path, encoding, [&](QString &&line, qsizetype number) {
        result.lines.append(std::move(line));
        result.numbers.append(number);
        return true;
    });
    return result;
}

// Line by line, a file reads exactly as readRawLines reads it whole.
TEST(TextFileScanLines, GivesTheLinesOfTheWholeFileRead)
{
    // "\r\r\n\r" holds three ends, CR, CR LF and CR, and so three empty lines. The 3000 characters
    // of the last text make one line of 6000 bytes in GB18030 and 9000 in UTF-8, which tests a
    // line far longer than the others.
    const QString texts[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("a\r\nb\r\n"),
        QStringLiteral("a\rb\r\n\r\n  \r\nc"),
        QStringLiteral("a\nb\r\nc\n"),
        QStringLiteral("\r\r\n\r"),
        QStringLiteral("李明=123456789012345678=东门社区  \r\n  王五=1=西关\r\n"),
        QStringLiteral("𠀋华=1=东门\r\n€\u00E9\u0080=2=x\r\n") + QString(3000, QChar(u'李')) + QStringLiteral("\r\n"),
    };
    for (const QString &text : texts) {
        TempAppFolder app(false);
        app.writeBytes(QStringLiteral("gbk.txt"), TextFile::encode(text));
        app.writeBytes(QStringLiteral("utf8.txt"), text.toUtf8());
        app.writeBytes(QStringLiteral("bom.txt"), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
        // The GB18030 file is read both with its encoding named and with detection, while the
        // UTF-8 files are read only with detection.
        const struct
        {
            const char *file;
            TextFile::Encoding encoding;
        } reads[] = {{"gbk.txt", TextFile::Encoding::Gb18030},
                     {"gbk.txt", TextFile::Encoding::Detect},
                     {"utf8.txt", TextFile::Encoding::Detect},
                     {"bom.txt", TextFile::Encoding::Detect}};
        for (const auto &read : reads) {
            const QString path = app.path(QString::fromUtf8(read.file));
            const TextFile::ReadResult whole = TextFile::readRawLines(path, read.encoding);
            const Scanned lines = scan(path, read.encoding);
            // Stops the test if the whole-file read fails, since it is the yardstick for the
            // checks that follow.
            ASSERT_TRUE(whole.ok()) << read.file;
            EXPECT_TRUE(lines.error.isEmpty()) << read.file << ": " << lines.error.toStdString();
            EXPECT_EQ(lines.lines, whole.lines) << read.file << " " << text.left(20).toStdString();
            EXPECT_EQ(lines.numbers, whole.lineNumbers) << read.file;
        }
    }
}

TEST(TextFileScanLines, ReportsTheSameErrorsAsTheWholeFileRead)
{
    const QByteArray cases[] = {
        QByteArray("a=1=b\r\nc=2=d\r\n\xFF\xFE=3=e\r\n"), QByteArray("\x81\r\nok\r\n"),
        QByteArray("ok\r\nok\rok\n\x81\x30\r\n"),
        QByteArray("\xEF\xBB\xBF"
                   "ok\r\n\xC0\r\n"), // BOM, then bytes that are not UTF-8
    };
    for (const QByteArray &bytes : cases) {
        TempAppFolder app(false);
        app.writeBytes(QStringLiteral("bad.txt"), bytes);
        const QString path = app.path(QStringLiteral("bad.txt"));
        for (TextFile::Encoding encoding : {TextFile::Encoding::Gb18030, TextFile::Encoding::Detect}) {
            const TextFile::ReadResult whole = TextFile::readRawLines(path, encoding);
            const Scanned lines = scan(path, encoding);
            EXPECT_EQ(lines.error, whole.error) << bytes.toHex().toStdString();
            // Without this check, two readers that both missed the bad bytes would agree on an
            // empty error and pass.
            EXPECT_FALSE(lines.error.isEmpty()) << bytes.toHex().toStdString();
        }
    }
    const Scanned missing = scan(QStringLiteral("/nonexistent/folder/x.txt"), TextFile::Encoding::Detect);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("无法读取")));
}

TEST(TextFileScanLines, StopsWhenTheTakerSaysSo)
{
    TempAppFolder app(false);
    app.writeText(QStringLiteral("x.txt"), QStringLiteral("a\r\nb\r\nc\r\n"));
    QStringList seen;
    const QString error = TextFile::scanLines(app.path(QStringLiteral("x.txt")), TextFile::Encoding::Gb18030,
                                              [&](QString &&line, qsizetype number) {
                                                  seen.append(line);
                                                  return number < 2;
                                              });
    // Stopping on request is not a failure and gives no error text.
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace
