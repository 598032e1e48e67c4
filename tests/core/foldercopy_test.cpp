/*
 * Runs FolderCopy::copy on a small source tree built on disk and judges it by what can be read
 * back from the target. SourceFixture lays out the source inside a temporary app folder, and
 * tree() turns a folder into a map so that two folders can be compared in one step. The cases
 * cover a full copy, a copy over an earlier one, targets or sources that fail, and a target inside
 * the source. The expected counts of 5 and 4 rest on the fixture's five files, so adding or
 * removing a file there means changing them too.
 */
#include "FolderCopy.h"
#include "TempAppFolder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Every file under folder, relative path -> bytes; folders as path -> "<dir>".
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> result;
    // Hidden is needed for the fixture's .hidden: without it both maps would lack that file, and a
    // copy that lost it would still compare equal.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        it.next();
        // Keys are relative to the folder walked, so trees under different roots can be equal.
        const QString relative = root.relativeFilePath(it.filePath());
        if (it.fileInfo().isDir()) {
            result.insert(relative, QByteArray("<dir>"));
        } else {
            QFile file(it.filePath());
            // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not
            // compile in a function that returns a map.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            result.insert(relative, file.readAll());
        }
    }
    return result;
}

struct SourceFixture
{
    SourceFixture()
    {
        app.writeText(QStringLiteral("src/摇号数据/一居室申购名单.txt"), QStringLiteral("张三=110101=东城\r\n\r\n"));
        app.writeBytes(QStringLiteral("src/中签数据/一居室中签名单.txt"), QByteArray("winners"));
        app.writeBytes(QStringLiteral("src/中签数据/旧/2023.txt"), QByteArray("old"));
        app.writeBytes(QStringLiteral("src/.hidden"), QByteArray("h"));
        // The odd 17 bytes past 3 MiB leave a short last piece for any even block size.
        QByteArray big(3 * 1024 * 1024 + 17, '\0');
        // The values repeat every 251 bytes (0, 31, 62 ... 248, then 28), which does not line up
        // with power-of-two blocks, so a block written twice or out of place changes the content.
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 31 % 251);
        app.writeBytes(QStringLiteral("src/大文件.bin"), big);
        // Holds no file, so it reaches the target only if folders are copied in their own right.
        QDir().mkpath(app.path(QStringLiteral("src/空文件夹")));
    }
    QString source() const { return app.path(QStringLiteral("src")); }
    TempAppFolder app{false};
};

