#include "Globals.h"
#include "HeldWork.h"
#include "GroupNameCheck.h"
#include "MainWindow.h"
#include "MenuCommands.h"
#include "ScriptedDialogs.h"
#include "SettingsDialog.h"
#include "Startup.h"
#include "TempAppFolder.h"
#include "WhenModal.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds a Parameter.ini with its seven lines in the order the dialog writes them. The names come
// as one text with commas and need three parts: "甲,乙,丙" fills the first, second and third group.
// The draw form and group type are strings so that a test can pass values such as "1.0".
QString settingsText(const QString &drawForm, const QString &groupType,
                     const QString &names = QStringLiteral("一居室,二居室,三居室"),
                     const QString &scroll = QStringLiteral("欢迎光临"),
                     const QString &drawName = QStringLiteral("经济适用住房"))
{
    const QStringList n = names.split(u',');
    return QStringLiteral("滚动字幕=") + scroll + QStringLiteral("\r\n摇号形式=") + drawForm +
           QStringLiteral("\r\n分组类型=") + groupType + QStringLiteral("\r\n第一组名称=") + n[0] +
           QStringLiteral("\r\n第二组名称=") + n[1] + QStringLiteral("\r\n第三组名称=") + n[2] +
           QStringLiteral("\r\n摇号名称=") + drawName + QStringLiteral("\r\n");
}

// A started main window over a temporary application folder, and the dialog on top of it.
struct SettingsFixture
{
    // Without an argument the file has draw form 0 and group type 2, which means three groups. The
    // file has to be in place before openMainWindow, which reads the settings at startup.
    explicit SettingsFixture(const QString &settings = settingsText(QStringLiteral("0"), QStringLiteral("2")))
    {
        // The globals are shared by the tests in the process, so they are set back before the
        // window fills them.
        globals() = Globals{};
        QDir().mkpath(app.path(QStringLiteral("LOOG")));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        picture.save(app.path(QStringLiteral("LOOG/1.jpg")), "JPG");
        app.writeText(QStringLiteral("Parameter.ini"), settings);
        services = AppServices{app.folder(), &dialogs, nullptr};
        main = Startup::openMainWindow(services);
        // Drops messages from the startup, so that the counts in the tests begin with the dialog.
        dialogs.clear();
    }

    // Returns null when the settings cannot be loaded. The dialog is opened with show(), which
    // returns at once, so the test can work on it; the caller owns it and can still read its
    // result after it has closed.
    std::unique_ptr<SettingsDialog> openDialog()
    {
        auto dialog = main->commands()->settingsDialog();
        if (!dialog->load())
            return nullptr;
        dialog->show();
        return dialog;
    }

    // Bytes and not text, so a change in encoding or line ends also counts as a change to the
    // file.
    QByteArray fileBytes() const { return app.readBytes(QStringLiteral("Parameter.ini")); }

    // Destroyed from the bottom up: the main window goes first, while the dialogs and the folder
    // it uses still exist.
    TempAppFolder app;
    ScriptedDialogs dialogs;
    AppServices services;
    std::unique_ptr<MainWindow> main;
};

