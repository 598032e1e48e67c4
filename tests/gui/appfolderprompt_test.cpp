#include "AppFolderPrompt.h"
#include "InstalledAppFolder.h"
#include "ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// An installed program's folder (settings, pictures, samples and the package's mark,
// read-only as the package leaves them), a home folder and the user's configuration.
struct InstalledFixture
{
    InstalledFixture()
    {
        writeFile(program(QStringLiteral("Parameter.ini")), QByteArray("settings of the package"));
        writeFile(program(QStringLiteral("LOOG/1.jpg")), QByteArray("picture 1"));
        writeFile(program(QStringLiteral("LOOG/2.jpg")), QByteArray("picture 2"));
        writeFile(program(QStringLiteral("assets/样例名单.txt")), QByteArray("sample"));
        writeFile(program(QString::fromLatin1(InstalledAppFolder::markerName)), QByteArray());
        for (const QString &file : {QStringLiteral("Parameter.ini"), QStringLiteral("LOOG/1.jpg")})
            QFile::setPermissions(program(file), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", home().toUtf8());
    }
    ~InstalledFixture() { qputenv("HOME", m_oldHome); }

    QString program(const QString &relative = QString()) const
    {
        return m_root.filePath(QStringLiteral("opt/") + relative);
    }
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString settingsPath() const { return m_root.filePath(QStringLiteral("config/lottery/app-folder.ini")); }
    QString offered() const { return QDir(home()).filePath(QStringLiteral("公开摇号")); }

    std::optional<AppFolder> choose()
    {
        return AppFolderPrompt::choose(dialogs, program(), settingsPath(), [this](const QString &start) {
            pickerStarts.append(start);
            return picks.isEmpty() ? QString() : picks.takeFirst();
        });
    }

    QTemporaryDir m_root;
    QByteArray m_oldHome;
    ScriptedDialogs dialogs;
    QStringList picks;
    QStringList pickerStarts;
};

void expectLaidOut(const QString &folder)
{
    EXPECT_EQ(readFile(folder + QStringLiteral("/Parameter.ini")), QByteArray("settings of the package"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/LOOG/1.jpg")), QByteArray("picture 1"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/LOOG/2.jpg")), QByteArray("picture 2"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/assets/样例名单.txt")), QByteArray("sample"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/数据库/摇号数据")).isDir());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/数据库/中签数据")).isDir());
    // The operator's settings dialog writes the copy.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Parameter.ini")).permissions() & QFile::WriteOwner);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/") + QString::fromLatin1(InstalledAppFolder::markerName)));
}

} // namespace

TEST(AppFolderPrompt, AProgramFolderWithoutThePackagesMarkIsTheApplicationFolder)
{
    QTemporaryDir program;
    ScriptedDialogs dialogs;
    bool picked = false;
    const auto folder = AppFolderPrompt::choose(
        dialogs, program.path(), program.filePath(QStringLiteral("app-folder.ini")), [&](const QString &) {
            picked = true;
            return QString();
        });
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->root(), program.path());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(picked);
    EXPECT_FALSE(QFileInfo::exists(program.filePath(QStringLiteral("app-folder.ini"))));
}

TEST(AppFolderPrompt, TheFirstStartOffersAFolderInTheHomeLaysItOutAndTheNextStartUsesItWithoutAsking)
{
    InstalledFixture installed;
    const auto first = installed.choose();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->root(), installed.offered());
    ASSERT_EQ(installed.dialogs.shown.size(), 1);
    EXPECT_EQ(installed.dialogs.shown[0].kind, QStringLiteral("question"));
    EXPECT_TRUE(installed.dialogs.shown[0].text.contains(installed.offered()));
    EXPECT_TRUE(installed.pickerStarts.isEmpty());
    expectLaidOut(installed.offered());
    EXPECT_EQ(InstalledAppFolder::remembered(installed.settingsPath()), installed.offered());

    installed.dialogs.clear();
    const auto second = installed.choose();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->root(), installed.offered());
    EXPECT_TRUE(installed.dialogs.shown.isEmpty());
}

