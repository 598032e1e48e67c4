#include "DayFolder.h"
#include "MainWindow.h"
#include "Globals.h"
#include "ScriptedDialogs.h"
#include "Startup.h"
#include "TempAppFolder.h"
#include "WhenModal.h"
#include "BackupDialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Notes what the progress bar showed while each message was on screen.
class WatchingDialogs : public ScriptedDialogs
{
public:
    // Samples the bar at the moment of the call, because by the time the click returns to the test
    // the bar is hidden again. Scripting and recording of the message itself stay with the base
    // class.
    void message(QWidget *parent, const QString &title, const QString &text, Icon icon) override
    {
        // With no parent, or a parent without such a bar, both lists get false, so they keep one
        // entry per message and stay in step with each other.
        const auto *bar = parent ? parent->findChild<QProgressBar *>(QStringLiteral("PBar1")) : nullptr;
        // isHidden looks at the bar's own state and not at whether its window is on screen.
        barShown.append(bar && !bar->isHidden());
        barFull.append(bar && bar->value() == bar->maximum());
        ScriptedDialogs::message(parent, title, text, icon);
    }
    QList<bool> barShown;
    QList<bool> barFull;
};

// The services keep the address of the dialogs member, so a fixture must stay where it was built:
// a copy would still point at the old one. Tests declare the fixture before the dialog, so the
// dialog is destroyed first.
struct BackupFixture
{
    BackupFixture()
    {
        app.writeText(QStringLiteral("数据库/摇号数据/一居室申购名单.txt"), QStringLiteral("张三=110101=东城\r\n\r\n"));
        app.writeText(QStringLiteral("数据库/摇号数据/一居室房源编号.txt"), QStringLiteral("1-101\r\n\r\n"));
        app.writeText(QStringLiteral("数据库/中签数据/一居室中签名单.txt"), QStringLiteral("第1批\r\n"));
        // A file two levels down shows that the copy descends into subfolders.
        app.writeBytes(QStringLiteral("数据库/中签数据/往年/2023中签名单.txt"), QByteArray("old"));
        // A folder without files only reaches the target if folders are created for their own sake
        // and not just on the way to a file.
        QDir().mkpath(app.path(QStringLiteral("数据库/空的")));
        // Lies beside the data folder, not in it, so it must not turn up in a backup.
        app.writeBytes(QStringLiteral("data.db"), QByteArray("SQLite format 3"));
        services = AppServices{app.folder(), &dialogs, nullptr};
    }

    // Uses show and not a blocking exec, so the test keeps control and can click while the dialog
    // is open.
    std::unique_ptr<BackupDialog> openDialog()
    {
        auto dialog = std::make_unique<BackupDialog>(services);
        dialog->load();
        dialog->show();
        return dialog;
    }

    // filePath neither tidies nor creates anything: a separator at the end of relative survives,
    // which the target rule cases depend on.
    QString target(const QString &relative) const { return QDir(backups.path()).filePath(relative); }

    TempAppFolder app;
    QTemporaryDir backups;
    WatchingDialogs dialogs;
    AppServices services;
};

QLineEdit *pathField(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("Text1"));
}

QProgressBar *bar(QWidget *dialog)
{
    return dialog->findChild<QProgressBar *>(QStringLiteral("PBar1"));
}

// Returns void because ASSERT_NE needs that. A missing button ends only this helper, and the
// calling test runs on to its own checks. The click is delivered synchronously, so the backup has
// finished when this returns.
void click(QWidget *dialog, const char *button)
{
    QPushButton *widget = dialog->findChild<QPushButton *>(QString::fromLatin1(button));
    ASSERT_NE(widget, nullptr) << button;
    QTest::mouseClick(widget, Qt::LeftButton);
}

// The marker keeps a file that can't be opened apart from one that is empty, which gives an empty
// array.
QByteArray bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The data folder's files, as found under folder.
void expectCopyOfDataFolder(const BackupFixture &fixture, const QString &folder)
{
    // The expected bytes are read from the source at the time of the check, so the helper needs no
    // second copy of the fixture's texts.
    for (const char *name : {"摇号数据/一居室申购名单.txt", "摇号数据/一居室房源编号.txt",
                             "中签数据/一居室中签名单.txt", "中签数据/往年/2023中签名单.txt"}) {
        const QString relative = QString::fromUtf8(name);
        EXPECT_EQ(bytes(QDir(folder).filePath(relative)), fixture.app.readBytes(QStringLiteral("数据库/") + relative))
            << name;
    }
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("空的"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("data.db"))));
}