// Finds a control by object name and class. A missing name, or one that belongs to another class,
// fails the test with that name and gives nullptr.
template <typename T> T *control(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

QLineEdit *edit(QWidget *dialog, const char *name)
{
    return control<QLineEdit>(dialog, name);
}

QRadioButton *option(QWidget *dialog, const char *name)
{
    return control<QRadioButton>(dialog, name);
}

// A simulated mouse click and not a direct call, so the path from the button to the saving code is
// tested too.
void clickConfirm(QWidget *dialog)
{
    QTest::mouseClick(control<QPushButton>(dialog, "Command1"), Qt::LeftButton);
}

// Compares the seven values that come from Parameter.ini. Other members of Globals are left out,
// so a change there does not fail a test.
bool sameGlobals(const Globals &a, const Globals &b)
{
    return a.ScrollText == b.ScrollText && a.DrawTitle == b.DrawTitle && a.GroupName1 == b.GroupName1 &&
           a.GroupName2 == b.GroupName2 && a.GroupName3 == b.GroupName3 && a.DrawForm == b.DrawForm &&
           a.GroupType == b.GroupType;
}

// Gives nine entries, the three items of the first, second and third group in turn, with "+" for
// visible and "-" for hidden. The item for drawing the first group reads "一居室摇号+" with the default
// names. One comparison so covers both texts and visibility.
QStringList menuState(const MainWindow &main)
{
    QStringList state;
    for (const char *prefix : {"SJ", "EJ", "YJ"}) {
        for (const char *suffix : {"SYHSJ", "SYH", "SHBYH"}) {
            const QAction *item = main.menuItem(QString::fromLatin1(prefix) + QString::fromLatin1(suffix));
            state.append(item->text() + (item->isVisible() ? QStringLiteral("+") : QStringLiteral("-")));
        }
    }
    return state;
}

// The dialog is built directly and load() is not called, so what is seen here are the texts it has
// before the file is read.
TEST(SettingsDialog, ControlsCarryTheirNamesAndDesignTexts)
{
    SettingsFixture fixture;
    SettingsDialog dialog(fixture.services, fixture.main.get());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Taluvosoft 开发"));
    EXPECT_TRUE(dialog.isModal());
    const QList<std::pair<const char *, QString>> labels = {
        {"Label1_0", QStringLiteral("参 数 设 置")},
        {"Label1_1", QStringLiteral("如：经济适用住房      注：摇号名称不要加地域名称")},
        {"Label2_0", QStringLiteral("第一组名称")},
        {"Label2_1", QStringLiteral("第二组名称")},
        {"Label2_2", QStringLiteral("第三组名称")},
    };
    for (const auto &[name, text] : labels)
        EXPECT_EQ(control<QLabel>(&dialog, name)->text(), text) << name;
    const QList<std::pair<const char *, QString>> frames = {
        {"Frame1_0", QStringLiteral("滚动字幕")},
        {"Frame1_1", QStringLiteral("摇号形式")},
        {"Frame1_2", QStringLiteral("分组类型")},
        {"Frame1_3", QStringLiteral("摇号名称")},
    };
    for (const auto &[name, text] : frames)
        EXPECT_EQ(control<QGroupBox>(&dialog, name)->title(), text) << name;
    const QList<std::pair<const char *, QString>> options = {
        {"Option1_0", QStringLiteral("摇申请人")},   {"Option1_1", QStringLiteral("摇申请人和房屋")},
        {"Option3_0", QStringLiteral("分一组摇号")}, {"Option3_1", QStringLiteral("分二组摇号")},
        {"Option3_2", QStringLiteral("分三组摇号")},
    };
    for (const auto &[name, text] : options) {
        EXPECT_EQ(option(&dialog, name)->text(), text) << name;
        // The selection has to come from the file. A button checked from the start could hide that
        // load() selected none.
        EXPECT_FALSE(option(&dialog, name)->isChecked()) << name << " selected before the load step";
    }
    const QList<std::pair<const char *, QString>> edits = {
        {"Text1", QString()},
        {"Text2", QStringLiteral("一居室")},
        {"Text3", QStringLiteral("二居室")},
        {"Text4", QStringLiteral("三居室")},
        {"Text5", QString()},
    };
    for (const auto &[name, text] : edits)
        EXPECT_EQ(edit(&dialog, name)->text(), text) << name;
    EXPECT_EQ(control<QPushButton>(&dialog, "Command1")->text(), QStringLiteral("确 定"));
    // Each text box sits in its frame.
    EXPECT_EQ(edit(&dialog, "Text1")->parent(), control<QGroupBox>(&dialog, "Frame1_0"));
    EXPECT_EQ(edit(&dialog, "Text4")->parent(), control<QGroupBox>(&dialog, "Frame1_2"));
    EXPECT_EQ(edit(&dialog, "Text5")->parent(), control<QGroupBox>(&dialog, "Frame1_3"));
}

TEST(SettingsDialog, LoadFillsTheFieldsFromTheFile)
{
    struct Case
    {
        QString drawForm;
        QString groupType;
        int drawFormButton;    // -1: none selected
        int groupTypeButton;   // -1: none selected
        QList<bool> nameShown; // Text2..Text4
    };
    const Case cases[] = {
        {QStringLiteral("0"), QStringLiteral("0"), 0, 0, {true, false, false}},
        {QStringLiteral("1"), QStringLiteral("1"), 1, 1, {true, true, false}},
        {QStringLiteral("1.0"), QStringLiteral("2"), 1, 2, {true, true, true}},
        {QStringLiteral("7"), QStringLiteral("5"), -1, -1, {true, true, true}},
        // Not equal to any button's number: none selected, although the start-up read rounds them.
        {QStringLiteral("0.6"), QStringLiteral("2.5"), -1, -1, {true, true, true}},
        {QStringLiteral("0.4"), QStringLiteral("1.5"), -1, -1, {true, true, true}},
    };
    for (const Case &c : cases) {
        SettingsFixture fixture(settingsText(c.drawForm, c.groupType, QStringLiteral("甲,乙,丙"),
                                             QStringLiteral("字幕"), QStringLiteral("限价房")));
        auto dialog = fixture.openDialog();
        ASSERT_TRUE(dialog);
        const std::string where = (c.drawForm + QLatin1Char('/') + c.groupType).toStdString();
        EXPECT_EQ(edit(dialog.get(), "Text1")->text(), QStringLiteral("字幕")) << where;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(option(dialog.get(), i ? "Option1_1" : "Option1_0")->isChecked(), i == c.drawFormButton) << where;
        const char *typeButtons[] = {"Option3_0", "Option3_1", "Option3_2"};
        const char *nameEdits[] = {"Text2", "Text3", "Text4"};
        const char *nameLabels[] = {"Label2_0", "Label2_1", "Label2_2"};
        const QString stored[] = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(option(dialog.get(), typeButtons[i])->isChecked(), i == c.groupTypeButton) << where;
            EXPECT_EQ(!edit(dialog.get(), nameEdits[i])->isHidden(), c.nameShown[i]) << where << i;
            EXPECT_EQ(!control<QLabel>(dialog.get(), nameLabels[i])->isHidden(), c.nameShown[i]) << where << i;
            // Shown or hidden, every name appears as stored.
            EXPECT_EQ(edit(dialog.get(), nameEdits[i])->text(), stored[i]) << where << i;
        }
        EXPECT_EQ(edit(dialog.get(), "Text5")->text(), QStringLiteral("限价房")) << where;
        EXPECT_TRUE(fixture.dialogs.shown.isEmpty());
    }
}

