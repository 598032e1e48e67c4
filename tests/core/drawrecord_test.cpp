#include "DrawRecord.h"
#include "ListFingerprint.h"
#include "SyncedFile.h"
#include "TempAppFolder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <functional>

// The draw record: a chain of synced JSON lines that shows any change.
namespace {

// Splitting bytes that end in a line end gives one empty piece after it, which is dropped, so four
// complete lines count as 4. A last line without its line end is kept as it is. The open is
// checked with EXPECT because ASSERT cannot be used in a function that returns a value.
QList<QByteArray> rawLines(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// With finalLineEnd false the last line stays open, as when a write stops halfway. A failed ASSERT
// here leaves this helper but not the test that called it.
void writeLines(const QString &path, const QList<QByteArray> &lines, bool finalLineEnd = true)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray all = lines.join('\n');
    if (finalLineEnd)
        all += '\n';
    file.write(all);
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

DrawRecord fourLineRecord(const TempAppFolder &app)
{
    QString error;
    DrawRecord record = DrawRecord::createNew(app.folder(), QStringLiteral("一居室"), &error);
    EXPECT_TRUE(record.isValid()) << error.toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(record.append(QStringLiteral("e%1").arg(i), {{QStringLiteral("value"), i}}, &error))
            << error.toStdString();
    return record;
}

TEST(DrawRecord, EachLineCarriesTheHashOfTheLineBeforeAndAppendsContinueTheChain)
{
    TempAppFolder app;
    DrawRecord record = fourLineRecord(app);
    EXPECT_TRUE(record.path().startsWith(app.path(QStringLiteral("数据库/摇号记录/一居室_"))));
    const QList<QByteArray> lines = rawLines(record.path());
    ASSERT_EQ(lines.size(), 4);
    // The first line has no line before it, so its prev is expected to be 64 zeros, as long as a
    // SHA-256 in hex.
    QString previous(64, QLatin1Char('0'));
    const DrawRecord::Reading reading = DrawRecord::read(record.path());
    ASSERT_TRUE(reading.ok()) << reading.problem.toStdString();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reading.lines.at(i).value(QStringLiteral("seq")).toInteger(), i);
        EXPECT_EQ(reading.lines.at(i).value(QStringLiteral("prev")).toString(), previous);
        EXPECT_EQ(reading.lines.at(i).value(QStringLiteral("event")).toString(), QStringLiteral("e%1").arg(i));
        // The hash covers the line's bytes as they stand in the file, without the line end. It is
        // replaced after the checks, so line i is compared with the hash of line i - 1.
        previous = sha256(lines.at(i));
    }
    EXPECT_EQ(record.lastLineHash(), previous);

    // A record opened again (a resumed screen, the import record) continues the chain.
    QString error;
    DrawRecord again = DrawRecord::openForAppend(record.path(), &error);
    EXPECT_EQ(again.lineCount(), 4);
    EXPECT_EQ(again.lastLineHash(), previous);
    ASSERT_TRUE(again.append(QStringLiteral("e4"), {}, &error));
    EXPECT_TRUE(DrawRecord::read(record.path()).ok());
    EXPECT_EQ(DrawRecord::read(record.path()).lines.size(), 5);
}

TEST(DrawRecord, AnyChangedRemovedSwappedOrInsertedLineIsFoundAtItsPlace)
{
    struct Case
    {
        const char *what;
        std::function<void(QList<QByteArray> &)> edit;
        qint64 problemLine;
    };
    const QList<Case> cases = {
        {"changed value", [](QList<QByteArray> &l) { l[1].replace("\"value\":1", "\"value\":7"); }, 3},
        {"removed line", [](QList<QByteArray> &l) { l.removeAt(1); }, 2},
        {"swapped lines", [](QList<QByteArray> &l) { l.swapItemsAt(1, 2); }, 2},
        {"inserted copy", [](QList<QByteArray> &l) { l.insert(2, l.at(1)); }, 3},
        {"removed first line", [](QList<QByteArray> &l) { l.removeFirst(); }, 1},
        {"not JSON", [](QList<QByteArray> &l) { l[2] = "{\"seq\":2"; }, 3},
    };
    for (const Case &c : cases) {
        TempAppFolder app;
        const DrawRecord record = fourLineRecord(app);
        QList<QByteArray> lines = rawLines(record.path());
        c.edit(lines);
        writeLines(record.path(), lines);
        const DrawRecord::Reading reading = DrawRecord::read(record.path());
        EXPECT_FALSE(reading.ok()) << c.what;
        EXPECT_EQ(reading.problemLine, c.problemLine) << c.what << ": " << reading.problem.toStdString();
    }
}