// Needs a fixture whose recorded messages and bar samples come from this one backup; after an
// earlier run they have to be cleared first.
void expectSuccessAndClosed(const BackupFixture &fixture, const BackupDialog &dialog)
{
    // Fatal, because the lines below index the first message.
    ASSERT_EQ(fixture.dialogs.shown.size(), 1);
    EXPECT_EQ(fixture.dialogs.shown[0].title, QStringLiteral("系统提示"));
    EXPECT_EQ(fixture.dialogs.shown[0].text, QStringLiteral("文件复制成功完成!"));
    EXPECT_EQ(fixture.dialogs.shown[0].icon, Dialogs::Icon::None);
    EXPECT_EQ(fixture.dialogs.barShown, QList<bool>{true}); // the bar is up and full while the message shows...
    EXPECT_EQ(fixture.dialogs.barFull, QList<bool>{true});
    // The cast is only there because bar takes a non-const widget; nothing is changed through it.
    EXPECT_TRUE(bar(const_cast<BackupDialog *>(&dialog))->isHidden()); // ...and gone afterwards
    EXPECT_FALSE(dialog.isVisible());
    // Tells a dialog that was accepted from one that was merely closed or cancelled, which would
    // be invisible too.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(BackupDialog, ControlsCarryTheirNamesAndDesignTexts)
{
    BackupFixture fixture;
    auto dialog = fixture.openDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("备份数据库"));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("备份路径"));
    EXPECT_EQ(pathField(dialog.get())->text(), QString());
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("Command1"))->text(), QStringLiteral("浏览"));
    EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("Command2"))->text(), QStringLiteral("备份"));
    EXPECT_TRUE(bar(dialog.get())->isHidden());
    // Compared as QDir, so a different spelling of the same folder, such as a slash at the end,
    // does not count.
    EXPECT_EQ(QDir(dialog->sourceFolder()), QDir(fixture.app.path(QStringLiteral("数据库"))));
}

// Works on strings alone, with no folder on disk. Without a separator at the end the target itself
// receives the contents; with one, or several, the source's last name is added, so /mnt/备份1//
// gives /mnt/备份1/数据库. A backslash counts as a separator at the end, while one inside D:\备份1 is
// left as it is.
TEST(BackupDialog, TargetFolderRule)
{
    const QString source = QStringLiteral("/app/数据库");
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("/mnt/备份1"), QStringLiteral("/mnt/备份1")},
        {QStringLiteral("/mnt/备份1/"), QStringLiteral("/mnt/备份1/数据库")},
        {QStringLiteral("/mnt/备份1\\"), QStringLiteral("/mnt/备份1/数据库")},
        {QStringLiteral("/mnt/备份1//"), QStringLiteral("/mnt/备份1/数据库")},
        {QStringLiteral("/"), QStringLiteral("/数据库")},
        {QStringLiteral("D:\\备份1"), QStringLiteral("D:\\备份1")},
    };
    for (const auto &[target, folder] : cases)
        EXPECT_EQ(BackupDialog::targetFolder(source, target), folder) << target.toStdString();
}

// An empty field gets its own prompt and title. A field holding only spaces takes another way and
// is reported as a failed copy, see the first case of the failure test.
TEST(BackupDialog, EmptyPathAsksForOneAndCopiesNothing)
{
    BackupFixture fixture;
    auto dialog = fixture.openDialog();
    click(dialog.get(), "Command2");
    ASSERT_EQ(fixture.dialogs.shown.size(), 1);
    EXPECT_EQ(fixture.dialogs.shown[0].title, QStringLiteral("提示信息"));
    EXPECT_EQ(fixture.dialogs.shown[0].text, QStringLiteral("请输入文件存放的路径"));
    EXPECT_EQ(fixture.dialogs.shown[0].icon, Dialogs::Icon::None);
    // One message, and no bar with it: the prompt comes before any progress is shown.
    EXPECT_EQ(fixture.dialogs.barShown, QList<bool>{false});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(QDir(fixture.backups.path()).isEmpty());
}

