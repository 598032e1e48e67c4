#include "MainWindow.h"
#include "Globals.h"
#include "IntervalTimer.h"
#include "ScriptedDialogs.h"
#include "Startup.h"
#include "TempAppFolder.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void addPictures(const TempAppFolder &app, int count, const QString &folder = QStringLiteral("LOOG"))
{
    // Runs even for a count of 0, so MainWindowFixture(0) still leaves an empty LOOG folder that
    // some tests have to remove.
    QDir().mkpath(app.path(folder));
    for (int i = 1; i <= count; ++i) {
        QImage image(40, 30, QImage::Format_RGB32);
        // The red value must stay within 255, so this works for up to 6 pictures (6 * 40 = 240).
        image.fill(QColor(i * 40, 0, 0));
        image.save(app.path(folder + QStringLiteral("/") + QString::number(i) + QStringLiteral(".jpg")), "JPG");
    }
}

struct MainWindowFixture
{
    explicit MainWindowFixture(int pictures)
    {
        // These settings are shared by the whole process; without the reset one test's values
        // would leak into the next.
        globals() = Globals{};
        addPictures(app, pictures);
        // Holds a pointer to this fixture's own dialogs, so the tests declare the fixture before
        // the window and the window is destroyed first.
        services = AppServices{app.folder(), &dialogs, nullptr};
    }
    std::unique_ptr<MainWindow> open()
    {
        auto window = Startup::openMainWindow(services);
        // A failed start gives a null window, which is handed on for the test to check. The fixed
        // size matters to the tests that expect exact label positions.
        if (window)
            window->resize(1024, 768);
        return window;
    }
    TempAppFolder app;
    ScriptedDialogs dialogs;
    AppServices services;
};

// Picture number and support-line visibility after each of the first ticks.
struct RotationCase
{
    int pictures;
    // Must be as long as lineShown, since one tick index reads both lists.
    QList<int> numbers;
    QList<bool> lineShown;
};

TEST(MainWindow, RotationAndSupportLine)
{
    const RotationCase cases[] = {
        {1, {1, 1, 1}, {false, false, false}},
        {2, {1, 2, 1, 2}, {false, false, false, false}},
        {5, {1, 2, 3, 4, 5, 1, 2}, {false, true, true, true, false, false, true}},
    };
    for (const RotationCase &c : cases) {
        MainWindowFixture fixture(c.pictures);
        auto window = fixture.open();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->pictureCount(), c.pictures);
        EXPECT_TRUE(window->shownPicture().endsWith(QStringLiteral("1.jpg")));
        EXPECT_EQ(window->pictureTimer()->interval(), 15000);
        EXPECT_FALSE(window->supportLineTimer()->isTicking());
        for (int tick = 0; tick < c.numbers.size(); ++tick) {
            window->showNextPicture();
            EXPECT_EQ(window->pictureNumber(), c.numbers[tick]) << c.pictures << " pictures, tick " << tick;
            EXPECT_EQ(window->supportLine()->isVisibleTo(window.get()), c.lineShown[tick])
                << c.pictures << " tick " << tick;
            EXPECT_EQ(window->supportLineTimer()->interval(), c.lineShown[tick] ? 20 : 0);
            EXPECT_TRUE(window->shownPicture().endsWith(QString::number(c.numbers[tick]) + QStringLiteral(".jpg")));
        }
        EXPECT_TRUE(fixture.dialogs.shown.isEmpty());
    }
}

TEST(MainWindow, PictureNamesMatchWithoutCaseAndGapsKeepThePicture)
{
    MainWindowFixture fixture(0);
    addPictures(fixture.app, 1, QStringLiteral("loog"));
    QFile::rename(fixture.app.path(QStringLiteral("loog/1.jpg")), fixture.app.path(QStringLiteral("loog/1.JPG")));
    fixture.app.writeBytes(QStringLiteral("loog/cover.JPG"), QByteArray("x"));
    QDir(fixture.app.path(QStringLiteral("LOOG"))).removeRecursively();
    auto window = fixture.open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->pictureCount(), 2); // cover.JPG is counted but never named
    EXPECT_TRUE(window->shownPicture().endsWith(QStringLiteral("1.JPG")));
    window->showNextPicture();
    window->showNextPicture(); // picture 2 does not exist: 1 stays on show
    EXPECT_EQ(window->pictureNumber(), 2);
    EXPECT_TRUE(window->shownPicture().endsWith(QStringLiteral("1.JPG")));
}

TEST(MainWindow, MissingPicturesStartOnAPlainBackgroundAfterAMessage)
{
    MainWindowFixture fixture(0);
    QDir(fixture.app.path(QStringLiteral("LOOG"))).removeRecursively();
    auto window = fixture.open();
    ASSERT_TRUE(window);
    ASSERT_EQ(fixture.dialogs.shown.size(), 1);
    EXPECT_TRUE(fixture.dialogs.lastText().contains(QStringLiteral("LOOG")));
    EXPECT_TRUE(window->shownPicture().isEmpty());
    window->showNextPicture(); // no pictures at all: nothing breaks
}

