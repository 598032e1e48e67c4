// The write path under every store and save: a checksum made on a second
// thread while pieces are written must be the SHA-256 of exactly the bytes on
// disk, in order, whatever mix of pieces and small writes made them.
#include "CheckedFile.h"
#include "Sha256.h"
#include "TempAppFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A step of a write: a piece handed over whole, small bytes written in place, or (ranges > 0)
// that many ranges of a shared buffer, with gaps between some, and line ends from static data.
struct Step
{
    bool piece;
    qsizetype size;
    int ranges = 0;
};

QByteArray patterned(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7) % 251);
    return bytes;
}

const std::vector<std::vector<Step>> &writeOrders()
{
    static const std::vector<std::vector<Step>> orders = {
        {},                                                              // nothing
        {{false, 5}, {false, 2}},                                        // small writes only: no thread
        {{true, 1 << 20}},                                               // one piece
        {{true, 300000}, {false, 2}, {true, 70000}, {false, 2}},         // small bytes queued behind pieces
        {{false, 9}, {true, 1 << 16}, {true, 1}, {true, 0}, {false, 2}}, // tiny and empty pieces
        // More pieces than may wait at once, past several writeback steps.
        {{true, 3 << 20}, {true, 3 << 20}, {true, 3 << 20}, {true, 3 << 20}, {true, 3 << 20}, {false, 2}},
        // Ranges among pieces and writes: more than one system call takes, past a writeback step.
        {{false, 3}, {false, 0, 1}, {true, 70000}, {false, 0, 2500}, {false, 2}, {false, 0, 5000}, {true, 10}},
    };
    return orders;
}

// Runs the steps into file (or only into hash when file is null); returns the bytes added.
QByteArray runSteps(const std::vector<Step> &steps, CheckedFile *file, BackgroundSha256 *hash)
{
    QByteArray expected;
    QByteArray piece;
    int seed = 0;
    for (const Step &step : steps) {
        if (step.ranges > 0) {
            static const char lineEnd[] = "\r\n";
            const QByteArray owner = patterned(qsizetype(step.ranges) * 1500, ++seed);
            std::vector<QByteArrayView> ranges;
            for (int r = 0; r < step.ranges; ++r) {
                const QByteArrayView range = r % 7 == 3 ? QByteArrayView(lineEnd, 2)
                                                        : QByteArrayView(owner).sliced(qsizetype(r) * 1500, 1 + r % 1499);
                ranges.push_back(range);
                expected += range.toByteArray();
            }
            QString error;
            if (file)
                EXPECT_TRUE(file->writeRanges(owner, std::move(ranges), &error)) << error.toStdString();
            else
                hash->addRanges(owner, std::move(ranges));
            continue;
        }
        const QByteArray bytes = patterned(step.size, ++seed);
        expected += bytes;
        QString error;
        if (step.piece) {
            piece.resize(0);
            piece += bytes;
            if (file)
                EXPECT_TRUE(file->writePiece(&piece, &error)) << error.toStdString();
            else
                hash->addPiece(&piece);
            // The buffer comes back empty, ready for the next piece.
            EXPECT_TRUE(piece.isEmpty());
        } else if (file) {
            EXPECT_TRUE(file->write(bytes, &error)) << error.toStdString();
        } else {
            hash->addData(bytes);
        }
    }
    return expected;
}

} // namespace

TEST(BackgroundSha256, DigestIsTheSha256OfEverythingAddedInOrder)
{
    BackgroundSha256 hash;
    for (std::size_t i = 0; i < writeOrders().size(); ++i) {
        hash.reset();
        const QByteArray expected = runSteps(writeOrders()[i], nullptr, &hash);
        EXPECT_EQ(hash.result().toHex(), Sha256::hash(expected).toHex()) << "order " << i;
        // Asking twice changes nothing, and more bytes go on from there.
        EXPECT_EQ(hash.result().toHex(), Sha256::hash(expected).toHex()) << "order " << i;
        hash.addData("tail");
        EXPECT_EQ(hash.result().toHex(), Sha256::hash(expected + "tail").toHex()) << "order " << i;
    }
}