TEST(BackupDialog, BacksUpTheDataFolderByTheTargetRules)
{
    struct Case
    {
        const char *name;
        QString typed;    // relative to the backup folder, or as typed
        QString receives; // the folder that must hold the data folder's contents
    };
    const Case cases[] = {
        {"new folder receives the contents", QStringLiteral("备份1"), QStringLiteral("备份1")},
        {"missing parents are created", QStringLiteral("a/b/备份"), QStringLiteral("a/b/备份")},
        {"trailing separator copies the folder under its own name", QStringLiteral("盘/"), QStringLiteral("盘/数据库")},
        {"trailing backslash too", QStringLiteral("盘\\"), QStringLiteral("盘/数据库")},
    };
    for (const Case &c : cases) {
        // A new fixture for each case, so files copied by one case can't satisfy the next one that
        // writes to the same folder.
        BackupFixture fixture;
        auto dialog = fixture.openDialog();
        // Spaces round the typed path are dropped.
        pathField(dialog.get())->setText(QStringLiteral("  ") + fixture.target(c.typed) + QStringLiteral(" "));
        click(dialog.get(), "Command2");
        SCOPED_TRACE(c.name);
        expectSuccessAndClosed(fixture, *dialog);
        expectCopyOfDataFolder(fixture, fixture.target(c.receives));
    }
}

// A second backup to the same path merges into the first: changed files are replaced, and files
// that have gone from the source stay at the target.
TEST(BackupDialog, BackingUpTwiceOverwritesAndKeepsFilesOnlyAtTheTarget)
{
    BackupFixture fixture;
    const QString target = fixture.target(QStringLiteral("备份"));
    auto first = fixture.openDialog();
    pathField(first.get())->setText(target);
    click(first.get(), "Command2");
    // Without a finished first backup the second would have nothing to overwrite, so the test ends
    // here if the dialog is still open.
    ASSERT_FALSE(first->isVisible());

    fixture.app.writeText(QStringLiteral("数据库/中签数据/一居室中签名单.txt"), QStringLiteral("第1批\r\n第2批\r\n"));
    QFile::remove(fixture.app.path(QStringLiteral("数据库/摇号数据/一居室房源编号.txt")));
    // The bar samples belong to WatchingDialogs and are cleared separately; left over, they would
    // give two entries where the success check wants one.
    fixture.dialogs.clear();
    fixture.dialogs.barShown.clear();
    fixture.dialogs.barFull.clear();
    auto second = fixture.openDialog();
    EXPECT_EQ(pathField(second.get())->text(), QString()); // each opening starts empty
    pathField(second.get())->setText(target);
    click(second.get(), "Command2");
    expectSuccessAndClosed(fixture, *second);
    EXPECT_EQ(bytes(QDir(target).filePath(QStringLiteral("中签数据/一居室中签名单.txt"))),
              fixture.app.readBytes(QStringLiteral("数据库/中签数据/一居室中签名单.txt")));
    // Deleted from the source above, so this copy can only come from the first backup.
    EXPECT_TRUE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("摇号数据/一居室房源编号.txt"))));
}

