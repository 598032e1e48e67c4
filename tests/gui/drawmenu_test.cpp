#include "DayFolder.h"
#include "DrawScreenFixture.h"

#include "MainWindow.h"
#include "HouseDrawScreen.h"
#include "MenuCommands.h"
#include "Startup.h"
#include "HeldWork.h"

#include <QAction>
#include <QDir>
#include <QLabel>

using namespace drawtest;

namespace {

// The main window as the program starts it, with a picture to show.
struct MenuFixture
{
    MenuFixture()
    {
        globals() = Globals{};
        DayFolder::writePicture(app);
        services = AppServices{app.folder(), &dialogs, &random};
        window = Startup::openMainWindow(services);
        EXPECT_TRUE(window);
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
    void choose(const QString &item) const { window->menuItem(item)->trigger(); }
    QList<DrawScreen *> screens() const
    {
        QList<DrawScreen *> open;
        for (DrawScreen *screen : window->findChildren<DrawScreen *>()) {
            if (screen->isVisible())
                open.append(screen);
        }
        return open;
    }

    TempAppFolder app;
    ScriptedDialogs dialogs;
    SeededRandomSource random{7};
    AppServices services;
    std::unique_ptr<MainWindow> window;
};

struct Case
{
    const char *item;
    int drawForm;
    bool applicants; // the group's applicant list exists
    bool houses;     // the group's house list exists
    int menuChoice;
    const char *opens; // "Frmyh", "Frmyhfy", or "" with the message
    QString message;
};

TEST(DrawMenu, CommandsOpenTheScreenOrAskForTheImport)
{
    const QString group1Missing = QStringLiteral("数据库中一居室组摇号数据，请导入该组数据！");
    const Case cases[] = {
        {"EJSYH", 0, true, false, 3, "Frmyh", {}},
        {"SJSYH", 0, false, true, 1, "", group1Missing},
        {"SJSYH", 1, true, true, 1, "Frmyhfy", {}},
        {"SJSYH", 1, false, false, 1, "", group1Missing},
        {"SJSHBYH", 1, true, false, 2, "Frmyhfy", {}},
        {"SJSHBYH", 0, true, false, 2, "Frmyh", {}},
        {"SJSHBYH", 1, false, true, 2, "", QStringLiteral("数据库中一居室候补组摇号数据，请导入该组数据！")},
        {"YJSYH", 0, false, false, 5, "", QStringLiteral("数据库中三居室组摇号数据，请导入该组数据！")},
        {"YJSHBYH", 0, false, false, 6, "", QStringLiteral("数据库中三居室候补组摇号数据，请导入该组数据！")},
        {"EJSHBYH", 0, true, false, 4, "Frmyh", {}},
        // Any draw form other than 0 is the house draw.
        {"SJSYH", 7, true, true, 1, "Frmyhfy", {}},
    };
    for (const Case &c : cases) {
        MenuFixture f;
        globals().DrawForm = c.drawForm;
        const int group = QString::fromLatin1(c.item).startsWith(QLatin1String("SJ"))   ? 1
                          : QString::fromLatin1(c.item).startsWith(QLatin1String("EJ")) ? 2
                                                                                        : 3;
        const QString name = globals().groupName(group);
        if (c.applicants)
            f.app.writeText(applicantFile(name), crlfList(applicantLines(30)));
        if (c.houses)
            f.app.writeText(houseFile(name), crlfList({QStringLiteral("1-101"), QStringLiteral("1-102")}));
        globals().MenuChoice = 99;

        f.choose(QString::fromLatin1(c.item));
        EXPECT_EQ(globals().MenuChoice, c.menuChoice) << c.item;
        const QList<DrawScreen *> open = f.screens();
        if (QByteArray(c.opens).isEmpty()) {
            EXPECT_TRUE(open.isEmpty()) << c.item;
            ASSERT_EQ(f.dialogs.shown.size(), 1) << c.item;
            EXPECT_EQ(f.dialogs.shown[0].text, c.message);
            EXPECT_EQ(f.dialogs.shown[0].title, QStringLiteral("信息系统提示"));
            EXPECT_EQ(f.dialogs.shown[0].icon, Dialogs::Icon::Information);
            EXPECT_TRUE(f.window->pictureTimer()->isTicking()) << "the picture show goes on";
        } else {
            ASSERT_EQ(open.size(), 1) << c.item;
            EXPECT_EQ(open[0]->objectName(), QString::fromLatin1(c.opens)) << c.item;
            EXPECT_EQ(qobject_cast<HouseDrawScreen *>(open[0]) != nullptr, QByteArray(c.opens) == "Frmyhfy");
            EXPECT_TRUE(open[0]->isFullScreen());
            EXPECT_FALSE(open[0]->isModal());
            EXPECT_FALSE(f.window->pictureTimer()->isTicking()) << "the draw screen stops the picture show";
            EXPECT_EQ(globals().CurrentGroupName, c.menuChoice % 2 == 0 ? name + QStringLiteral("候补") : name);
        }
    }
}

// While a draw screen is open, the same draw command only brings it to the
// front; another draw (the other kind of the group, or another group) is
// refused with a message until the open one is left: nothing is loaded and
// the open screen keeps its group, kind and batch.
TEST(DrawMenu, AnOpenScreenIsBroughtToTheFrontOrMustBeLeftFirst)
{
    for (int drawForm : {0, 1}) {
        MenuFixture f;
        globals().DrawForm = drawForm;
        f.app.writeText(applicantFile(QStringLiteral("一居室")), crlfList(applicantLines(30)));
        f.app.writeText(applicantFile(QStringLiteral("二居室")), crlfList(applicantLines(10)));
        QStringList houses;
        for (int i = 0; i < 20; ++i)
            houses.append(QStringLiteral("1-%1").arg(101 + i));
        f.app.writeText(houseFile(QStringLiteral("一居室")), crlfList(houses));
        f.choose(QStringLiteral("SJSYH"));
        ASSERT_EQ(f.screens().size(), 1);
        DrawScreen *screen = f.screens().first();
        // The hall's order first: the commitment shown, the notary's numbers confirmed.
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("CommitmentShown")), Qt::LeftButton);
        screen->findChild<QLineEdit *>(QStringLiteral("NotaryNumbers"))->setText(QStringLiteral("7 3 9 1 4 6"));
        f.dialogs.questionAnswers = {true};
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("NotaryNumbersConfirm")), Qt::LeftButton);
        f.dialogs.clear();
        QTest::keyClick(screen->findChild<QWidget *>(QStringLiteral("Text2")), Qt::Key_CapsLock);
        ASSERT_EQ(screen->session().drawState(), DrawSession::Rolling);

        f.choose(QStringLiteral("SJSYH"));
        EXPECT_TRUE(f.dialogs.shown.isEmpty()) << "the screen asked for is only brought to the front";
        for (const char *other : {"SJSHBYH", "EJSYH"}) {
            f.dialogs.clear();
            f.choose(QString::fromLatin1(other));
            ASSERT_EQ(f.dialogs.shown.size(), 1) << other;
            EXPECT_EQ(f.dialogs.lastText(), QStringLiteral("请先退出正在进行的一居室摇号")) << other;
            EXPECT_EQ(globals().MenuChoice, 1) << other;
            ASSERT_EQ(f.screens().size(), 1);
            EXPECT_EQ(f.screens().first(), screen);
            EXPECT_EQ(screen->session().drawState(), DrawSession::Rolling);
            EXPECT_EQ(screen->session().currentGroupName(), QStringLiteral("一居室"));
            EXPECT_EQ(globals().CurrentGroupName, QStringLiteral("一居室"));
        }

        // Once closed, the next command opens the screen afresh.
        QTest::keyClick(screen->findChild<QWidget *>(QStringLiteral("Text2")), Qt::Key_Space);
        f.dialogs.questionAnswers = {false};
        screen->exitDraw();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(f.screens().isEmpty());
        f.choose(QStringLiteral("SJSHBYH"));
        ASSERT_EQ(f.screens().size(), 1);
        EXPECT_EQ(f.screens().first()->session().currentGroupName(), QStringLiteral("一居室候补"));
        EXPECT_EQ(f.screens().first()->session().pool().size(), 12) << "the discarded batch is out of the list";
        // The alternate screen open, the normal draw is refused by the alternate's name.
        f.dialogs.clear();
        f.choose(QStringLiteral("SJSYH"));
        EXPECT_EQ(f.dialogs.lastText(), QStringLiteral("请先退出正在进行的一居室候补摇号"));
        f.screens().first()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The draw screen is shown full screen as soon as its controls are built, with the panel of