TEST(SettingsDialog, BlankFirstLineLeavesTheScrollTextEmpty)
{
    // The first line becomes three spaces with no "=" in it. The line must still count as the
    // first one, or the lines after it would move up and be read as the wrong settings.
    SettingsFixture fixture(settingsText(QStringLiteral("0"), QStringLiteral("2"))
                                .replace(QStringLiteral("滚动字幕=欢迎光临"), QStringLiteral("   ")));
    auto dialog = fixture.openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(edit(dialog.get(), "Text1")->text(), QString());
}

TEST(SettingsDialog, GroupTypeRuleEmptiesShownNamesAndKeepsHiddenOnes)
{
    // The default is three groups, so changing to fewer hides fields, and changing back shows them
    // again.
    SettingsFixture fixture; // three groups with the default names
    auto dialog = fixture.openDialog();
    ASSERT_TRUE(dialog);
    QLineEdit *names[] = {edit(dialog.get(), "Text2"), edit(dialog.get(), "Text3"), edit(dialog.get(), "Text4")};

    // From three groups to two: the two names still in use are emptied for new input, while the
    // third is hidden and keeps 三居室.
    QTest::mouseClick(option(dialog.get(), "Option3_1"), Qt::LeftButton);
    EXPECT_TRUE(option(dialog.get(), "Option3_1")->isChecked());
    EXPECT_FALSE(option(dialog.get(), "Option3_2")->isChecked());
    EXPECT_EQ(names[0]->text(), QString());
    EXPECT_EQ(names[1]->text(), QString());
    EXPECT_TRUE(names[2]->isHidden());
    EXPECT_TRUE(control<QLabel>(dialog.get(), "Label2_2")->isHidden());
    EXPECT_EQ(names[2]->text(), QStringLiteral("三居室"));

    // From two groups to one, then to three. 甲 is typed in between to show that the last change
    // empties a name that was just entered, and also the 三居室 that had survived while hidden.
    QTest::mouseClick(option(dialog.get(), "Option3_0"), Qt::LeftButton);
    names[0]->setText(QStringLiteral("甲"));
    EXPECT_TRUE(names[1]->isHidden());
    EXPECT_TRUE(control<QLabel>(dialog.get(), "Label2_1")->isHidden());
    QTest::mouseClick(option(dialog.get(), "Option3_2"), Qt::LeftButton);
    for (QLineEdit *name : names) {
        EXPECT_FALSE(name->isHidden());
        EXPECT_EQ(name->text(), QString());
    }

    // The draw-form buttons are a group of their own.
    QTest::mouseClick(option(dialog.get(), "Option1_1"), Qt::LeftButton);
    // The draw-form choice unchecks its own neighbour but leaves the group type alone. If the
    // buttons shared one group, Option3_2 would lose its check here.
    EXPECT_FALSE(option(dialog.get(), "Option1_0")->isChecked());
    EXPECT_TRUE(option(dialog.get(), "Option3_2")->isChecked());
}

TEST(SettingsDialog, EmptyShownNameIsRefusedAndNothingChanges)
{
    SettingsFixture fixture;
    const QByteArray before = fixture.fileBytes();
    // A copy, because globals() refers to the live object and would otherwise be compared with
    // itself.
    const Globals globalsBefore = globals();
    const QStringList menuBefore = menuState(*fixture.main);
    auto dialog = fixture.openDialog();
    ASSERT_TRUE(dialog);

    // Choosing two groups empties both shown names; confirming at once is refused.
    QTest::mouseClick(option(dialog.get(), "Option3_1"), Qt::LeftButton);
    // A valid change next to the empty names, to show that a refused confirmation does not save
    // part of the input.
    edit(dialog.get(), "Text1")->setText(QStringLiteral("新字幕"));
    clickConfirm(dialog.get());
    ASSERT_EQ(fixture.dialogs.shown.size(), 1);
    EXPECT_EQ(fixture.dialogs.shown[0].text, QStringLiteral("摇号名称不能为空！"));
    EXPECT_EQ(fixture.dialogs.shown[0].title, QStringLiteral("信息系统提示"));
    EXPECT_EQ(fixture.dialogs.shown[0].icon, Dialogs::Icon::Information);
    EXPECT_TRUE(dialog->isVisible());
    // A refused confirmation must not mark the dialog as accepted, since a caller may go by that
    // result.
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(fixture.fileBytes(), before);
    EXPECT_TRUE(sameGlobals(globals(), globalsBefore));
    EXPECT_EQ(menuState(*fixture.main), menuBefore);

    // Only the second name missing: still refused; the operator's input stays.
    edit(dialog.get(), "Text2")->setText(QStringLiteral("甲"));
    // 甲 is now in the first field and the second is still empty, so the check has to look at more
    // than the first shown name.
    clickConfirm(dialog.get());
    EXPECT_EQ(fixture.dialogs.lastText(), QStringLiteral("摇号名称不能为空！"));
    EXPECT_EQ(edit(dialog.get(), "Text2")->text(), QStringLiteral("甲"));
    EXPECT_EQ(edit(dialog.get(), "Text1")->text(), QStringLiteral("新字幕"));
    EXPECT_EQ(fixture.fileBytes(), before);

    // With both shown names filled the same dialog can be confirmed, so the two refusals did not
    // block it.
    edit(dialog.get(), "Text3")->setText(QStringLiteral("乙"));
    clickConfirm(dialog.get());
    EXPECT_EQ(fixture.dialogs.lastText(), QStringLiteral("设置成功！"));
    EXPECT_FALSE(dialog->isVisible());
}