// Each case puts a different obstacle in the way. The dialog has to name it, keep the typed path
// and leave the button usable, so the operator can correct the path and try again.
TEST(BackupDialog, FailedCopyIsReportedAndTheDialogStaysOpen)
{
    struct Case
    {
        const char *name;
        // A function and not a string, since it first builds the obstacle inside the fixture's own
        // temporary folder and then returns the path to type.
        std::function<QString(BackupFixture &)> typed;
        QString named; // in the message besides the path as typed
    };
    const Case cases[] = {
        {"path of spaces", [](BackupFixture &) { return QStringLiteral("   "); }, QStringLiteral("目标路径为空")},
        {"target is a file",
         [](BackupFixture &f) {
             // Leaves an empty file under the name the backup wants for its folder.
             QFile file(f.target(QStringLiteral("文件")));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return f.target(QStringLiteral("文件"));
         },
         QStringLiteral("不是文件夹")},
        {"target below a file",
         [](BackupFixture &f) {
             // Here the file stands where a parent folder is needed, so creating the path below it
             // fails.
             QFile file(f.target(QStringLiteral("文件")));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return f.target(QStringLiteral("文件/备份"));
         },
         QStringLiteral("无法创建文件夹")},
        {"read-only file in an earlier backup",
         [](BackupFixture &f) {
             // Imitates an earlier backup with one locked file, so the folders can be used and the
             // failure comes only when that file is to be overwritten.
             const QString locked = f.target(QStringLiteral("备份/中签数据/一居室中签名单.txt"));
             QDir().mkpath(QFileInfo(locked).absolutePath());
             QFile file(locked);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.close();
             QFile::setPermissions(locked, QFileDevice::ReadOwner);
             return f.target(QStringLiteral("备份"));
         },
         QStringLiteral("一居室中签名单.txt")},
    };
    for (const Case &c : cases) {
        BackupFixture fixture;
        auto dialog = fixture.openDialog();
        const QString typed = c.typed(fixture);
        pathField(dialog.get())->setText(typed);
        click(dialog.get(), "Command2");
        SCOPED_TRACE(c.name);
        ASSERT_EQ(fixture.dialogs.shown.size(), 1);
        const QString text = fixture.dialogs.lastText();
        EXPECT_NE(text, QStringLiteral("文件复制成功完成!"));
        EXPECT_EQ(fixture.dialogs.shown[0].title, QStringLiteral("系统提示"));
        // The path is quoted exactly as typed, without trimming: three spaces appear as three
        // spaces between the quotation marks.
        EXPECT_TRUE(text.contains(QStringLiteral("“") + typed + QStringLiteral("”"))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.named)) << text.toStdString();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(bar(dialog.get())->isHidden());
        EXPECT_EQ(pathField(dialog.get())->text(), typed);
        EXPECT_TRUE(dialog->findChild<QPushButton *>(QStringLiteral("Command2"))->isEnabled());
    }
}

// The scripted dialogs hold one file answer for the second click only; the first and third find
// none and count as cancelled.
TEST(BackupDialog, BrowseFillsThePathAndCancelGivesBackTheLastChoice)
{
    BackupFixture fixture;
    auto dialog = fixture.openDialog();
    click(dialog.get(), "Command1"); // cancelled, nothing chosen before
    EXPECT_EQ(pathField(dialog.get())->text(), QString());

    const QString chosen = fixture.target(QStringLiteral("选的"));
    fixture.dialogs.fileAnswers = {chosen};
    click(dialog.get(), "Command1");
    EXPECT_EQ(pathField(dialog.get())->text(), QDir::toNativeSeparators(chosen));

    // Typed text that was never chosen by browsing, so it must be lost when the earlier choice
    // comes back.
    pathField(dialog.get())->setText(QStringLiteral("typed"));
    click(dialog.get(), "Command1"); // cancelled: the earlier choice comes back
    EXPECT_EQ(pathField(dialog.get())->text(), QDir::toNativeSeparators(chosen));
    // Cancelled requests are recorded as well, which makes three for three clicks.
    EXPECT_EQ(fixture.dialogs.shown.size(), 3);
    EXPECT_EQ(fixture.dialogs.shown[0].kind, QStringLiteral("save"));

    // Backs up to the path that the cancelled browse restored, which shows that the field's text
    // is what counts.
    click(dialog.get(), "Command2");
    expectCopyOfDataFolder(fixture, chosen);
    EXPECT_FALSE(dialog->isVisible());
}

TEST(BackupDialog, OpensFromTheMenuAsAModalDialog)
{
    BackupFixture fixture;
    globals() = Globals{};
    DayFolder::writePicture(fixture.app);
    auto main = Startup::openMainWindow(fixture.services);
    ASSERT_TRUE(main);
    bool seen = false;
    whenModal<BackupDialog>([&](BackupDialog *dialog) {
        ASSERT_NE(dialog, nullptr);
        seen = true;
        pathField(dialog)->setText(fixture.target(QStringLiteral("菜单备份")));
        click(dialog, "Command2");
    });
    main->menuItem(QStringLiteral("DCSJK"))->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(fixture.dialogs.lastText(), QStringLiteral("文件复制成功完成!"));
    expectCopyOfDataFolder(fixture, fixture.target(QStringLiteral("菜单备份")));
}

} // namespace