TEST(DrawRecord, ALineTornByACrashIsReportedAndCutWhenTheRecordIsOpenedAgain)
{
    TempAppFolder app;
    const DrawRecord record = fourLineRecord(app);
    QList<QByteArray> lines = rawLines(record.path());
    const QString thirdHash = sha256(lines.at(2));
    lines[3].truncate(lines[3].size() / 2);
    writeLines(record.path(), lines, false);
    const DrawRecord::Reading reading = DrawRecord::read(record.path());
    EXPECT_EQ(reading.problemLine, 4);
    EXPECT_EQ(reading.lines.size(), 3);

    QString error;
    DrawRecord again = DrawRecord::openForAppend(record.path(), &error);
    EXPECT_EQ(again.lineCount(), 3);
    EXPECT_EQ(again.lastLineHash(), thirdHash);
    // The half line has to be gone by now, or this text would be joined to it and the record would
    // stay unreadable.
    ASSERT_TRUE(again.append(QStringLiteral("resumed"), {}, &error));
    EXPECT_TRUE(DrawRecord::read(record.path()).ok());
}

TEST(DrawRecord, AFullDiskFailsTheAppendWithTheFileNamedAndTheRecordUnchanged)
{
    // /dev/full accepts the open and fails the write, as a full disk does.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    TempAppFolder app;
    QString error;
    DrawRecord record = DrawRecord::createNew(app.folder(), QStringLiteral("一居室"), &error);
    // The link can be made because createNew has not yet put a file at this path; the first append
    // would.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), record.path()));
    EXPECT_FALSE(record.append(QStringLiteral("opened"), {}, &error));
    EXPECT_TRUE(error.contains(QFileInfo(record.path()).fileName())) << error.toStdString();
    // The count and the hash must not move on a failed write, or the next line would refer to a
    // line that is not in the file.
    EXPECT_EQ(record.lineCount(), 0);
    EXPECT_EQ(record.lastLineHash(), DrawRecord::noPreviousLine());

    // A folder that does not exist: the draw is told, nothing is claimed written.
    DrawRecord lost = DrawRecord::openForAppend(app.path(QStringLiteral("没有/记录.jsonl")), &error);
    EXPECT_FALSE(lost.append(QStringLiteral("opened"), {}, &error));
    EXPECT_EQ(lost.lineCount(), 0);
}

TEST(DrawRecord, TheSecretIsKeptOwnerOnlyApartFromTheRecordAndTheListCopiesReadOnlyBesideIt)
{
    TempAppFolder app;
    QString error;
    DrawRecord record = DrawRecord::createNew(app.folder(), QStringLiteral("二居室候补"), &error);
    const QByteArray secret = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    ASSERT_TRUE(record.storeSecret(secret, &error)) << error.toStdString();
    EXPECT_EQ(DrawRecord::readSecret(record.path()), secret);
    // In the saves' private folder, for the owner alone; nothing of it in the records' folder.
    const QString kept = DrawRecord::secretPath(record.path());
    EXPECT_EQ(QFileInfo(kept).absolutePath(),
              QDir(app.folder().dataFolder()).filePath(QStringLiteral(".lottery-intent")));
    EXPECT_EQ(QFileInfo(kept).permissions() &
                  ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(QFileInfo(kept).absolutePath()).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup),
              QFileDevice::Permissions());
    EXPECT_TRUE(QDir(DrawRecord::folder(app.folder())).entryList({QStringLiteral("*.secret")}, QDir::Files).isEmpty());
    // A second secret for the same record is refused: S never changes once its commitment is shown.
    EXPECT_FALSE(record.storeSecret(QByteArray(32, 'x'), &error));
    EXPECT_EQ(DrawRecord::readSecret(record.path()), secret);
    DrawRecord::removeSecret(record.path());
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_TRUE(DrawRecord::readSecret(record.path()).isEmpty());

    // An earlier version's secret beside its record is still read.
    app.writeBytes(QStringLiteral("数据库/摇号记录/") +
                       QFileInfo(DrawRecord::earlierSecretPath(record.path())).fileName(),
                   secret.toHex());
    EXPECT_EQ(DrawRecord::readSecret(record.path()), secret);

    const QByteArray list("\xd5\xc5\xc8\xfd=110101199001011234=\xb6\xab\xc3\xc5\r\n\r\n");
    const QString fingerprint = DrawRecord::keepListCopy(app.folder(), list, &error);
    EXPECT_EQ(fingerprint, ListFingerprint::ofBytes(list));
    const QString copy = DrawRecord::listCopyPath(app.folder(), fingerprint);
    EXPECT_EQ(app.readBytes(QStringLiteral("数据库/摇号记录/") + fingerprint + QStringLiteral(".txt")), list);
    EXPECT_FALSE(QFileInfo(copy).permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(DrawRecord::keepListCopy(app.folder(), list, &error), fingerprint);
}

} // namespace