// One confirmation from start to end: the file before, the input, then the file and the globals
// expected afterwards. The last two are kept apart because the draw name is stored bare in the
// file but has a prefix in the globals.
struct ConfirmCase
{
    const char *name;
    QString file;                         // Parameter.ini before the dialog opens
    std::function<void(QWidget *)> enter; // what the operator does
    QString written;                      // Parameter.ini afterwards
    Globals expected;                     // the seven settings afterwards
};

// Expected globals for a case. The title is given complete with its prefix, unlike the bare draw
// name passed to written().
Globals settings(const QString &scroll, int drawForm, int groupType, const QString &n1, const QString &n2,
                 const QString &n3, const QString &title)
{
    Globals g;
    g.ScrollText = scroll;
    g.DrawForm = drawForm;
    g.GroupType = groupType;
    g.GroupName1 = n1;
    g.GroupName2 = n2;
    g.GroupName3 = n3;
    g.DrawTitle = title;
    return g;
}

QString written(const QString &scroll, const QString &drawForm, const QString &groupType, const QString &n1,
                const QString &n2, const QString &n3, const QString &drawName)
{
    return QStringLiteral("滚动字幕=%1\r\n摇号形式=%2\r\n分组类型=%3\r\n第一组名称=%4\r\n第二组名称=%5\r\n第三组名称=%"
                          "6\r\n摇号名称=%7\r\n投影显示身份证号=遮蔽\r\n")
        .arg(scroll, drawForm, groupType, n1, n2, n3, drawName);
}