TEST(AppFolderPrompt, AnOperatorsFolderKeepsEverythingItHoldsAndGetsOnlyWhatItLacks)
{
    InstalledFixture installed;
    const QString folder = installed.m_root.filePath(QStringLiteral("U盘/摇号"));
    writeFile(folder + QStringLiteral("/Parameter.ini"), QByteArray("the operator's settings"));
    writeFile(folder + QStringLiteral("/loog/1.JPG"), QByteArray("the operator's picture"));
    writeFile(folder + QStringLiteral("/数据库/摇号数据/一居室申购名单.txt"), QByteArray("applicants"));
    writeFile(folder + QStringLiteral("/data.db"), QByteArray("database"));
    installed.dialogs.questionAnswers = {false};
    installed.picks = {folder};

    const auto chosen = installed.choose();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->root(), folder);
    EXPECT_EQ(installed.pickerStarts, QStringList{installed.home()});
    EXPECT_EQ(readFile(folder + QStringLiteral("/Parameter.ini")), QByteArray("the operator's settings"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/loog/1.JPG")), QByteArray("the operator's picture"));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/loog/1.jpg")));
    EXPECT_EQ(readFile(folder + QStringLiteral("/loog/2.jpg")), QByteArray("picture 2"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/数据库/摇号数据/一居室申购名单.txt")), QByteArray("applicants"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/data.db")), QByteArray("database"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/数据库/中签数据")).isDir());
    EXPECT_FALSE(QFileInfo::exists(installed.offered()));
    EXPECT_EQ(InstalledAppFolder::remembered(installed.settingsPath()), folder);
}

TEST(AppFolderPrompt, AFolderThatCannotServeIsRefusedAndAnotherPicked)
{
    InstalledFixture installed;
    writeFile(installed.m_root.filePath(QStringLiteral("a file")), QByteArray("not a folder"));
    const QString good = installed.m_root.filePath(QStringLiteral("good"));
    installed.dialogs.questionAnswers = {false};
    installed.picks = {installed.program(), installed.m_root.filePath(QStringLiteral("a file/below")), good};

    const auto chosen = installed.choose();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->root(), good);
    EXPECT_EQ(installed.pickerStarts.size(), 3);
    const QStringList texts = installed.dialogs.texts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[1].contains(QStringLiteral("不能是程序的安装位置")));
    EXPECT_TRUE(texts[2].contains(QStringLiteral("无法创建文件夹")));
    EXPECT_FALSE(QFileInfo::exists(installed.program(QStringLiteral("数据库"))));
    expectLaidOut(good);
}

TEST(AppFolderPrompt, CancellingThePickerEndsTheProgramAndRemembersNothing)
{
    InstalledFixture installed;
    installed.dialogs.questionAnswers = {false};
    EXPECT_FALSE(installed.choose());
    EXPECT_TRUE(installed.dialogs.lastText().contains(QStringLiteral("程序退出")));
    EXPECT_TRUE(InstalledAppFolder::remembered(installed.settingsPath()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(installed.offered()));
}

TEST(AppFolderPrompt, ARememberedFolderThatIsGoneIsNeverMadeAgainEmpty)
{
    InstalledFixture installed;
    const QString stick = installed.m_root.filePath(QStringLiteral("media/stick/摇号"));
    QString error;
    ASSERT_TRUE(InstalledAppFolder::remember(installed.settingsPath(), stick, &error)) << error.toStdString();

    // Yes: the operator plugs the stick in and starts again.
    installed.dialogs.questionAnswers = {true};
    EXPECT_FALSE(installed.choose());
    ASSERT_EQ(installed.dialogs.shown.size(), 1);
    EXPECT_TRUE(installed.dialogs.shown[0].text.contains(stick));
    EXPECT_FALSE(QFileInfo::exists(stick));
    EXPECT_EQ(InstalledAppFolder::remembered(installed.settingsPath()), stick);

    // No: another folder, the one offered, from now on.
    installed.dialogs.clear();
    installed.dialogs.questionAnswers = {false, true};
    const auto chosen = installed.choose();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->root(), installed.offered());
    EXPECT_FALSE(QFileInfo::exists(stick));
    EXPECT_EQ(InstalledAppFolder::remembered(installed.settingsPath()), installed.offered());
}

TEST(AppFolderPrompt, AFolderThatCannotBeRememberedIsUsedThisTimeWithAWarning)
{
    InstalledFixture installed;
    writeFile(installed.m_root.filePath(QStringLiteral("config")), QByteArray("a file where the folder would be"));
    const auto chosen = installed.choose();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->root(), installed.offered());
    expectLaidOut(installed.offered());
    EXPECT_TRUE(installed.dialogs.lastText().contains(QStringLiteral("下次启动时会再次询问")));
}
