#include "DrawDataFiles.h"
#include "DrawRecord.h"
#include "ImportRecord.h"
#include "ListCopyQueue.h"
#include "ListFingerprint.h"
#include "LongListView.h"
#include "ApplicantImportScreen.h"
#include "MainWindow.h"
#include "ApplicantAndHouseSourcePicker.h"
#include "HouseImportScreen.h"
#include "Globals.h"
#include "MenuCommands.h"
#include "RandomSource.h"
#include "ScriptedDialogs.h"
#include "TempAppFolder.h"
#include "TextFile.h"
#include "ApplicantSourcePicker.h"
#include "HeldWork.h"
#include "WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Paths relative to the temporary application folder. Both belong to the 一居室 group, so they fit
// fixtures with menu choice 1.
const QString kApplicants1 = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
const QString kHouses1 = QStringLiteral("数据库/摇号数据/一居室房源编号.txt");

// Makes n different applicant records. With the prefix 新, i = 7 gives "新7=110101199001010007=社区2":
// the ID grows with i and the community repeats after five. Different prefixes keep stored and new
// rows apart within one list, although their ID numbers are the same.
QStringList applicantLines(int n, const QString &prefix)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines.append(QStringLiteral("%1%2=%3=社区%4").arg(prefix).arg(i).arg(110101199001010000LL + i).arg(i % 5));
    return lines;
}

// Makes n house numbers that go round three buildings while the number keeps rising: i = 0 gives
// A栋101, i = 4 gives B栋105. The rising number keeps them all different.
QStringList houseLines(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines.append(QStringLiteral("%1栋%2").arg(QChar(u'A' + i % 3)).arg(101 + i));
    return lines;
}

