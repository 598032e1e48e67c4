#include "DelimitedTextReader.h"
#include "FileProblem.h"
#include "ListFingerprint.h"
#include "SourceText.h"
#include "TempAppFolder.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened is named with the system's reason in the operator's language, by
// every reader the screens use, not with a library's English text.
TEST(FileProblem, AFileThatCannotBeOpenedIsExplainedInChinese)
{
    TempAppFolder app;
    app.writeBytes(QStringLiteral("名单.txt"), "张三=1=东门\r\n");
    ASSERT_TRUE(QDir().mkpath(app.path(QStringLiteral("文件夹.txt"))));
    const struct
    {
        const char *what;
        QString path;
        QString reason;
    } cases[] = {
        {"missing file", app.path(QStringLiteral("没有.txt")), QStringLiteral("文件或文件夹不存在")},
        {"missing folder", app.path(QStringLiteral("没有/名单.txt")), QStringLiteral("文件或文件夹不存在")},
        {"through a file", app.path(QStringLiteral("名单.txt/名单.txt")), QStringLiteral("路径中有一项不是文件夹")},
        {"a folder", app.path(QStringLiteral("文件夹.txt")), QStringLiteral("这是一个文件夹")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileProblem::openReason(c.path), c.reason);
        QByteArray bytes;
        QString error;
        EXPECT_FALSE(SourceText::readFile(c.path, &bytes, &error));
        EXPECT_EQ(error, QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(c.path), c.reason));
        error.clear();
        EXPECT_TRUE(ListFingerprint::ofFile(c.path, &error).isEmpty());
        EXPECT_TRUE(error.endsWith(c.reason)) << error.toStdString();
        EXPECT_TRUE(DelimitedTextReader::read(c.path).error.endsWith(c.reason));
    }
    // A file that opens again by the time it is asked about is not blamed on anything it no longer has.
    EXPECT_EQ(FileProblem::openReason(app.path(QStringLiteral("名单.txt"))), QStringLiteral("文件暂时无法打开"));
}

} // namespace
