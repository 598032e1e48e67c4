#include "SheetReaderProcess.h"
#include "SpreadsheetReader.h"

#include <QFileInfo>

#include <string_view>

#include <gtest/gtest.h>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(LOTTERY_FIXTURES_DIR "/") + QString::fromUtf8(name);
}

} // namespace

// Crafted and damaged workbooks, each read in the child: refused with a reason naming the file.
TEST(SheetReaderProcess, HostileWorkbooksAreRefusedWithAReason)
{
    const struct
    {
        const char *file;
        const char *reason;
    } cases[] = {
        {"hostile/truncated-zip.xlsx", "zip"},
        {"hostile/huge-shared-string-count.xlsx", "共享字符串"},
        {"hostile/malformed.xls", "不是可读的 .xls"},
        {"hostile/not-a-workbook.xls", "不是可读的 .xls"},
        {"hostile/row-number-overflow.xlsx", "行号"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const SheetTable table = SpreadsheetReader::read(fixture(c.file));
        EXPECT_FALSE(table.ok());
        EXPECT_TRUE(table.rows.isEmpty());
        EXPECT_TRUE(table.error.contains(QString::fromUtf8(c.reason))) << table.error.toStdString();
        EXPECT_TRUE(table.error.contains(QFileInfo(QString::fromUtf8(c.file)).fileName())) << table.error.toStdString();
    }
}

// A reader that crashes, hangs, spins, runs out of memory or stops mid-result ends with a message
// naming the file and what happened, and this process reads the next workbook as before.
TEST(SheetReaderProcess, AFaultInTheChildEndsThereWithAClearMessage)
{
    const QString fake = QStringLiteral(SHEETREADER_FAKE);
    SheetReaderProcess::Limits quick;
    quick.timeoutMs = 2'000;
    quick.cpuSeconds = 1;
    quick.memoryBytes = qint64(512) << 20;
    const struct
    {
        const char *file;
        const char *message;
        int timeoutMs;
    } cases[] = {
        {"crash.xls", "出错退出", 60'000},
        {"hang.xlsx", "仍未读完", 2'000},
        {"spin.xls", "用时超过上限", 60'000},
        {"eat.xlsx", "内存超过上限", 60'000},
        {"garbage.xls", "未给出完整结果", 60'000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
#if defined(__SANITIZE_ADDRESS__)
        // The instrumented build sets no address-space limit (the sanitizer reserves terabytes).
        if (std::string_view(c.file) == "eat.xlsx")
            continue;
#endif
        SheetReaderProcess::Limits limits = quick;
        limits.timeoutMs = c.timeoutMs;
        const SheetTable table = SheetReaderProcess::run(fake, QStringLiteral("/名单/") + QString::fromUtf8(c.file), -1, limits);
        EXPECT_FALSE(table.ok());
        EXPECT_TRUE(table.rows.isEmpty());
        EXPECT_TRUE(table.error.contains(QString::fromUtf8(c.message))) << table.error.toStdString();
        EXPECT_TRUE(table.error.contains(QString::fromUtf8(c.file))) << table.error.toStdString();
    }
    const SheetTable missing = SheetReaderProcess::run(QStringLiteral("/nonexistent/lottery-sheet-reader"),
                                                       fixture("applicants.xls"), -1, quick);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("找不到读表程序"))) << missing.error.toStdString();

    const SheetTable table = SpreadsheetReader::read(fixture("applicants.xls"));
    ASSERT_TRUE(table.ok()) << table.error.toStdString();
    EXPECT_EQ(table.rows.size(), 4);
}

// A path that looks like an option or holds shell characters is only ever a file name.
TEST(SheetReaderProcess, ThePathIsOneArgumentAndNothingElse)
{
    const SheetTable table = SpreadsheetReader::read(QStringLiteral("-h; touch /tmp/x $(id).xlsx"));
    EXPECT_FALSE(table.ok());
    EXPECT_TRUE(table.error.contains(QStringLiteral("-h; touch /tmp/x $(id).xlsx"))) << table.error.toStdString();
}