// Ends the last line with CR LF too. A stored list has one more CR LF after that, which the tests
// add themselves where they compare with a stored file.
QString crlf(const QStringList &lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Reads column 0 of the model and not what is painted, so rows scrolled out of view are included.
QStringList shownRows(const LongListView *view)
{
    QStringList rows;
    const QAbstractItemModel *model = view->model();
    for (int i = 0; i < model->rowCount(); ++i)
        rows.append(model->index(i, 0).data().toString());
    return rows;
}

// Runs action on the modal window that opens next, from inside its event loop. Polled, as the
// event loop also turns while long steps (the read-back) run before the window opens.
void onNextModal(std::function<void(QWidget *)> action)
{
    // Has to be called before the step that opens the window, because that step does not return
    // until the window has closed. Locals captured by reference must live until then.
    whenModal<QWidget>(std::move(action));
}

// Sets up one application state: the temporary folder, scripted dialogs, a random source and the
// shared globals. menuChoice picks the group from 1 to 3 and drawForm decides which import screen
// the menu opens. A screen must not outlive its fixture, as services points to the fixture's
// dialogs and random source.
struct ScreenFixture
{
    ScreenFixture(int menuChoice = 1, int drawForm = 0)
    {
        // The globals are shared by the whole process, so they are reset first; otherwise a choice
        // made by one test would carry over into the next.
        globals() = Globals{};
        globals().GroupName1 = QStringLiteral("一居室");
        globals().GroupName2 = QStringLiteral("二居室");
        globals().GroupName3 = QStringLiteral("三居室");
        globals().MenuChoice = menuChoice;
        globals().DrawForm = drawForm;
        services = AppServices{app.folder(), &dialogs, &random};
    }
    QString path(const QString &relative) const { return app.path(relative); }

    TempAppFolder app;
    ScriptedDialogs dialogs;
    // A fixed seed makes the shuffles repeatable, so a check that the order has changed cannot
    // fail by chance on some runs.
    SeededRandomSource random{99};
    AppServices services;
};

QList<bool> buttonsVisible(const ImportScreen &screen)
{
    return {screen.button(0)->isVisibleTo(&screen), screen.button(1)->isVisibleTo(&screen),
            screen.button(2)->isVisibleTo(&screen)};
}

TEST(ApplicantImportScreen, LooksAsDesigned)
{
    ScreenFixture f(2);
    ApplicantImportScreen screen(f.services);
    screen.load();
    EXPECT_EQ(screen.objectName(), QStringLiteral("Frmmd"));
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Taluvosoft"));
    EXPECT_TRUE(screen.isModal());
    EXPECT_EQ(screen.size(), QSize(411, 539));
    EXPECT_EQ(screen.applicantTitle()->text(), QStringLiteral("导入二居室摇号人员名单"));
    EXPECT_EQ(screen.applicantTitle()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(screen.applicantTitle()->font().bold());
    EXPECT_EQ(screen.applicantTitle()->font().pixelSize(), 24);
    EXPECT_EQ(screen.applicantCount()->text(), QStringLiteral("共0名"));
    EXPECT_EQ(screen.applicantCount()->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    EXPECT_EQ(screen.applicantCount()->font().pixelSize(), 19);

    LongListView *list = screen.findChild<LongListView *>(QStringLiteral("List1"));
    ASSERT_EQ(list, screen.applicantList());
    EXPECT_EQ(list->size(), QSize(377, 434));
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(128, 128, 255));
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(list->font().pixelSize(), 16);

    const QString captions[] = {QStringLiteral("导入数据"), QStringLiteral("打乱顺序"), QStringLiteral("输入数据库")};
    for (int i = 0; i < 3; ++i) {
        QPushButton *button = screen.findChild<QPushButton *>(QStringLiteral("Command1_%1").arg(i));
        ASSERT_EQ(button, screen.button(i));
        EXPECT_EQ(button->text(), captions[i]);
        EXPECT_GT(button->y(), list->geometry().bottom());
        if (i > 0) {
            EXPECT_GT(button->x(), screen.button(i - 1)->geometry().right());
        }
    }
    // Title, then count, then list.
    EXPECT_LT(screen.applicantTitle()->geometry().bottom(), screen.applicantCount()->y());
    EXPECT_LT(screen.applicantCount()->geometry().bottom(), list->y());

    QFrame *frame = screen.findChild<QFrame *>(QStringLiteral("Frame2"));
    ASSERT_EQ(frame, screen.progressPanel());
    EXPECT_FALSE(frame->isVisibleTo(&screen));
    EXPECT_EQ(frame->palette().color(QPalette::Window), QColor(192, 192, 255));
    EXPECT_TRUE(list->geometry().contains(frame->geometry().center()));
    EXPECT_EQ(frame->findChild<QLabel *>(QStringLiteral("Label6"))->text(), QStringLiteral("正在进行数据导入。。。"));
    EXPECT_EQ(frame->findChild<QProgressBar *>(QStringLiteral("ProgressBar1")), screen.progressBar());

    // No data yet: no question, all three buttons there.
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
    EXPECT_EQ(buttonsVisible(screen), (QList<bool>{true, true, true}));
}

TEST(ApplicantImportScreen, ReadBackAsksWhetherToAddAndNoHidesTheButtons)
{
    for (const bool yes : {true, false}) {
        ScreenFixture f;
        const QStringList stored = applicantLines(120, QStringLiteral("旧"));
        f.app.writeText(kApplicants1, QStringLiteral("\r\n") + crlf(stored) + QStringLiteral("   \r\n"));
        const QByteArray before = f.app.readBytes(kApplicants1);
        f.dialogs.questionAnswers = {yes};
        {
            ApplicantImportScreen screen(f.services);
            screen.load();
            ASSERT_EQ(f.dialogs.shown.size(), 1);
            EXPECT_EQ(f.dialogs.shown[0].kind, QStringLiteral("question"));
            EXPECT_EQ(f.dialogs.shown[0].title, QStringLiteral("信息系统提示"));
            EXPECT_EQ(f.dialogs.shown[0].icon, Dialogs::Icon::Information);
            EXPECT_EQ(f.dialogs.shown[0].text, QStringLiteral("数据库中已有一居室组摇号数据，是否要追加新的数据？"));
            EXPECT_EQ(screen.applicantCount()->text(), QStringLiteral("共120名"));
            EXPECT_EQ(screen.applicantList()->model()->rowCount(), 120);
            EXPECT_EQ(shownRows(screen.applicantList()).first(), DrawDataFiles::displayRow(stored.first()));
            EXPECT_EQ(buttonsVisible(screen), (QList<bool>(3, yes)));
            screen.show();
            screen.close();
        }
        EXPECT_EQ(f.app.readBytes(kApplicants1), before);
    }
}

TEST(ApplicantImportScreen, UnreadableStoredListIsReportedAndProtected)
{
    ScreenFixture f;
    // A good first line followed by a lone 0x80, which is not valid UTF-8, so the list cannot be
    // taken in as a whole.
    f.app.writeBytes(kApplicants1, QByteArray("a=1=b\r\n\x80\r\n"));
    ApplicantImportScreen screen(f.services);
    screen.load();
    // Exactly one dialog, and it is a message: with the list unreadable, the question whether to
    // add to it is not asked.
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.dialogs.shown[0].kind, QStringLiteral("message"));
    EXPECT_TRUE(f.dialogs.shown[0].text.contains(QStringLiteral("申购名单.txt")));
    // With no button left, nothing can be stored over a file whose content the screen could not
    // load.
    EXPECT_EQ(buttonsVisible(screen), (QList<bool>{false, false, false}));
}

TEST(ApplicantImportScreen, ImportShuffleAndStoreThroughTheButtons)
{
    ScreenFixture f;
    const QStringList stored = applicantLines(120, QStringLiteral("旧"));
    f.app.writeText(kApplicants1, crlf(stored));
    QStringList incoming = applicantLines(30, QStringLiteral("新"));
    incoming[0] = QStringLiteral("  ") + incoming[0] + QStringLiteral("  ");
    f.app.writeText(QStringLiteral("source.txt"), crlf(incoming));
    f.dialogs.questionAnswers = {true};

    ApplicantImportScreen screen(f.services);
    screen.load();
    screen.show();

    // "导入数据" opens ApplicantSourcePicker modally over the screen.
    QString pickerName;
    QString pickerTitle;
    f.dialogs.fileAnswers = {f.path(QStringLiteral("source.txt"))};
    onNextModal([&](QWidget *modal) {
        auto *picker = qobject_cast<ApplicantSourcePicker *>(modal);
        ASSERT_TRUE(picker);
        pickerName = picker->objectName();
        pickerTitle = picker->title()->text();
        QTest::mouseClick(picker->button(0), Qt::LeftButton);
        QTest::mouseClick(picker->button(1), Qt::LeftButton);
    });
    QTest::mouseClick(screen.button(0), Qt::LeftButton);
    EXPECT_EQ(pickerName, QStringLiteral("frmsjl"));
    EXPECT_EQ(pickerTitle, QStringLiteral("导入一居室数据"));
    EXPECT_EQ(screen.applicantCount()->text(), QStringLiteral("共150名"));
    EXPECT_EQ(shownRows(screen.applicantList()).mid(120, 1), QStringList{DrawDataFiles::displayRow(incoming[0])});

    // "打乱顺序": new order, the same rows, the shown order is the held order.
    const QStringList before = screen.lists().applicantLines().toStringList();
    QTest::mouseClick(screen.button(1), Qt::LeftButton);
    EXPECT_NE(screen.lists().applicantLines().toStringList(), before);
    EXPECT_EQ(screen.applicantCount()->text(), QStringLiteral("共150名"));
    EXPECT_EQ(shownRows(screen.applicantList()), screen.lists().applicantRows());

    // "输入数据库": the progress panel shows while storing, then the message, then the screen closes.
    bool panelShown = false;
    QString panelText;
    HeldWork held(
        QStringLiteral("正在保存…"),
        [&] {
            panelShown = screen.progressPanel()->isVisible();
            panelText = screen.progressPanel()->findChild<QLabel *>(QStringLiteral("Label6"))->text();
        },
        [&] { return screen.progressPanel()->isVisible(); });
    f.dialogs.clear();
    QTest::mouseClick(screen.button(2), Qt::LeftButton);
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(panelText, QStringLiteral("正在保存…"));
    EXPECT_EQ(screen.progressBar()->maximum(), 150);
    EXPECT_EQ(screen.progressBar()->value(), 150);
    EXPECT_FALSE(screen.progressPanel()->isVisibleTo(&screen));
    // The made-up ID numbers fail the list check; its report comes first and is answered 仍然保存.
    // After the success, the fingerprint of the stored list for the notary, also in the import record.
    ASSERT_EQ(f.dialogs.shown.size(), 3);
    EXPECT_EQ(f.dialogs.shown[0].kind, QStringLiteral("check"));
    EXPECT_EQ(f.dialogs.shown[1].text, QStringLiteral("数据导入成功！"));
    EXPECT_EQ(f.dialogs.shown[1].title, QStringLiteral("信息系统提示"));
    EXPECT_EQ(f.dialogs.shown[1].icon, Dialogs::Icon::Information);
    const QString fingerprint = ListFingerprint::ofFile(f.app.path(kApplicants1), nullptr);
    EXPECT_EQ(f.dialogs.shown[2].text,
              QStringLiteral("请公证人员记录名单指纹：\n申购名单  ") + ListFingerprint::shortForm(fingerprint));
    const DrawRecord::Reading imports = DrawRecord::read(ImportRecord::path(f.app.folder()));
    ASSERT_TRUE(imports.ok());
    ASSERT_EQ(imports.lines.size(), 1);
    EXPECT_EQ(imports.lines[0].value(QStringLiteral("fingerprint")).toString(), fingerprint);
    EXPECT_EQ(imports.lines[0].value(QStringLiteral("lines")).toInteger(), 150);
    // The list's copy is, once the queue has worked, a read-only file of its own with the list's bytes.
    ListCopyQueue::waitAll();
    const QString copy = DrawRecord::listCopyPath(f.app.folder(), fingerprint);
    EXPECT_EQ(ListFingerprint::ofFile(copy, nullptr), fingerprint);
    EXPECT_EQ(QFileInfo(copy).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(f.app.path(kApplicants1)).permissions() & QFileDevice::WriteOwner, QFileDevice::WriteOwner);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(screen.result(), QDialog::Accepted);
    EXPECT_EQ(f.app.readText(kApplicants1),
              crlf(screen.lists().applicantLines().toStringList()) + QStringLiteral("\r\n"));
}

TEST(ApplicantImportScreen, StoreThatCannotCompleteKeepsTheScreenOpen)
{
    struct Case
    {
        const char *name;
        bool importRows;
        bool removeFolder;
        QString message;
    };
    const Case cases[] = {
        {"no rows", false, false, QStringLiteral("没有可以输入数据库的数据，请先导入数据！")},
        {"no draw data folder", true, true, QStringLiteral("摇号数据")},
    };
    for (const Case &c : cases) {
        ScreenFixture f;
        f.app.writeText(QStringLiteral("source.txt"), QStringLiteral("李明=110105199001011232=东门\r\n"));
        ApplicantImportScreen screen(f.services);
        screen.load();
        screen.show();
        if (c.importRows) {
            ASSERT_TRUE(screen.lists().appendApplicantFile(f.path(QStringLiteral("source.txt"))).ok());
        }
        if (c.removeFolder)
            QDir(f.path(QStringLiteral("数据库/摇号数据"))).removeRecursively();
        screen.pressButton(2);
        ASSERT_EQ(f.dialogs.shown.size(), 1) << c.name;
        EXPECT_TRUE(f.dialogs.shown[0].text.contains(c.message))
            << c.name << ": " << f.dialogs.shown[0].text.toStdString();
        EXPECT_TRUE(screen.isVisible()) << c.name;
        EXPECT_FALSE(screen.progressPanel()->isVisibleTo(&screen)) << c.name;
        EXPECT_EQ(buttonsVisible(screen), (QList<bool>{true, true, true})) << c.name;
        EXPECT_FALSE(QFile::exists(f.path(kApplicants1))) << c.name;
    }
}

TEST(ApplicantImportScreen, ClosingWithoutStoringWritesNothingAndEscapeDoesNotClose)
{
    ScreenFixture f;
    f.app.writeText(QStringLiteral("source.txt"), QStringLiteral("李明=1=东门\r\n"));
    ApplicantImportScreen screen(f.services);
    screen.load();
    screen.show();
    ASSERT_TRUE(screen.lists().appendApplicantFile(f.path(QStringLiteral("source.txt"))).ok());
    // QDialog by default rejects on Escape. Here a stray key must not throw away imported rows, so
    // the screen stays and only a real close ends it.
    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_TRUE(screen.isVisible());
    screen.close();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_FALSE(QFile::exists(f.path(kApplicants1)));
}

TEST(HouseImportScreen, LooksAsDesigned)
{
    ScreenFixture f(3, 1);
    HouseImportScreen screen(f.services);
    screen.load();
    EXPECT_EQ(screen.objectName(), QStringLiteral("Frmyhmd"));
    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Taluvosoft"));
    EXPECT_EQ(screen.size(), QSize(797, 541));
    EXPECT_EQ(screen.applicantTitle()->text(), QStringLiteral("导入三居室摇号人员名单"));
    EXPECT_EQ(screen.houseTitle()->text(), QStringLiteral("导入三居室摇号房源编号"));
    EXPECT_EQ(screen.houseTitle()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(screen.houseCount()->text(), QStringLiteral("共0套"));
    EXPECT_EQ(screen.houseCount()->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    EXPECT_EQ(screen.findChild<LongListView *>(QStringLiteral("List2")), screen.houseList());
    EXPECT_EQ(screen.houseList()->size(), screen.applicantList()->size());
    EXPECT_EQ(screen.houseList()->palette().color(QPalette::Base), QColor(128, 128, 255));
    // Applicants left, houses right, buttons in one row under both, in the middle.
    EXPECT_LT(screen.applicantList()->geometry().right(), screen.houseList()->x());
    EXPECT_GT(screen.button(0)->y(), screen.houseList()->geometry().bottom());
    const int rowMiddle = (screen.button(0)->x() + screen.button(2)->geometry().right()) / 2;
    EXPECT_NEAR(rowMiddle, screen.width() / 2, 2);
    // The progress panel lies across both lists.
    EXPECT_LT(screen.progressPanel()->x(), screen.applicantList()->geometry().right());
    EXPECT_GT(screen.progressPanel()->geometry().right(), screen.houseList()->x());
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

TEST(HouseImportScreen, OnlyAHouseListStoredStillAsks)
{
    ScreenFixture f(1, 1);
    f.app.writeText(kHouses1, QStringLiteral("  A栋101  \r\n\r\nA栋102\r\n"));
    f.dialogs.questionAnswers = {false};
    HouseImportScreen screen(f.services);
    screen.load();
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.dialogs.shown[0].text, QStringLiteral("数据库中已有一居室组摇号数据，是否要追加新的数据？"));
    EXPECT_EQ(shownRows(screen.houseList()), (QStringList{QStringLiteral("A栋101"), QStringLiteral("A栋102")}));
    EXPECT_EQ(screen.houseCount()->text(), QStringLiteral("共2套"));
    EXPECT_EQ(screen.applicantCount()->text(), QStringLiteral("共0名"));
    EXPECT_EQ(screen.applicantList()->model()->rowCount(), 0);
    EXPECT_EQ(buttonsVisible(screen), (QList<bool>{false, false, false}));
}

TEST(HouseImportScreen, ImportsBothListsShufflesEachAndStoresBothFiles)
{
    ScreenFixture f(1, 1);
    const QStringList applicants = applicantLines(200, QStringLiteral("申"));
    const QStringList houses = houseLines(180);
    f.app.writeText(QStringLiteral("a.txt"), crlf(applicants));
    f.app.writeText(QStringLiteral("h.txt"), crlf(houses));
    HouseImportScreen screen(f.services);
    screen.load();
    screen.show();

    f.dialogs.fileAnswers = {f.path(QStringLiteral("a.txt")), f.path(QStringLiteral("h.txt"))};
    QString pickerName;
    onNextModal([&](QWidget *modal) {
        auto *picker = qobject_cast<ApplicantAndHouseSourcePicker *>(modal);
        ASSERT_TRUE(picker);
        pickerName = picker->objectName();
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(picker->button(i), Qt::LeftButton);
    });
    screen.pressButton(0);
    EXPECT_EQ(pickerName, QStringLiteral("Frmsjdr"));
    EXPECT_EQ(screen.applicantCount()->text(), QStringLiteral("共200名"));
    EXPECT_EQ(screen.houseCount()->text(), QStringLiteral("共180套"));
    EXPECT_EQ(shownRows(screen.houseList()), houses);

    screen.pressButton(1);
    EXPECT_NE(screen.lists().applicantLines().toStringList(), applicants);
    EXPECT_NE(screen.lists().houseLines().toStringList(), houses);
    EXPECT_EQ(shownRows(screen.applicantList()), screen.lists().applicantRows());
    EXPECT_EQ(shownRows(screen.houseList()), screen.lists().houseLines().toStringList());

    screen.pressButton(2);
    EXPECT_EQ(screen.progressBar()->maximum(), 380);
    EXPECT_TRUE(f.dialogs.texts().contains(QStringLiteral("数据导入成功！")));
    EXPECT_TRUE(f.dialogs.lastText().contains(
        ListFingerprint::shortForm(ListFingerprint::ofFile(f.app.path(kHouses1), nullptr))));
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(f.app.readText(kApplicants1),
              crlf(screen.lists().applicantLines().toStringList()) + QStringLiteral("\r\n"));
    EXPECT_EQ(f.app.readText(kHouses1), crlf(screen.lists().houseLines().toStringList()) + QStringLiteral("\r\n"));
}

TEST(HouseImportScreen, ApplicantsWithoutHousesStoreAnEmptyHouseList)
{
    ScreenFixture f(1, 1);
    f.app.writeText(kHouses1, QStringLiteral("旧房\r\n"));
    f.app.writeText(QStringLiteral("a.txt"), QStringLiteral("李明=1=东门\r\n"));
    f.dialogs.questionAnswers = {true};
    HouseImportScreen screen(f.services);
    screen.load();
    screen.show();
    ASSERT_EQ(screen.lists().houseCount(), 1);
    ASSERT_TRUE(screen.lists().appendApplicantFile(f.path(QStringLiteral("a.txt"))).ok());
    screen.pressButton(2);
    // The read-back house stays: the store writes what the screen holds.
    EXPECT_EQ(f.app.readText(kHouses1), QStringLiteral("旧房\r\n\r\n"));

    ScreenFixture g(1, 1);
    g.app.writeText(QStringLiteral("a.txt"), QStringLiteral("李明=1=东门\r\n"));
    HouseImportScreen fresh(g.services);
    fresh.load();
    fresh.show();
    ASSERT_TRUE(fresh.lists().appendApplicantFile(g.path(QStringLiteral("a.txt"))).ok());
    fresh.pressButton(2);
    EXPECT_TRUE(g.dialogs.texts().contains(QStringLiteral("数据导入成功！")));
    EXPECT_EQ(g.app.readText(kApplicants1), QStringLiteral("李明=1=东门\r\n\r\n"));
    EXPECT_EQ(g.app.readBytes(kHouses1), QByteArray("\r\n"));
}

// The import items of the main window's menu open the screen of the draw form, modally.
TEST(ImportMenu, OpensTheImportScreenOfTheDrawForm)
{
    // Links a menu item and a draw form to the screen and title expected. Form 0 opens the
    // applicant screen; 1 and 7 both open the one with houses, so that screen is not tied to the
    // value 1.
    struct Case
    {
        const char *item;
        int drawForm;
        int menuChoice;
        QString screen;
        QString title;
    };
    const Case cases[] = {
        {"SJSYHSJ", 0, 1, QStringLiteral("Frmmd"), QStringLiteral("导入一居室摇号人员名单")},
        {"EJSYHSJ", 0, 2, QStringLiteral("Frmmd"), QStringLiteral("导入二居室摇号人员名单")},
        {"YJSYHSJ", 1, 3, QStringLiteral("Frmyhmd"), QStringLiteral("导入三居室摇号人员名单")},
        {"SJSYHSJ", 7, 1, QStringLiteral("Frmyhmd"), QStringLiteral("导入一居室摇号人员名单")},
    };
    for (const Case &c : cases) {
        // The menu choice starts at 0, which is none of the expected values, so the value checked
        // below must come from the menu item.
        ScreenFixture f(0, c.drawForm);
        // Existing data does not keep the screen from opening; it asks first.
        f.app.writeText(QStringLiteral("数据库/摇号数据/二居室申购名单.txt"), QStringLiteral("李明=1=东门\r\n"));
        // Used by the 二居室 case alone, as it is the only group here with stored data.
        f.dialogs.questionAnswers = {true};
        MainWindow window(f.services);
        QString opened;
        QString title;
        bool modal = false;
        // Takes its notes while the screen is open and then closes it; without the close, the
        // trigger() below would not return.
        onNextModal([&](QWidget *screen) {
            ASSERT_TRUE(screen);
            opened = screen->objectName();
            modal = screen->isModal();
            title = screen->findChild<QLabel *>(QStringLiteral("Label1"))->text();
            screen->close();
        });
        window.menuItem(QString::fromUtf8(c.item))->trigger();
        EXPECT_EQ(globals().MenuChoice, c.menuChoice) << c.item;
        EXPECT_EQ(opened, c.screen) << c.item;
        EXPECT_TRUE(modal) << c.item;
        EXPECT_EQ(title, c.title) << c.item;
        // One question for choice 2, whose list was written above, and none for the groups without
        // data.
        EXPECT_EQ(f.dialogs.shown.size(), c.menuChoice == 2 ? 1 : 0) << c.item;
    }
}

// Input while a source is read behind the picker: 输入数据库 on the screen, Esc on the picker and
// closing either window are all dropped; the rows read are then stored, each exactly once.
TEST(ApplicantImportScreen, StoreEscapeAndCloseWhileASourceIsReadAreIgnored)
{
    ScreenFixture f;
    const QStringList stored = applicantLines(120, QStringLiteral("旧"));
    const QStringList incoming = applicantLines(30, QStringLiteral("新"));
    f.app.writeText(kApplicants1, crlf(stored));
    f.app.writeText(QStringLiteral("source.txt"), crlf(incoming));
    f.dialogs.questionAnswers = {true};
    ApplicantImportScreen screen(f.services);
    screen.load();
    screen.show();
    const QByteArray before = f.app.readBytes(kApplicants1);

    ApplicantSourcePicker *picker = nullptr;
    const auto pickerPanel = [&]() -> QWidget * {
        return picker ? picker->findChild<QWidget *>(QStringLiteral("BusyPanel")) : nullptr;
    };
    QString caption;
    bool pickerClosed = true;
    bool screenClosed = true;
    HeldWork held(
        QStringLiteral("正在读取…"),
        [&] {
            caption = pickerPanel()->findChild<QLabel *>(QStringLiteral("BusyCaption"))->text();
            QTest::mouseClick(screen.button(2), Qt::LeftButton);
            QTest::keyClick(picker, Qt::Key_Escape);
            pickerClosed = picker->close();
            screenClosed = screen.close();
        },
        [&] { return pickerPanel() && pickerPanel()->isVisible(); });
    f.dialogs.fileAnswers = {f.path(QStringLiteral("source.txt"))};
    onNextModal([&](QWidget *modal) {
        picker = qobject_cast<ApplicantSourcePicker *>(modal);
        ASSERT_TRUE(picker);
        QTest::mouseClick(picker->button(0), Qt::LeftButton);
        QTest::mouseClick(picker->button(1), Qt::LeftButton);
    });
    QTest::mouseClick(screen.button(0), Qt::LeftButton);

    ASSERT_TRUE(held.acted());
    EXPECT_EQ(caption, QStringLiteral("正在读取…"));
    EXPECT_FALSE(pickerClosed);
    EXPECT_FALSE(screenClosed);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.applicantCount()->text(), QStringLiteral("共150名"));
    EXPECT_EQ(shownRows(screen.applicantList()), screen.lists().applicantRows());
    EXPECT_FALSE(f.dialogs.texts().contains(ImportScreen::successMessage()));
    EXPECT_EQ(f.app.readBytes(kApplicants1), before) << "nothing was stored during the read";

    screen.pressButton(2);
    ASSERT_EQ(f.dialogs.texts().count(ImportScreen::successMessage()), 1);
    QStringList onDisk = TextFile::readRecordLines(f.path(kApplicants1)).lines;
    QStringList everyone = stored + incoming;
    std::sort(onDisk.begin(), onDisk.end());
    std::sort(everyone.begin(), everyone.end());
    EXPECT_EQ(onDisk, everyone);
}

// Esc, a second 输入数据库, 打乱顺序 and closing while the lists are stored are all dropped:
// one store, in the order shown, said once and on the disk.
TEST(ApplicantImportScreen, InputDuringTheStoreIsIgnored)
{
    ScreenFixture f;
    const QStringList incoming = applicantLines(150, QStringLiteral("新"));
    f.app.writeText(QStringLiteral("source.txt"), crlf(incoming));
    ApplicantImportScreen screen(f.services);
    screen.load();
    screen.show();
    ASSERT_TRUE(screen.lists().appendApplicantFile(f.path(QStringLiteral("source.txt"))).ok());
    screen.pressButton(1);
    const QStringList order = screen.lists().applicantLines().toStringList();
    ASSERT_NE(order, incoming);

    bool closed = true;
    QStringList rowsWhileStoring;
    HeldWork held(
        QStringLiteral("正在保存…"),
        [&] {
            QTest::keyClick(&screen, Qt::Key_Escape);
            QTest::mouseClick(screen.button(2), Qt::LeftButton);
            QTest::mouseClick(screen.button(1), Qt::LeftButton);
            closed = screen.close();
            screen.reject();
            rowsWhileStoring = shownRows(screen.applicantList());
        },
        [&] { return screen.progressPanel()->isVisible(); });
    f.dialogs.clear();
    screen.pressButton(2);

    ASSERT_TRUE(held.acted());
    EXPECT_FALSE(closed);
    EXPECT_EQ(rowsWhileStoring.size(), 150) << "the list still shows while it is stored";
    EXPECT_EQ(f.dialogs.texts().count(ImportScreen::successMessage()), 1);
    EXPECT_EQ(screen.result(), QDialog::Accepted);
    EXPECT_EQ(screen.lists().applicantLines().toStringList(), order);
    EXPECT_EQ(f.app.readText(kApplicants1), crlf(order) + QStringLiteral("\r\n"));
    const DrawRecord::Reading imports = DrawRecord::read(ImportRecord::path(f.app.folder()));
    ASSERT_TRUE(imports.ok());
    EXPECT_EQ(imports.lines.size(), 1);
}

} // namespace