TEST(SettingsDialog, ConfirmationWritesTheFileAndSetsTheGlobals)
{
    // The cases run from no change at all to fields at their limits. In the last one the stored 3
    // and 9 select no button, and confirming writes 0 and 0, so the file is brought back to valid
    // values.
    const ConfirmCase cases[] = {
        {"unchanged", settingsText(QStringLiteral("0"), QStringLiteral("2")), [](QWidget *) {},
         written(QStringLiteral("欢迎光临"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("一居室"),
                 QStringLiteral("二居室"), QStringLiteral("三居室"), QStringLiteral("经济适用住房")),
         settings(QStringLiteral("欢迎光临"), 0, 2, QStringLiteral("一居室"), QStringLiteral("二居室"),
                  QStringLiteral("三居室"), QStringLiteral("Velmora经济适用住房"))},
        {"values trimmed of spaces when saved", settingsText(QStringLiteral("0"), QStringLiteral("2")),
         [](QWidget *d) {
             // Spaces around the input are cut before it is stored: "  甲组 " becomes 甲组 in the file
             // and in the globals, and the title is the prefix directly followed by 限价商品房.
             edit(d, "Text1")->setText(QStringLiteral("  新的字幕  "));
             edit(d, "Text2")->setText(QStringLiteral("  甲组 "));
             edit(d, "Text5")->setText(QStringLiteral(" 限价商品房 "));
             QTest::mouseClick(option(d, "Option1_1"), Qt::LeftButton);
         },
         written(QStringLiteral("新的字幕"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("甲组"),
                 QStringLiteral("二居室"), QStringLiteral("三居室"), QStringLiteral("限价商品房")),
         settings(QStringLiteral("新的字幕"), 1, 2, QStringLiteral("甲组"), QStringLiteral("二居室"),
                  QStringLiteral("三居室"), QStringLiteral("Velmora限价商品房"))},
        {"a name of spaces passes and is stored empty", settingsText(QStringLiteral("0"), QStringLiteral("2")),
         [](QWidget *d) {
             // The group type is chosen before the names are typed, because choosing it empties
             // the shown fields. Three spaces are not empty text, so the name passes the check and
             // then becomes empty when it is trimmed.
             QTest::mouseClick(option(d, "Option3_1"), Qt::LeftButton);
             edit(d, "Text2")->setText(QStringLiteral("   "));
             edit(d, "Text3")->setText(QStringLiteral("乙"));
         },
         written(QStringLiteral("欢迎光临"), QStringLiteral("0"), QStringLiteral("1"), QString(), QStringLiteral("乙"),
                 QStringLiteral("三居室"), QStringLiteral("经济适用住房")),
         settings(QStringLiteral("欢迎光临"), 0, 1, QString(), QStringLiteral("乙"), QStringLiteral("三居室"),
                  QStringLiteral("Velmora经济适用住房"))},
        {"one group: hidden names not checked but still written",
         settingsText(QStringLiteral("1"), QStringLiteral("2")),
         [](QWidget *d) {
             // Text3 is emptied while it is still shown and then hidden by choosing one group. The
             // confirmation goes through, and the file gets an empty second name and the unchanged
             // 三居室 as the third.
             edit(d, "Text3")->setText(QString());
             QTest::mouseClick(option(d, "Option3_0"), Qt::LeftButton);
             edit(d, "Text2")->setText(QStringLiteral("唯一组"));
         },
         written(QStringLiteral("欢迎光临"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("唯一组"),
                 QString(), QStringLiteral("三居室"), QStringLiteral("经济适用住房")),
         settings(QStringLiteral("欢迎光临"), 1, 0, QStringLiteral("唯一组"), QString(), QStringLiteral("三居室"),
                  QStringLiteral("Velmora经济适用住房"))},
        {"empty draw name gives the bare prefix", settingsText(QStringLiteral("0"), QStringLiteral("2")),
         [](QWidget *d) { edit(d, "Text5")->setText(QString()); },
         written(QStringLiteral("欢迎光临"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("一居室"),
                 QStringLiteral("二居室"), QStringLiteral("三居室"), QString()),
         settings(QStringLiteral("欢迎光临"), 0, 2, QStringLiteral("一居室"), QStringLiteral("二居室"),
                  QStringLiteral("三居室"), QStringLiteral("Velmora"))},
        {"no buttons selected: draw form 0 and group type 0", settingsText(QStringLiteral("3"), QStringLiteral("9")),
         [](QWidget *) {},
         written(QStringLiteral("欢迎光临"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("一居室"),
                 QStringLiteral("二居室"), QStringLiteral("三居室"), QStringLiteral("经济适用住房")),
         settings(QStringLiteral("欢迎光临"), 0, 0, QStringLiteral("一居室"), QStringLiteral("二居室"),
                  QStringLiteral("三居室"), QStringLiteral("Velmora经济适用住房"))},
    };
    for (const ConfirmCase &c : cases) {
        SettingsFixture fixture(c.file);
        ASSERT_TRUE(fixture.main) << c.name;
        auto dialog = fixture.openDialog();
        ASSERT_TRUE(dialog) << c.name;
        c.enter(dialog.get());
        clickConfirm(dialog.get());
        // The whole list is compared, so an extra message before or after the success message
        // fails the case.
        ASSERT_EQ(fixture.dialogs.texts(), QStringList{QStringLiteral("设置成功！")}) << c.name;
        EXPECT_EQ(fixture.dialogs.shown[0].title, QStringLiteral("信息系统提示"));
        EXPECT_EQ(fixture.dialogs.shown[0].icon, Dialogs::Icon::Information);
        EXPECT_FALSE(dialog->isVisible()) << c.name;
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.name;
        // Compared as a whole text, which also fixes the order of the lines and their \r\n ends.
        EXPECT_EQ(fixture.app.readText(QStringLiteral("Parameter.ini")), c.written) << c.name;
        const Globals &g = globals();
        EXPECT_EQ(g.ScrollText, c.expected.ScrollText) << c.name;
        EXPECT_EQ(g.DrawForm, c.expected.DrawForm) << c.name;
        EXPECT_EQ(g.GroupType, c.expected.GroupType) << c.name;
        EXPECT_EQ(g.GroupName1, c.expected.GroupName1) << c.name;
        EXPECT_EQ(g.GroupName2, c.expected.GroupName2) << c.name;
        EXPECT_EQ(g.GroupName3, c.expected.GroupName3) << c.name;
        EXPECT_EQ(g.DrawTitle, c.expected.DrawTitle) << c.name;

        // What was written is read back as it was confirmed.
        Globals reread;
        // Read through the startup reader into fresh globals, so the next start of the program
        // gives the same seven values. This includes the title: the file has the bare name, and
        // the reader has to put the prefix in front.
        QString error;
        ASSERT_TRUE(SettingsFile::readStartup(fixture.services.folder.settingsFile(), reread, &error)) << c.name;
        EXPECT_TRUE(sameGlobals(reread, c.expected)) << c.name;
    }
}

TEST(SettingsDialog, MenuShowsTheNewGroupsAtOnceAndTheSupportLineKeepsItsText)
{
    // The menu must follow the new settings without a restart, while the support line keeps the
    // scroll text it was given at startup.
    SettingsFixture fixture;
    ASSERT_TRUE(fixture.main);
    EXPECT_EQ(fixture.main->supportLine()->text(), QStringLiteral("技术支持：Taluvosoft   欢迎光临"));
    auto dialog = fixture.openDialog();
    ASSERT_TRUE(dialog);
    edit(dialog.get(), "Text1")->setText(QStringLiteral("新字幕"));
    QTest::mouseClick(option(dialog.get(), "Option3_1"), Qt::LeftButton);
    edit(dialog.get(), "Text2")->setText(QStringLiteral("九十平米"));
    edit(dialog.get(), "Text3")->setText(QStringLiteral("一百二十平米"));
    clickConfirm(dialog.get());
    ASSERT_EQ(fixture.dialogs.lastText(), QStringLiteral("设置成功！"));

    // The third group is hidden but its items still carry 三居室, because choosing two groups left
    // the hidden name as it was.
    EXPECT_EQ(menuState(*fixture.main),
              (QStringList{QStringLiteral("导入九十平米摇号数据+"), QStringLiteral("九十平米摇号+"),
                           QStringLiteral("九十平米候补摇号+"), QStringLiteral("导入一百二十平米摇号数据+"),
                           QStringLiteral("一百二十平米摇号+"), QStringLiteral("一百二十平米候补摇号+"),
                           QStringLiteral("导入三居室摇号数据-"), QStringLiteral("三居室摇号-"),
                           QStringLiteral("三居室候补摇号-")}));
    // The new scroll text is in the globals although the line on screen below still shows the old
    // one.
    EXPECT_EQ(globals().ScrollText, QStringLiteral("新字幕"));
    EXPECT_EQ(fixture.main->supportLine()->text(), QStringLiteral("技术支持：Taluvosoft   欢迎光临"));

    // Back to three groups: every group shows again.
    auto again = fixture.openDialog();
    ASSERT_TRUE(again);
    // A second dialog starts from what the first one saved: group type 1 checks the middle button.
    EXPECT_TRUE(option(again.get(), "Option3_1")->isChecked());
    EXPECT_EQ(edit(again.get(), "Text2")->text(), QStringLiteral("九十平米"));
    // Again the choice comes before the names, which it empties.
    QTest::mouseClick(option(again.get(), "Option3_2"), Qt::LeftButton);
    edit(again.get(), "Text2")->setText(QStringLiteral("甲"));
    edit(again.get(), "Text3")->setText(QStringLiteral("乙"));
    edit(again.get(), "Text4")->setText(QStringLiteral("丙"));
    clickConfirm(again.get());
    // The three YJ items belong to the third group, which was hidden a moment ago, so both its new
    // name and its visibility are tested.
    EXPECT_EQ(fixture.main->menuItem(QStringLiteral("YJSYH"))->text(), QStringLiteral("丙摇号"));
    EXPECT_TRUE(fixture.main->menuItem(QStringLiteral("YJSYH"))->isVisible());
    EXPECT_TRUE(fixture.main->menuItem(QStringLiteral("YJSYHSJ"))->isVisible());
}

TEST(SettingsDialog, ClosingByTheFrameChangesNothing)
{
    // The fields are changed but never confirmed, and then the window is closed. The snapshots are
    // taken before the dialog opens, so a change made by opening it would be noticed as well.
    SettingsFixture fixture;
    const QByteArray before = fixture.fileBytes();
    const Globals globalsBefore = globals();
    const QStringList menuBefore = menuState(*fixture.main);
    auto dialog = fixture.openDialog();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(option(dialog.get(), "Option3_0"), Qt::LeftButton);
    edit(dialog.get(), "Text2")->setText(QStringLiteral("改过的名字"));
    edit(dialog.get(), "Text5")->setText(QStringLiteral("别的名称"));
    // close() stands for the button in the window frame; it leaves the result other than Accepted,
    // and no question about unsaved input appears.
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(fixture.fileBytes(), before);
    EXPECT_TRUE(sameGlobals(globals(), globalsBefore));
    EXPECT_EQ(menuState(*fixture.main), menuBefore);
    EXPECT_TRUE(fixture.dialogs.shown.isEmpty());

    // The next opening starts from the file again.
    auto next = fixture.openDialog();
    ASSERT_TRUE(next);
    // The typed name and the choice of one group are gone, so nothing of the closed dialog is
    // carried over to the next.
    EXPECT_EQ(edit(next.get(), "Text2")->text(), QStringLiteral("一居室"));
    EXPECT_TRUE(option(next.get(), "Option3_2")->isChecked());
}

TEST(GroupNameCheck, RefusesNamesThatLeaveAFileName)
{
    // Refused are path separators, a drive colon, wildcards, quotes and other characters that
    // Windows does not allow in file names, the names "." and "..", control characters up to 0x7f
    // and 0x85, a "=" that would split the settings line, and the ending 候补.
    const QStringList unsafe = {
        QStringLiteral("a/b"),        QStringLiteral("..\\x"),    QStringLiteral("C:"), QStringLiteral("一*"),
        QStringLiteral("?"),          QStringLiteral("\"引号\""), QStringLiteral("<a"), QStringLiteral("a>"),
        QStringLiteral("a|b"),        QStringLiteral("."),        QStringLiteral(".."), QStringLiteral("a\tb"),
        QStringLiteral("a\nb"),       QString(QChar(0x7f)),       QString(QChar(0x85)), QStringLiteral("a=b"),
        QStringLiteral("一居室候补"),
    };
    for (const QString &name : unsafe)
        EXPECT_FALSE(GroupNameCheck::problem(name).isEmpty()) << name.toStdString();
    // Accepted are the empty name, which has its own check in the dialog, dots that are more than
    // a folder step such as "..." or ".a", spaces inside a name, full-width brackets, and a
    // character that takes two UTF-16 units.
    const QStringList safe = {
        QString(),
        QStringLiteral("一居室"),
        QStringLiteral("90㎡以下（A区）"),
        QStringLiteral("A.B"),
        QStringLiteral("..."),
        QStringLiteral(".a"),
        QStringLiteral("二 居 室"),
        QStringLiteral("𠀀字"),
    };
    for (const QString &name : safe)
        EXPECT_EQ(GroupNameCheck::problem(name), QString()) << name.toStdString();
}

TEST(SettingsDialog, UnsafeGroupNamesAreRefusedBeforeAnythingChanges)
{
    // One name typed in one field. The message has to contain the mention, so the operator learns
    // which field or which pair of names is meant.
    struct Case
    {
        const char *field;
        QString name;
        bool oneGroup;                  // with one group, Text3 and Text4 are hidden but still checked
        QString mention;                // the field's caption or the clashing names
        QString otherText2 = QString(); // a second name typed in Text2 first
    };
    // "  ..  " is refused although spaces surround it, since names are stored trimmed. The last
    // case types "Room A" and "room a", which differ in case alone and would mean the same file
    // where the file system ignores case.
    const Case cases[] = {
        {"Text2", QStringLiteral("../外面"), false, QStringLiteral("第一组名称")},
        {"Text3", QStringLiteral("二居室\\..\\x"), false, QStringLiteral("第二组名称")},
        {"Text4", QStringLiteral("  ..  "), false, QStringLiteral("第三组名称")},
        {"Text2", QStringLiteral("C:甲"), false, QStringLiteral("第一组名称")},
        {"Text3", QStringLiteral("a\tb"), false, QStringLiteral("第二组名称")},
        {"Text4", QStringLiteral("a|b"), true, QStringLiteral("第三组名称")},
        // Cut at the "=" when read back.
        {"Text2", QStringLiteral("甲=乙"), false, QStringLiteral("第一组名称")},
        {"Text4", QStringLiteral("丙="), true, QStringLiteral("第三组名称")},
        {"Text5", QStringLiteral("经济=适用住房"), false, QStringLiteral("摇号名称")},
        // Two groups that would share files.
        {"Text3", QStringLiteral("一居室候补"), false, QStringLiteral("第二组名称")},
        {"Text3", QStringLiteral("一居室"), false, QStringLiteral("“一居室”和“一居室”")},
        {"Text4", QStringLiteral("room a"), false, QStringLiteral("“Room A”和“room a”"), QStringLiteral("Room A")},
    };
    for (const Case &c : cases) {
        SettingsFixture fixture;
        const QByteArray before = fixture.fileBytes();
        const Globals globalsBefore = globals();
        const QStringList menuBefore = menuState(*fixture.main);
        auto dialog = fixture.openDialog();
        ASSERT_TRUE(dialog);
        // Typed first so that the clash exists when the second name is confirmed; the other cases
        // keep the default name.
        if (!c.otherText2.isEmpty())
            edit(dialog.get(), "Text2")->setText(c.otherText2);
        edit(dialog.get(), c.field)->setText(c.name);
        // The name is typed before its field is hidden, and hiding keeps it. Choosing one group
        // empties Text2, so it is filled again; otherwise the message about an empty name would
        // come first and the hidden field would not be what is tested.
        if (c.oneGroup) {
            QTest::mouseClick(option(dialog.get(), "Option3_0"), Qt::LeftButton);
            edit(dialog.get(), "Text2")->setText(QStringLiteral("一居室"));
        }
        clickConfirm(dialog.get());
        // The operator gets one message per confirmation, and it must be the one about this name.
        ASSERT_EQ(fixture.dialogs.shown.size(), 1) << c.field;
        const QString message = fixture.dialogs.lastText();
        EXPECT_TRUE(message.contains(c.mention)) << message.toStdString();
        EXPECT_EQ(fixture.dialogs.shown[0].title, QStringLiteral("信息系统提示"));
        EXPECT_TRUE(dialog->isVisible()) << c.field;
        EXPECT_EQ(fixture.fileBytes(), before) << c.field;
        EXPECT_TRUE(sameGlobals(globals(), globalsBefore)) << c.field;
        EXPECT_EQ(menuState(*fixture.main), menuBefore) << c.field;
    }
}

TEST(SettingsDialog, UnreadableSettingsAreReportedAndTheDialogDoesNotOpen)
{
    // The program starts with good settings and the file is damaged afterwards. Two empty lines
    // are left and the other five are missing, so the failure belongs to the dialog's load and not
    // to the startup.
    SettingsFixture fixture;
    fixture.app.writeText(QStringLiteral("Parameter.ini"), QStringLiteral("滚动字幕=\r\n摇号形式=\r\n"));
    const Globals globalsBefore = globals();
    const QStringList menuBefore = menuState(*fixture.main);
    SettingsDialog dialog(fixture.services, fixture.main.get());
    // load() shows the error itself and returns false, so a caller has only to give up.
    EXPECT_FALSE(dialog.load());
    ASSERT_EQ(fixture.dialogs.shown.size(), 1);
    EXPECT_TRUE(fixture.dialogs.lastText().contains(QStringLiteral("Parameter.ini")));

    // Through the menu: the error again, no dialog waits, the program goes on unchanged.
    fixture.dialogs.clear();
    // If the dialog opened in spite of the error, this trigger would wait in it. That it returns
    // with one message and no active modal widget shows the command stopped after the failed load.
    fixture.main->menuItem(QStringLiteral("CSSZ"))->trigger();
    ASSERT_EQ(fixture.dialogs.shown.size(), 1);
    EXPECT_EQ(fixture.dialogs.shown[0].icon, Dialogs::Icon::Warning);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(sameGlobals(globals(), globalsBefore));
    EXPECT_EQ(menuState(*fixture.main), menuBefore);
}

TEST(SettingsDialog, FailedWriteIsReportedAndTheDialogStaysOpen)
{
    SettingsFixture fixture;
    const QString file = fixture.services.folder.settingsFile();
    const QByteArray before = fixture.fileBytes();
    auto dialog = fixture.openDialog();
    ASSERT_TRUE(dialog);
    edit(dialog.get(), "Text5")->setText(QStringLiteral("限价房"));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    clickConfirm(dialog.get());
    ASSERT_EQ(fixture.dialogs.shown.size(), 1);
    EXPECT_EQ(fixture.dialogs.shown[0].icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(fixture.dialogs.lastText().contains(QStringLiteral("Parameter.ini")));
    EXPECT_FALSE(fixture.dialogs.texts().contains(QStringLiteral("设置成功！")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(fixture.fileBytes(), before);

    // Once the file can be written again, confirming again saves.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    clickConfirm(dialog.get());
    EXPECT_EQ(fixture.dialogs.lastText(), QStringLiteral("设置成功！"));
    EXPECT_TRUE(fixture.app.readText(QStringLiteral("Parameter.ini"))
                    .endsWith(QStringLiteral("摇号名称=限价房\r\n投影显示身份证号=遮蔽\r\n")));
    EXPECT_EQ(globals().DrawTitle, QStringLiteral("Velmora限价房"));
}

// Parameter.ini is written on a worker: meanwhile 确定 and Esc do nothing and a close of the dialog
// waits; afterwards the file is written (or its failure told) once, and the close is done.
TEST(SettingsDialog, InputDuringTheSaveIsDroppedAndACloseWaitsForIt)
{
    struct Case
    {
        const char *what;
        bool writable;
    };
    for (const Case c : {Case{"the file written", true}, Case{"the file cannot be written", false}}) {
        SCOPED_TRACE(c.what);
        SettingsFixture fixture;
        const QString file = fixture.services.folder.settingsFile();
        const QByteArray before = fixture.fileBytes();
        auto dialog = fixture.openDialog();
        ASSERT_TRUE(dialog);
        edit(dialog.get(), "Text5")->setText(QStringLiteral("限价房"));
        if (!c.writable)
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        bool closedMeanwhile = true;
        qsizetype toldMeanwhile = -1;
        HeldWork held(QStringLiteral("正在保存设置…"), [&] {
            clickConfirm(dialog.get());
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            closedMeanwhile = dialog->close();
            toldMeanwhile = fixture.dialogs.shown.size();
        });
        clickConfirm(dialog.get());
        ASSERT_TRUE(held.acted());
        EXPECT_FALSE(closedMeanwhile);
        EXPECT_EQ(toldMeanwhile, 0);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        ASSERT_EQ(fixture.dialogs.shown.size(), 1) << fixture.dialogs.texts().join(u'|').toStdString();
        EXPECT_FALSE(dialog->isVisible()) << "the close asked for meanwhile is done";
        if (c.writable) {
            EXPECT_EQ(fixture.dialogs.lastText(), QStringLiteral("设置成功！"));
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_TRUE(fixture.app.readText(QStringLiteral("Parameter.ini"))
                            .endsWith(QStringLiteral("摇号名称=限价房\r\n投影显示身份证号=遮蔽\r\n")));
        } else {
            EXPECT_EQ(fixture.dialogs.shown[0].icon, Dialogs::Icon::Warning);
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            EXPECT_EQ(fixture.fileBytes(), before);
        }
    }
}

TEST(SettingsDialog, OpensFromTheMenuAsAModalDialog)
{
    SettingsFixture fixture;
    bool seen = false;
    // Registered before the trigger, which holds this code until the modal dialog closes. A failed
    // ASSERT in the lambda leaves just the lambda, so seen is set after it and tested outside.
    whenModal<SettingsDialog>([&](SettingsDialog *dialog) {
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Taluvosoft 开发"));
        EXPECT_EQ(edit(dialog, "Text5")->text(), QStringLiteral("经济适用住房"));
        edit(dialog, "Text5")->setText(QStringLiteral("公租房"));
        // Confirming closes the dialog, which lets the trigger below return.
        clickConfirm(dialog);
    });
    fixture.main->menuItem(QStringLiteral("CSSZ"))->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(fixture.dialogs.lastText(), QStringLiteral("设置成功！"));
    EXPECT_EQ(globals().DrawTitle, QStringLiteral("Velmora公租房"));
    // No modal dialog may be left behind, as it would block input to the main window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace

// 投影显示身份证号: the dialog shows line 8 (遮蔽 when the file has none), writes the choice as line 8
// and puts it in force at once.
TEST(SettingsDialog, ProjectorIdChoiceIsReadWrittenAndApplied)
{
    const struct
    {
        QString eighth;
        int shown;  // Option2(i) selected when the dialog opens
        int chosen; // the operator's choice
    } cases[] = {
        {QString(), 0, 1},
        {QStringLiteral("投影显示身份证号=完整\r\n"), 1, 0},
        {QStringLiteral("投影显示身份证号=遮蔽\r\n"), 0, 0},
    };
    for (const auto &c : cases) {
        SettingsFixture fixture(settingsText(QStringLiteral("0"), QStringLiteral("2")) + c.eighth);
        EXPECT_EQ(globals().ProjectorFullIds, c.shown == 1);
        auto dialog = fixture.openDialog();
        ASSERT_TRUE(dialog);
        auto *frame = dialog->findChild<QGroupBox *>(QStringLiteral("Frame1_4"));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->title(), QStringLiteral("投影显示身份证号"));
        QRadioButton *options[2];
        const QString captions[] = {QStringLiteral("遮蔽"), QStringLiteral("完整")};
        for (int i = 0; i < 2; ++i) {
            options[i] = dialog->findChild<QRadioButton *>(QStringLiteral("Option2_%1").arg(i));
            ASSERT_TRUE(options[i]);
            EXPECT_EQ(options[i]->text(), captions[i]);
            EXPECT_EQ(options[i]->parent(), frame);
            EXPECT_EQ(options[i]->isChecked(), i == c.shown) << c.eighth.toStdString();
        }
        options[c.chosen]->click();
        clickConfirm(dialog.get());
        EXPECT_EQ(fixture.dialogs.lastText(), QStringLiteral("设置成功！"));
        EXPECT_EQ(fixture.app.readText(QStringLiteral("Parameter.ini")),
                  settingsText(QStringLiteral("0"), QStringLiteral("2")) + QStringLiteral("投影显示身份证号=") +
                      captions[c.chosen] + QStringLiteral("\r\n"));
        EXPECT_EQ(globals().ProjectorFullIds, c.chosen == 1);
    }
}