TEST(CheckedFile, PiecesAndWritesReachTheDiskAsOneFileWithItsChecksum)
{
    TempAppFolder app;
    for (std::size_t i = 0; i < writeOrders().size(); ++i) {
        for (const CheckedFile::Mode mode : {CheckedFile::Mode::Replace, CheckedFile::Mode::CreateNew}) {
            const bool replace = mode == CheckedFile::Mode::Replace;
            const QString path = app.path(QStringLiteral("file-%1-%2.txt").arg(i).arg(replace));
            if (replace)
                app.writeBytes(QFileInfo(path).fileName(), "old content\r\n");
            CheckedFile file(path, mode);
            QString error;
            ASSERT_TRUE(file.open(&error)) << error.toStdString();
            const QByteArray expected = runSteps(writeOrders()[i], &file, nullptr);
            EXPECT_EQ(file.size(), expected.size());
            EXPECT_EQ(file.checksum().toHex(), Sha256::hash(expected).toHex()) << "order " << i;
            ASSERT_TRUE(replace ? file.commit(&error) : file.commitWithoutFolder(&error)) << error.toStdString();
            EXPECT_TRUE(app.readBytes(QFileInfo(path).fileName()) == expected) << "order " << i;
        }
    }
}

// A kept copy is made from the file just written (not yet committed) by the system: the same
// bytes, whatever their size against the pieces the copy is made in, and the source's checksum.
TEST(CheckedFile, CopyFromAnUncommittedFileHoldsItsBytesAndChecksum)
{
    TempAppFolder app;
    for (const qsizetype size : {qsizetype(0), qsizetype(1134), qsizetype((8 << 20) * 2 + 77)}) {
        const QString sourcePath = app.path(QStringLiteral("source-%1.txt").arg(size));
        const QString copyPath = app.path(QStringLiteral("copy-%1.txt").arg(size));
        CheckedFile source(sourcePath, CheckedFile::Mode::CreateNew);
        CheckedFile copy(copyPath, CheckedFile::Mode::CreateNew);
        QString error;
        ASSERT_TRUE(source.open(&error) && copy.open(&error)) << error.toStdString();
        const QByteArray bytes = patterned(size, int(size % 251));
        ASSERT_TRUE(source.write(bytes, &error)) << error.toStdString();
        copy.makeReadOnly();
        ASSERT_TRUE(copy.copyFrom(source, &error)) << error.toStdString();
        EXPECT_EQ(copy.size(), size);
        EXPECT_EQ(copy.checksum().toHex(), Sha256::hash(bytes).toHex()) << size;
        ASSERT_TRUE(source.commitWithoutFolder(&error) && copy.commitWithoutFolder(&error)) << error.toStdString();
        EXPECT_TRUE(app.readBytes(QFileInfo(copyPath).fileName()) == bytes) << size;
        EXPECT_FALSE(QFileInfo(copyPath).isWritable() && QFileInfo(copyPath).permissions().testFlag(QFile::WriteOwner))
            << "the copy stays read-only";
    }
}

TEST(CheckedFile, ReplacementCannotSkipTheSyncOfItsFolder)
{
    TempAppFolder app;
    app.writeBytes(QStringLiteral("list.txt"), "old\r\n");
    CheckedFile file(app.path(QStringLiteral("list.txt")));
    QString error;
    ASSERT_TRUE(file.open(&error));
    ASSERT_TRUE(file.write("new\r\n", &error));
    // The rename into place is durable only with its folder: a replacement commits whole or not at all.
    EXPECT_FALSE(file.commitWithoutFolder(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(app.readBytes(QStringLiteral("list.txt")), QByteArray("old\r\n"));
    // Nor is its temporary file left beside it.
    EXPECT_EQ(QDir(app.path(QString())).entryList({QStringLiteral(".list.txt.*")}, QDir::Files | QDir::Hidden),
              QStringList());
}
