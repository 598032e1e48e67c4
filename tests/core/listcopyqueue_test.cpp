#include "CheckedFile.h"
#include "DrawDataFiles.h"
#include "DrawRecord.h"
#include "ImportLists.h"
#include "ImportRecord.h"
#include "ListCopyQueue.h"
#include "ListFingerprint.h"
#include "SaveIntent.h"
#include "TempAppFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kGroup = QStringLiteral("一居室");

struct stat statOf(const QString &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void appendInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool readOnly(const QString &path)
{
    return !(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
}

// A store's copy of each list costs no second write where blocks cannot be shared (a second name
// of the list); separated afterwards, it is a read-only file of its own that an edit of the list
// in place (an editor keeping the file's other names, an append) no longer reaches.
TEST(ListCopyQueue, AStoredListsCopyBecomesAReadOnlyFileOfItsOwn)
{
    TempAppFolder app;
    app.writeText(QStringLiteral("申请人.txt"),
                  QStringLiteral("张三=110101199001011234=东门\r\n李四=110101199002021234=西关\r\n"));
    app.writeText(QStringLiteral("房源.txt"), QStringLiteral("1栋1单元101\r\n1栋1单元102\r\n"));
    ImportLists lists(DrawDataFiles(app.folder()), kGroup, ImportLists::Form::ApplicantsAndHouses);
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("申请人.txt"))).ok());
    ASSERT_TRUE(lists.appendHouseFile(app.path(QStringLiteral("房源.txt"))).ok());
    QString error;
    QStringList fingerprints;
    ASSERT_TRUE(lists.store(&error, {},
                            [&](SaveIntent &intent, const QList<StoredListFile> &written, QString *recordError) {
                                return ImportRecord::addStore(app.folder(), intent, kGroup, written, &fingerprints,
                                                              recordError);
                            }))
        << error.toStdString();
    const DrawDataFiles files(app.folder());
    const QStringList stored{files.applicantListPath(kGroup), files.houseListPath(kGroup)};
    ASSERT_EQ(fingerprints.size(), 2);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QString copy = DrawRecord::listCopyPath(app.folder(), fingerprints.at(i));
        EXPECT_EQ(bytesOf(copy), bytesOf(stored.at(i)));
    }

    EXPECT_EQ(ListCopyQueue::separateShared(app.folder()).get(), QString());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QString copy = DrawRecord::listCopyPath(app.folder(), fingerprints.at(i));
        const QByteArray listBytes = bytesOf(stored.at(i));
        EXPECT_EQ(statOf(copy).st_nlink, 1u);
        EXPECT_NE(statOf(copy).st_ino, statOf(stored.at(i)).st_ino);
        EXPECT_TRUE(readOnly(copy));
        EXPECT_FALSE(readOnly(stored.at(i))) << "the list itself stays the operator's to replace";
        appendInPlace(stored.at(i), "改动\r\n");
        EXPECT_EQ(bytesOf(copy), listBytes);
        EXPECT_EQ(ListFingerprint::ofFile(copy, &error), fingerprints.at(i));
    }
    EXPECT_TRUE(QDir(SaveIntent::intentsFolder(app.folder()))
                    .entryList({QStringLiteral("*.separating")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// Second names as a store leaves them: one whose list was changed in place before it was
// separated holds nothing of the original any more and is left for the verifier to report; the
// other is separated, over the half-made file of a separation the program was killed in.
TEST(ListCopyQueue, ACopyChangedInPlaceIsLeftAndAKilledSeparationIsMadeAgain)
{
    TempAppFolder app;
    const QString record = DrawRecord::folder(app.folder());
    ASSERT_TRUE(QDir().mkpath(record));
    QString error;
    const auto secondName = [&](const QString &listName, const QByteArray &bytes) {
        app.writeBytes(listName, bytes);
        const QString fingerprint = ListFingerprint::ofBytes(bytes);
        EXPECT_TRUE(CheckedFile::link(app.path(listName), DrawRecord::listCopyPath(app.folder(), fingerprint), &error))
            << error.toStdString();
        return fingerprint;
    };
    const QString changed = secondName(QStringLiteral("changed.txt"), "张三=1=东门\r\n\r\n");
    const QString kept = secondName(QStringLiteral("kept.txt"), "李四=2=西关\r\n\r\n");
    appendInPlace(app.path(QStringLiteral("changed.txt")), "王五=3=北街\r\n");
    ASSERT_TRUE(QDir().mkpath(SaveIntent::intentsFolder(app.folder())));
    const QString halfMade = QDir(SaveIntent::intentsFolder(app.folder())).filePath(kept + QStringLiteral(".separating"));
    app.writeBytes(QDir(app.path(QString())).relativeFilePath(halfMade), "李四=");
    ASSERT_EQ(::chmod(QFile::encodeName(halfMade).constData(), 0444), 0);

    EXPECT_EQ(ListCopyQueue::separateShared(app.folder()).get(), QString());
    const QString changedCopy = DrawRecord::listCopyPath(app.folder(), changed);
    EXPECT_EQ(statOf(changedCopy).st_ino, statOf(app.path(QStringLiteral("changed.txt"))).st_ino);
    EXPECT_NE(ListFingerprint::ofFile(changedCopy, &error), changed);
    const QString keptCopy = DrawRecord::listCopyPath(app.folder(), kept);
    EXPECT_EQ(statOf(keptCopy).st_nlink, 1u);
    EXPECT_TRUE(readOnly(keptCopy));
    EXPECT_EQ(bytesOf(keptCopy), QByteArray("李四=2=西关\r\n\r\n"));
    EXPECT_FALSE(QFileInfo::exists(halfMade));
}

} // namespace