TEST(MainWindow, SupportLineTextScrollsAndWraps)
{
    MainWindowFixture fixture(3);
    fixture.app.writeText(QStringLiteral("Parameter.ini"),
                          QStringLiteral("滚动字幕=欢迎光临\r\n摇号形式=0\r\n分组类型=2\r\n第一组名称=一居室\r\n"
                                         "第二组名称=二居室\r\n第三组名称=三居室\r\n摇号名称=经济适用住房\r\n"));
    auto window = fixture.open();
    ASSERT_TRUE(window);
    window->show();
    QLabel *label = window->supportLine();
    EXPECT_EQ(label->text(), QStringLiteral("技术支持：Taluvosoft   欢迎光临"));
    EXPECT_EQ(label->x(), 986);
    EXPECT_EQ(label->y(), 768 - label->height() - 6); // 90 twips above the bottom edge
    window->scrollSupportLine();
    window->scrollSupportLine();
    window->scrollSupportLine();
    EXPECT_EQ(label->x(), 982); // 14790 - 60 twips
    for (int i = 0; i < 5000 && label->x() <= 1000; ++i)
        window->scrollSupportLine();
    EXPECT_GT(label->x(), 1000); // came round to just beyond the right edge
    EXPECT_LE(label->x(), 1024 + 7);
}

TEST(MainWindow, EmptyScrollTextLeavesThreeSpaces)
{
    MainWindowFixture fixture(1);
    auto window = fixture.open();
    ASSERT_TRUE(window);
    // With no scroll text the separator stays, so the label still ends in its three spaces.
    EXPECT_EQ(window->supportLine()->text(), QStringLiteral("技术支持：Taluvosoft   "));
}

TEST(MainWindow, MenuCaptionsAndVisibilityFollowTheSettings)
{
    struct Case
    {
        QString groupType;
        QList<bool> shown; // groups 1..3
    };
    // Type 0 shows the first group, 1 the first two and 2 all three; 9 stands for a value beyond
    // the known ones and also shows all.
    const Case cases[] = {
        {QStringLiteral("0"), {true, false, false}},
        {QStringLiteral("1"), {true, true, false}},
        {QStringLiteral("2"), {true, true, true}},
        {QStringLiteral("9"), {true, true, true}},
    };
    for (const Case &c : cases) {
        MainWindowFixture fixture(1);
        fixture.app.writeText(
            QStringLiteral("Parameter.ini"),
            QStringLiteral("滚动字幕=\r\n摇号形式=0\r\n分组类型=") + c.groupType +
                QStringLiteral("\r\n第一组名称=甲组\r\n第二组名称=乙组\r\n第三组名称=丙组\r\n摇号名称=x\r\n"));
        auto window = fixture.open();
        ASSERT_TRUE(window);
        // Same order as the names below: SJ carries the first group's name, EJ the second's and YJ
        // the third's.
        const QString prefixes[] = {QStringLiteral("SJ"), QStringLiteral("EJ"), QStringLiteral("YJ")};
        const QString names[] = {QStringLiteral("甲组"), QStringLiteral("乙组"), QStringLiteral("丙组")};
        for (int g = 0; g < 3; ++g) {
            EXPECT_EQ(window->menuItem(prefixes[g] + QStringLiteral("SYH"))->text(), names[g] + QStringLiteral("摇号"));
            EXPECT_EQ(window->menuItem(prefixes[g] + QStringLiteral("SHBYH"))->text(),
                      names[g] + QStringLiteral("候补摇号"));
            EXPECT_EQ(window->menuItem(prefixes[g] + QStringLiteral("SYHSJ"))->text(),
                      QStringLiteral("导入") + names[g] + QStringLiteral("摇号数据"));
            // A group's three items appear and disappear together.
            for (const QString &suffix : {QStringLiteral("SYH"), QStringLiteral("SHBYH"), QStringLiteral("SYHSJ")})
                EXPECT_EQ(window->menuItem(prefixes[g] + suffix)->isVisible(), c.shown[g])
                    << c.groupType.toStdString() << g;
        }
        // These items do not depend on the group type.
        for (const char *always : {"CSSZ", "QKSJK", "DRSJ", "DCSJK", "TC"})
            EXPECT_TRUE(window->menuItem(QString::fromLatin1(always))->isVisible());
    }
}

