#include "DrawDataFiles.h"
#include "ListFingerprint.h"
#include "MappedFile.h"
#include "TempAppFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// A mapped list must stay exactly what was read whatever another program does
// to its file afterwards, and never fault: the screen shows and saves it.
namespace {

// Some pages' worth, so a truncation takes whole pages away from under the mapping.
QByteArray listBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += "name" + QByteArray::number(i) + "=11010119900101" + QByteArray::number(1000 + i) + "=east\r\n";
    return bytes + "\r\n";
}

// Another program, as an editor or a script would be: its open waits for the lease to be answered.
void runOutside(const QString &script, const QString &path)
{
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), path});
    ASSERT_TRUE(shell.waitForFinished(120000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
}

QByteArray everyByte(const QByteArray &bytes)
{
    return QByteArray(bytes.constData(), bytes.size()); // reads each page of the mapping
}

TEST(MappedFile, KeepsTheBytesAsReadWhenAnotherProgramWritesOrTruncatesTheFile)
{
    struct Case
    {
        const char *what;
        QString script;
        bool copied; // the mapping had to leave the file
    };
    const Case cases[] = {
        {"truncated to nothing", QStringLiteral(": > \"$1\""), true},
        // truncate opens without waiting: refused until the copy is in place, then let through.
        {"truncated by a program that does not wait",
         QStringLiteral("until truncate -s 0 \"$1\" 2>/dev/null; do sleep 0.01; done"), true},
        {"rewritten in place, same length", QStringLiteral("dd if=/dev/zero of=\"$1\" bs=4096 count=1 conv=notrunc"),
         true},
        {"rewritten shorter", QStringLiteral("printf 'other=1=2\\r\\n' > \"$1\""), true},
        {"appended to", QStringLiteral("printf 'extra=1=2\\r\\n' >> \"$1\""), true},
        // As this program saves: a new file renamed over the old one, which is not written.
        {"replaced by a rename", QStringLiteral("printf 'new=1=2\\r\\n' > \"$1.new\" && mv \"$1.new\" \"$1\""), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempAppFolder app(false);
        const QByteArray original = listBytes();
        app.writeBytes(QStringLiteral("list.txt"), original);
        const QString path = app.path(QStringLiteral("list.txt"));

        // Mapped on a worker that has ended before the file is written, as the draw screen reads.
        const std::shared_ptr<const MappedFile> mapped =
            std::async(std::launch::async, [&] { return MappedFile::map(path); }).get();
        ASSERT_TRUE(mapped) << "this system gives read leases on its own files";
        const QByteArray bytes = mapped->bytes();
        EXPECT_EQ(bytes, original);
        EXPECT_TRUE(mapped->followsFileCache());

        runOutside(c.script, path);
        EXPECT_NE(app.readBytes(QStringLiteral("list.txt")), original) << "the other program did write";
        EXPECT_EQ(everyByte(bytes), original);
        EXPECT_EQ(bytes.constData(), mapped->bytes().constData()) << "the bytes stay where they were";
        EXPECT_EQ(mapped->followsFileCache(), !c.copied);
    }
}

TEST(MappedFile, IsNotMappedWhereItCannotBeHeldUnchanged)
{
    TempAppFolder app(false);
    app.writeBytes(QStringLiteral("list.txt"), listBytes());
    app.writeBytes(QStringLiteral("empty.txt"), QByteArray());
    EXPECT_FALSE(MappedFile::map(app.path(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(MappedFile::map(app.path(QStringLiteral("empty.txt"))));
    EXPECT_FALSE(MappedFile::map(app.path(QString())));
    {
        // Someone has it open for writing: it could change at any time.
        QFile writer(app.path(QStringLiteral("list.txt")));
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
        EXPECT_FALSE(MappedFile::map(app.path(QStringLiteral("list.txt"))));
    }
    EXPECT_TRUE(MappedFile::map(app.path(QStringLiteral("list.txt"))));
    EXPECT_TRUE(MappedFile::map(app.path(QStringLiteral("list.txt")), app.path(QString())));

    // A file on another disk than the folder named (a memory stick, here the memory disk) is read.
    QTemporaryDir otherDisk(QStringLiteral("/dev/shm/mappedfile_test-XXXXXX"));
    if (otherDisk.isValid()) {
        const QString elsewhere = otherDisk.filePath(QStringLiteral("list.txt"));
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(listBytes());
        file.close();
        EXPECT_FALSE(MappedFile::map(elsewhere, app.path(QString())));
        EXPECT_TRUE(MappedFile::map(elsewhere));
    }
}

// Once the last holder lets go, the file is free for writing at once (a writer that does not
// wait is refused only while the lease stands), whether the mapping was small or large.
TEST(MappedFile, LetsGoOfItsLeaseWithItsLastHolder)
{
    for (const int copies : {1, 100}) {
        TempAppFolder app(false);
        app.writeBytes(QStringLiteral("list.txt"), listBytes().repeated(copies));
        const QByteArray path = QFile::encodeName(app.path(QStringLiteral("list.txt")));
        std::shared_ptr<const MappedFile> mapped = MappedFile::map(QString::fromUtf8(path));
        ASSERT_TRUE(mapped);
        const int refused = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(refused, -1) << "leased while mapped";
        if (refused >= 0)
            ::close(refused);
        mapped.reset();
        const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(writer, 0) << std::strerror(errno);
        if (writer >= 0)
            ::close(writer);
    }
}

// The tests fork a draw to kill it. A fork while another thread maps or lets go of a list must
// leave the child free to read its lists: before, the child could inherit the leases' lock
// taken by a thread it does not have, and hang at its first list.
TEST(MappedFile, AForkedChildReadsItsListsWhateverTheOtherThreadsDid)
{
    TempAppFolder app(false);
    app.writeBytes(QStringLiteral("list.txt"), listBytes());
    const QString path = app.path(QStringLiteral("list.txt"));
    ASSERT_TRUE(MappedFile::map(path)); // the leases are set up before the first fork
    std::atomic<bool> stop = false;
    std::thread churn([&] {
        while (!stop)
            (void)MappedFile::map(path); // mapped and let go of at once, over and over
    });
    int hung = 0;
    for (int i = 0; i < 200; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Nothing answers a lease break here: the child reads rather than maps.
            const bool read = !MappedFile::map(path) && DrawDataFiles::readList(path).lines.size() == 3000;
            ::_exit(read ? 0 : 1);
        }
        int status = 0;
        pid_t done = 0;
        for (int wait = 0; wait < 1000 && done == 0; ++wait) {
            done = ::waitpid(child, &status, WNOHANG);
            if (done == 0)
                ::usleep(10000);
        }
        if (done == 0) {
            ++hung;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << i;
    }
    stop = true;
    churn.join();
    EXPECT_EQ(hung, 0);
}

// The lines, their fingerprint hashed beside them and a second mapping of the
// same file each keep the bytes for as long as they need them.
TEST(MappedFile, AListReadOverItsFileOutlivesEverythingElseThatHeldIt)
{
    TempAppFolder app(false);
    const QByteArray original = listBytes();
    app.writeBytes(QStringLiteral("list.txt"), original);
    const QString path = app.path(QStringLiteral("list.txt"));
    QString error;
    const QString expectedFingerprint = ListFingerprint::ofFile(path, &error);

    std::shared_future<QString> fingerprint;
    EncodedLines kept;
    {
        DrawDataFiles::ListRead read = DrawDataFiles::readListAndFingerprint(path);
        ASSERT_TRUE(read.ok());
        ASSERT_TRUE(read.heldAsFileBytes);
        ASSERT_TRUE(read.lines.bufferOwner()) << "read over the mapped file";
        fingerprint = read.fingerprint;
        kept = read.lines.without({0, 1, 2});
    }
    runOutside(QStringLiteral(": > \"$1\""), path);
    EXPECT_EQ(fingerprint.get(), expectedFingerprint);
    ASSERT_EQ(kept.size(), 2997);
    EXPECT_EQ(kept.at(0), QStringLiteral("name3=110101199001011003=east"));
    EXPECT_EQ(kept.at(2996), QStringLiteral("name2999=110101199001013999=east"));
    kept.clear();
    EXPECT_FALSE(kept.bufferOwner());
}

} // namespace