// the work on it, while the lists are still being read; a load that then fails leaves no screen.
TEST(DrawMenu, TheScreenIsShownWithItsPanelWhileTheListsAreRead)
{
    const QString caption = QStringLiteral("正在打开摇号界面…");
    enum class List { Plain, WithALongLine, Broken };
    int plainRowFont = 0;
    for (const List kind : {List::Plain, List::WithALongLine, List::Broken}) {
        SCOPED_TRACE(int(kind));
        const bool broken = kind == List::Broken;
        MenuFixture f;
        globals().DrawForm = 0;
        QStringList lines = applicantLines(30);
        if (kind == List::WithALongLine)
            lines[7] += QString(60, QChar(0x793E)); // a community name far wider than the rows' box
        QByteArray list = TextFile::encode(crlfList(lines));
        const QString brokenLine = QStringLiteral("第%1行").arg(list.count('\n') + 1);
        if (broken)
            list += "\x81\x20=1=x\r\n"; // no GB18030 character: the list cannot be read
        f.app.writeBytes(applicantFile(QStringLiteral("一居室")), list);
        const auto panelOn = [&](QWidget *screen) {
            for (const QLabel *label : screen->findChildren<QLabel *>()) {
                if (label->text() == caption && label->isVisible())
                    return true;
            }
            return false;
        };
        bool shownWhileRead = false;
        bool panelWhileRead = false;
        bool bandPlacedWhileRead = false;
        HeldWork held(
            caption,
            [&] {
                const QList<DrawScreen *> open = f.screens();
                shownWhileRead = open.size() == 1 && open[0]->isFullScreen();
                panelWhileRead = open.size() == 1 && panelOn(open[0]);
                // What does not depend on the lists is placed for the screen while they are read.
                const QWidget *band =
                    open.size() == 1 ? open[0]->findChild<QWidget *>(QStringLiteral("Frame2")) : nullptr;
                bandPlacedWhileRead = band && band->width() == open[0]->width();
            },
            [&] { return f.screens().size() == 1 && panelOn(f.screens().first()); });
        f.choose(QStringLiteral("SJSYH"));
        ASSERT_TRUE(held.acted());
        EXPECT_TRUE(shownWhileRead);
        EXPECT_TRUE(panelWhileRead);
        EXPECT_TRUE(bandPlacedWhileRead);
        if (broken) {
            EXPECT_TRUE(f.screens().isEmpty());
            ASSERT_EQ(f.dialogs.shown.size(), 1);
            EXPECT_TRUE(f.dialogs.shown[0].text.contains(brokenLine)) << f.dialogs.shown[0].text.toStdString();
        } else {
            ASSERT_EQ(f.screens().size(), 1);
            DrawScreen *screen = f.screens().first();
            EXPECT_FALSE(panelOn(screen));
            EXPECT_EQ(screen->session().pool().size(), 30);
            EXPECT_TRUE(f.dialogs.shown.isEmpty());
            // The rows are placed for the lists as read: a long line takes a smaller font.
            const QWidget *heading = screen->findChild<QWidget *>(QStringLiteral("Text1"));
            ASSERT_TRUE(heading);
            if (kind == List::Plain)
                plainRowFont = heading->font().pixelSize();
            else
                EXPECT_LT(heading->font().pixelSize(), plainRowFont);
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