TEST(MainWindow, MenuOrderIsTheSystemsOrder)
{
    MainWindowFixture fixture(1);
    auto window = fixture.open();
    ASSERT_TRUE(window);
    QStringList names;
    for (QAction *action : window->popupMenu()->actions())
        names.append(action->objectName());
    EXPECT_EQ(names, (QStringList{QStringLiteral("CSSZ"), QStringLiteral("QKSJK"), QStringLiteral("A"),
                                  QStringLiteral("DRSJ"), QStringLiteral("B"), QStringLiteral("SJSYH"),
                                  QStringLiteral("EJSYH"), QStringLiteral("YJSYH"), QStringLiteral("C"),
                                  QStringLiteral("SJSHBYH"), QStringLiteral("EJSHBYH"), QStringLiteral("YJSHBYH"),
                                  QStringLiteral("D"), QStringLiteral("DCSJK"), QStringLiteral("DCZQJG"),
                                  QStringLiteral("DCGSWY"), QStringLiteral("E"), QStringLiteral("TC")}));
    EXPECT_EQ(window->menuItem(QStringLiteral("TC"))->text(), QStringLiteral("退出系统"));
}

// The projector's picture (1920x1080) and the support line fit every common screen.
TEST(MainWindow, PictureAndSupportLineFitTheScreen)
{
    MainWindowFixture f(0);
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 0));
    picture.save(f.app.path(QStringLiteral("LOOG/1.jpg")), "JPG");
    auto window = f.open();
    ASSERT_TRUE(window);
    window->show();
    for (const QSize size : {QSize(1024, 768), QSize(1366, 768), QSize(1920, 1080), QSize(1280, 1024)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        const QRect picture = window->backgroundRect();
        EXPECT_TRUE(window->rect().contains(picture));
        // Aspect kept, as large as the window allows, centred.
        EXPECT_NEAR(double(picture.width()) / picture.height(), 16.0 / 9.0, 0.01);
        EXPECT_TRUE(picture.width() == size.width() || picture.height() == size.height());
        EXPECT_NEAR(picture.center().x(), window->rect().center().x(), 1);
        EXPECT_NEAR(picture.center().y(), window->rect().center().y(), 1);
        // The support line is whole: nothing below the bottom edge.
        const QRect line = window->supportLine()->geometry();
        EXPECT_LE(line.bottom(), size.height() - 1);
        EXPECT_GE(line.top(), size.height() - 60);
        // What is painted: the picture's green inside, the plain background outside.
        const QImage shot = window->grab().toImage();
        EXPECT_GT(qGreen(shot.pixel(picture.center())), 120);
        if (picture.top() > 2) {
            EXPECT_LT(qGreen(shot.pixel(size.width() / 2, 1)), 60);
        }
    }
}

TEST(MainWindow, MenuOpensFromTheKeyboard)
{
    MainWindowFixture f(3);
    auto window = f.open();
    ASSERT_TRUE(window);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QMenu *menu = window->popupMenu();
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Menu key", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    for (const auto &k : keys) {
        QTest::keyClick(window.get(), k.key, k.modifiers);
        ASSERT_TRUE(menu->isVisible()) << k.name;
        // The first item is current, so the arrows and Enter work at once.
        EXPECT_EQ(menu->activeAction(), window->menuItem(QStringLiteral("CSSZ"))) << k.name;
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible()) << k.name;
    }
    // F10 alone is not the menu key.
    QTest::keyClick(window.get(), Qt::Key_F10);
    EXPECT_FALSE(menu->isVisible());
}

TEST(MainWindow, StopPictureShowEndsTheShowForGood)
{
    MainWindowFixture fixture(5);
    auto window = fixture.open();
    ASSERT_TRUE(window);
    window->showNextPicture();
    window->showNextPicture();
    window->showNextPicture();
    ASSERT_TRUE(window->supportLine()->isVisibleTo(window.get()));
    window->stopPictureShow();
    EXPECT_FALSE(window->pictureTimer()->isTicking());
    EXPECT_FALSE(window->supportLineTimer()->isTicking());
    EXPECT_FALSE(window->supportLine()->isVisibleTo(window.get()));
    EXPECT_TRUE(window->shownPicture().endsWith(QStringLiteral("1.jpg")));
    window->stopPictureShow();
    EXPECT_FALSE(window->pictureTimer()->isTicking());
}

TEST(Startup, MalformedSettingsShowAMessageAndDoNotStart)
{
    MainWindowFixture fixture(1);
    // The second value is not a number and the remaining settings are absent.
    fixture.app.writeText(QStringLiteral("Parameter.ini"), QStringLiteral("滚动字幕=\r\n摇号形式=x\r\n"));
    // open() returns null here, so no window exists to be tested further.
    EXPECT_FALSE(fixture.open());
    // An ASSERT, so that lastText() is read only when there is a message.
    ASSERT_EQ(fixture.dialogs.shown.size(), 1);
    EXPECT_TRUE(fixture.dialogs.lastText().contains(QStringLiteral("Parameter.ini")));
}

} // namespace