TEST(FolderCopy, CopiesEveryFileAndFolderByteForByte)
{
    SourceFixture fixture;
    // None of these three levels exists yet; the copy has to create them all.
    const QString target = fixture.app.path(QStringLiteral("备份/深/层"));
    QList<std::pair<qint64, qint64>> steps;
    const FolderCopy::Result result = FolderCopy::copy(fixture.source(), target, [&](qint64 done, qint64 total) {
        steps.append({done, total});
    });
    EXPECT_TRUE(result.ok()) << result.firstFailure.toStdString();
    // Files only: the folders, the empty one included, are not counted.
    EXPECT_EQ(result.copied, 5);
    EXPECT_EQ(tree(target), tree(fixture.source()));
    // Had the fixture failed to make this folder, both trees would lack it and still be equal.
    EXPECT_TRUE(tree(target).contains(QStringLiteral("空文件夹")));

    // Progress runs from nothing to everything and never goes back.
    ASSERT_GE(steps.size(), 3); // the large file reports more than once
    const qint64 total = steps.first().second;
    EXPECT_EQ(steps.first().first, 0);
    EXPECT_EQ(steps.last().first, total);
    qint64 sourceBytes = 0;
    // Adds up the sizes independently of the copy; without Hidden the sum would be one byte short.
    QDirIterator it(fixture.source(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        sourceBytes += it.fileInfo().size();
    }
    EXPECT_EQ(total, sourceBytes);
    for (qsizetype i = 1; i < steps.size(); ++i)
        EXPECT_GE(steps[i].first, steps[i - 1].first);

    // The copy keeps the time each file was last changed.
    const QString name = QStringLiteral("中签数据/一居室中签名单.txt");
    // Compared in whole seconds, so a file system that stores coarser times than another does not
    // matter.
    EXPECT_EQ(QFileInfo(QDir(target).filePath(name)).lastModified().toSecsSinceEpoch(),
              QFileInfo(QDir(fixture.source()).filePath(name)).lastModified().toSecsSinceEpoch());
}

TEST(FolderCopy, OverwritesAndKeepsFilesOnlyAtTheTarget)
{
    SourceFixture fixture;
    const QString target = fixture.app.path(QStringLiteral("备份"));
    ASSERT_TRUE(FolderCopy::copy(fixture.source(), target).ok());
    fixture.app.writeBytes(QStringLiteral("src/中签数据/一居室中签名单.txt"), QByteArray("second batch"));
    // Has no counterpart in the source, so it survives only if the copy adds and overwrites but
    // does not mirror.
    fixture.app.writeBytes(QStringLiteral("备份/只在备份里.txt"), QByteArray("extra"));
    const FolderCopy::Result again = FolderCopy::copy(fixture.source(), target);
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(fixture.app.readBytes(QStringLiteral("备份/中签数据/一居室中签名单.txt")), QByteArray("second batch"));
    EXPECT_EQ(fixture.app.readBytes(QStringLiteral("备份/只在备份里.txt")), QByteArray("extra"));
}

TEST(FolderCopy, FailuresAreCountedAndTheFirstIsNamed)
{
    struct Case
    {
        const char *name;
        std::function<QString(SourceFixture &)> prepare; // returns the target
        QString named;                                   // part of the first failure
        // True where the copy cannot start at all; false where a single file is blocked and the
        // other four must still arrive.
        bool nothingCopied;
    };
    const Case cases[] = {
        {"empty target", [](SourceFixture &) { return QString(); }, QStringLiteral("目标路径为空"), true},
        {"target is a file",
         [](SourceFixture &f) {
             f.app.writeBytes(QStringLiteral("占位"), QByteArray("x"));
             return f.app.path(QStringLiteral("占位"));
         },
         QStringLiteral("占位"), true},
        {"target below a file",
         [](SourceFixture &f) {
             // The parent of the target is a file, so the target folder cannot be created.
             f.app.writeBytes(QStringLiteral("占位"), QByteArray("x"));
             return f.app.path(QStringLiteral("占位/备份"));
         },
         QStringLiteral("占位"), true},
        {"missing source",
         [](SourceFixture &f) {
             QDir(f.source()).removeRecursively();
             return f.app.path(QStringLiteral("备份"));
         },
         QStringLiteral("src"), true},
        {"read-only file at the target",
         [](SourceFixture &f) {
             f.app.writeBytes(QStringLiteral("备份/中签数据/一居室中签名单.txt"), QByteArray("locked"));
             // Leaves no write permission; the copy must report the file, not force its way over
             // it.
             QFile::setPermissions(f.app.path(QStringLiteral("备份/中签数据/一居室中签名单.txt")),
                                   QFileDevice::ReadOwner);
             return f.app.path(QStringLiteral("备份"));
         },
         QStringLiteral("一居室中签名单.txt"), false},
        {"a folder where a file should go",
         [](SourceFixture &f) {
             // Creates a folder under the big file's name, so that file cannot be written there.
             QDir().mkpath(f.app.path(QStringLiteral("备份/大文件.bin")));
             return f.app.path(QStringLiteral("备份"));
         },
         QStringLiteral("大文件.bin"), false},
    };
    for (const Case &c : cases) {
        // Built anew for each case, because prepare may delete the source or block the target.
        SourceFixture fixture;
        const QString target = c.prepare(fixture);
        const FolderCopy::Result result = FolderCopy::copy(fixture.source(), target);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_GE(result.failed, 1) << c.name;
        EXPECT_TRUE(result.firstFailure.contains(c.named)) << c.name << ": " << result.firstFailure.toStdString();
        if (c.nothingCopied) {
            EXPECT_EQ(result.copied, 0) << c.name;
        } else {
            // The other files are still copied.
            EXPECT_EQ(result.failed, 1) << c.name;
            EXPECT_EQ(result.copied, 4) << c.name;
            EXPECT_EQ(fixture.app.readBytes(QStringLiteral("备份/摇号数据/一居室申购名单.txt")),
                      fixture.app.readBytes(QStringLiteral("src/摇号数据/一居室申购名单.txt")))
                << c.name;
        }
    }
    // The empty target never means the current folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("摇号数据/一居室申购名单.txt")));
}

TEST(FolderCopy, TargetInsideTheSourceIsCopiedOnce)
{
    SourceFixture fixture;
    const QString target = fixture.app.path(QStringLiteral("src/中签数据/备份"));
    const FolderCopy::Result result = FolderCopy::copy(fixture.source(), target);
    EXPECT_TRUE(result.ok()) << result.firstFailure.toStdString();
    // Still five: files written to the target during the copy are not picked up as source files.
    EXPECT_EQ(result.copied, 5);
    // This nested path would appear if the walk went into its own output.
    EXPECT_FALSE(QFileInfo::exists(fixture.app.path(QStringLiteral("src/中签数据/备份/中签数据/备份"))));
}

} // namespace
