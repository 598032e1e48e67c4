#include "DrawScreenFixture.h"

#include "ChineseIdNumber.h"
#include "DrawRecord.h"

#include "ResultDatabase.h"
#include "ResultReport.h"
#include "TextFile.h"
#include "TextLayout.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>

using namespace drawtest;

namespace {

using Fixture = ScreenFixture<DrawScreen>;

// Asked both when going on to the next batch and when leaving with a revealed batch still unsaved.
// Yes keeps the operator on the screen to save, and No discards the batch.
const QString kUnsaved = QStringLiteral("摇号结果还没有保存，是否保存结果！");

TEST(DrawScreen, LoadShowsTheGroupAndIsReadyForBatchOne)
{
    struct Case
    {
        int choice;
        QString group;
        QString title;
        QString currentGroup;
    };
    const Case cases[] = {
        {1, QStringLiteral("一居室"), QStringLiteral("Velmora经济适用住房一居室第1组摇号"), QStringLiteral("一居室")},
        {2, QStringLiteral("一居室"), QStringLiteral("Velmora经济适用住房一居室候补第1组摇号"),
         QStringLiteral("一居室候补")},
        {3, QStringLiteral("二居室"), QStringLiteral("Velmora经济适用住房二居室第1组摇号"), QStringLiteral("二居室")},
        {6, QStringLiteral("三居室"), QStringLiteral("Velmora经济适用住房三居室候补第1组摇号"),
         QStringLiteral("三居室候补")},
    };
    for (const Case &c : cases) {
        Fixture f;
        // Blank lines and lines of spaces between the records are not applicants.
        f.app.writeText(applicantFile(c.group), applicantLine(1) + QStringLiteral("\r\n\r\n   \r\n") +
                                                    applicantLine(2) + QStringLiteral("\r\n") + applicantLine(3) +
                                                    QStringLiteral("\r\n\r\n"));
        f.open(c.choice);
        ASSERT_TRUE(f.loaded) << c.choice;
        EXPECT_EQ(f.pictureShowStops, 1);
        EXPECT_EQ(f.labelText(QStringLiteral("Label1")), c.title);
        EXPECT_EQ(globals().CurrentGroupName, c.currentGroup);
        EXPECT_EQ(f.labelText(QStringLiteral("Label3")), QStringLiteral("3"));
        EXPECT_EQ(f.labelText(QStringLiteral("Label4")), QStringLiteral("18"));
        EXPECT_EQ(f.text4(0)->text(), QStringLiteral("1"));
        EXPECT_EQ(f.text4(1)->text(), QStringLiteral("0"));
        EXPECT_EQ(f.text4(2)->text(), QStringLiteral("18"));
        EXPECT_EQ(f.resultBox()->text(), QStringLiteral(" "));
        EXPECT_EQ(f.screen->resultBoxTop(), 2340);
        EXPECT_EQ(f.session().drawState(), DrawSession::Ready);
        EXPECT_EQ(enabledButtons(f.screen.get()), (QSet<int>{7, 9}));
        EXPECT_FALSE(f.child<QGroupBox>(QStringLiteral("Frame3"))->isVisible());
        EXPECT_FALSE(f.screen->rollTimer()->isTicking());
        EXPECT_FALSE(f.screen->scrollTimer()->isTicking());
        EXPECT_TRUE(f.dialogs.shown.isEmpty());
    }
}

TEST(DrawScreen, ControlsCarryTheirCaptions)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(3));
    f.open();
    const QString captions[] = {QStringLiteral("保存结果"), QStringLiteral("打 印"), QStringLiteral("显示结果"),
                                QStringLiteral("滚 动"),    QStringLiteral("停 止"), QStringLiteral("加 速"),
                                QStringLiteral("减 速"),    QStringLiteral("参 数"), QStringLiteral("下组摇号"),
                                QStringLiteral("退 出")};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.button(i)->text(), captions[i]);
    EXPECT_EQ(f.child<RowBox>(QStringLiteral("Text1"))->text(),
              QStringLiteral("  排序号 姓 名        身  份  证  号    所属社区"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label2_0")), QStringLiteral("本组参选数量      户"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label2_2")), QStringLiteral("本组摇出      户"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label2_5")), QStringLiteral("本组组号是"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label2_3")), QStringLiteral("本组开始序号"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label2_4")), QStringLiteral("本组摇出数量"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label2_1")), QStringLiteral("注：设置“开始序号”应是本组的开始序号减1."));
    EXPECT_EQ(f.child<QGroupBox>(QStringLiteral("Frame3"))->title(), QStringLiteral("参数设置"));
    EXPECT_EQ(f.child<QPushButton>(QStringLiteral("Command1"))->text(), QStringLiteral("确 定"));
    EXPECT_EQ(f.child<QPushButton>(QStringLiteral("Command2"))->text(), QStringLiteral("退 出"));
    EXPECT_TRUE(f.child<QFrame>(QStringLiteral("Frame1")));
    EXPECT_TRUE(f.child<QFrame>(QStringLiteral("Frame2")));
    EXPECT_FALSE(f.screen->findChild<QLabel *>(QStringLiteral("Label5")));
    EXPECT_EQ(f.screen->palette().color(QPalette::Window), QColor(0, 0, 255));
}

// The whole batch by keys: Caps Lock picks and rolls, the ticks change the
// rows, the space bar shows exactly the winners.
TEST(DrawScreen, WholeBatchByKeys)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(20));
    f.open();

    f.key(Qt::Key_CapsLock);
    EXPECT_EQ(f.session().drawState(), DrawSession::Rolling);
    EXPECT_EQ(f.session().winners().size(), 18);
    EXPECT_EQ(f.session().pool().size(), 2);
    EXPECT_EQ(enabledButtons(f.screen.get()), QSet<int>{});
    EXPECT_EQ(f.screen->rollTimer()->interval(), 20);
    EXPECT_TRUE(f.screen->rollTimer()->isTicking());
    EXPECT_TRUE(f.screen->scrollTimer()->isEnabled());
    EXPECT_EQ(f.screen->scrollTimer()->interval(), 0);
    // The pool count on screen is refreshed only by the next batch.
    EXPECT_EQ(f.labelText(QStringLiteral("Label3")), QStringLiteral("20"));

    QStringList seen;
    for (int tick = 0; tick < 5; ++tick) {
        f.screen->rollTick();
        const QStringList rows = f.resultBox()->lines();
        ASSERT_EQ(rows.size(), 14) << "at most 14 rows roll";
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_TRUE(rows[i].startsWith(QString::number(i + 1) + QLatin1Char(' '))) << rows[i].toStdString();
        seen.append(f.resultBox()->text());
    }
    seen.removeDuplicates();
    EXPECT_GT(seen.size(), 1) << "the rolling rows change from tick to tick";

    f.key(Qt::Key_Space);
    EXPECT_EQ(f.session().drawState(), DrawSession::Ready);
    EXPECT_EQ(f.session().saveState(), DrawSession::Unsaved);
    EXPECT_EQ(f.resultBox()->text(), f.shown(f.session().resultText()));
    const QStringList rows = f.resultBox()->lines();
    ASSERT_EQ(rows.size(), 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(rows[i], f.shown(TextLayout::DrawRow(i + 1, f.session().winners().at(i).recordLine)));
    EXPECT_EQ(f.screen->rollTimer()->interval(), 0);
    EXPECT_FALSE(f.screen->rollTimer()->isTicking());
    // The scroll buttons too, so the whole batch can be seen before it is saved.
    EXPECT_EQ(enabledButtons(f.screen.get()), (QSet<int>{0, 2, 3, 4, 8, 9}));

    // A tick that was already queued finds the screen ready and changes nothing.
    f.screen->rollTick();
    EXPECT_EQ(f.resultBox()->text(), f.shown(f.session().resultText()));
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

// The screen sees the two keys whatever control has the focus, and only in
// the state where they apply.
TEST(DrawScreen, KeysReachTheScreenFromAnyControl)
{
    // A space on the focused 退 出 would close the screen, and a closed screen (its secret now
    // revealed in the record) draws no more: the enabled button here is 参 数.
    const QString targets[] = {QStringLiteral("Text2"), QStringLiteral("Text4_2"), QStringLiteral("Command3_7"),
                               QStringLiteral("Frame2"), QStringLiteral("Frmyh")};
    for (const QString &target : targets) {
        Fixture f;
        f.writeApplicants(QStringLiteral("一居室"), applicantLines(20));
        f.open();
        QWidget *to = target == QStringLiteral("Frmyh") ? f.screen.get() : f.child<QWidget>(target);
        if (target == QStringLiteral("Text4_2"))
            f.click(7); // the panel is open and its box has the focus

        f.key(Qt::Key_Space, to); // reveal while ready: nothing
        f.key(Qt::Key_A, to);     // any other key: nothing
        EXPECT_EQ(f.session().drawState(), DrawSession::Ready) << target.toStdString();
        f.key(Qt::Key_CapsLock, to);
        EXPECT_EQ(f.session().drawState(), DrawSession::Rolling) << target.toStdString();
        const QList<DrawSession::Winner> winners = f.session().winners();
        f.key(Qt::Key_CapsLock, to); // start while rolling: nothing
        EXPECT_EQ(f.session().pool().size(), 2) << target.toStdString();
        f.key(Qt::Key_Space, to);
        EXPECT_EQ(f.session().drawState(), DrawSession::Ready) << target.toStdString();
        EXPECT_EQ(f.session().winners().size(), winners.size());
        EXPECT_EQ(f.resultBox()->text(), f.shown(f.session().resultText())) << target.toStdString();
    }
}

// A double click anywhere on the band, on a disabled button too, enables all ten.
TEST(DrawScreen, DoubleClickOnTheBandUnlocksTheButtons)
{
    // The band itself is one target and a button lying on it is the other, because a disabled
    // button could otherwise swallow the double click.
    for (const QString &target : {QStringLiteral("Frame2"), QStringLiteral("Command3_4")}) {
        Fixture f;
        f.writeApplicants(QStringLiteral("一居室"), applicantLines(3));
        f.open();
        QWidget *widget = f.child<QWidget>(target);
        // Guards the case itself: if 停 止 were enabled after loading, the double click would say
        // nothing about disabled buttons. For the band the condition is false from its first half.
        ASSERT_FALSE(target == QStringLiteral("Command3_4") && widget->isEnabled());
        QTest::mouseDClick(widget, Qt::LeftButton);
        EXPECT_EQ(enabledButtons(f.screen.get()).size(), 10) << target.toStdString();
        // Unlocking changes the buttons and must not start a draw.
        EXPECT_EQ(f.session().drawState(), DrawSession::Ready);
        EXPECT_TRUE(f.dialogs.shown.isEmpty());
    }
}

TEST(DrawScreen, StartRefusedWhenThePoolIsTooSmall)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(20));
    f.open();
    f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("21"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label4")), QStringLiteral("21"));
    f.key(Qt::Key_CapsLock);
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.dialogs.shown[0].text, QStringLiteral("本组摇出个数不能大于20，请重新设置！"));
    EXPECT_EQ(f.dialogs.shown[0].title, QStringLiteral("信息系统提示"));
    EXPECT_EQ(f.dialogs.shown[0].icon, Dialogs::Icon::Information);
    EXPECT_EQ(f.session().drawState(), DrawSession::Ready);
    EXPECT_EQ(f.session().pool().size(), 20);
    EXPECT_EQ(enabledButtons(f.screen.get()), (QSet<int>{7, 9}));
    EXPECT_FALSE(f.screen->rollTimer()->isTicking());
    EXPECT_EQ(f.resultBox()->text(), QStringLiteral(" "));

    // Lowering the number lets the same pool be drawn to the last applicant.
    f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("20"));
    f.drawBatch();
    EXPECT_EQ(f.session().pool().size(), 0);
    EXPECT_EQ(f.resultBox()->lines().size(), 20);
}

TEST(DrawScreen, ParametersPanelAppliesOrKeepsItsValues)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(40));
    f.open();
    auto *panel = f.child<QGroupBox>(QStringLiteral("Frame3"));

    f.click(7);
    EXPECT_TRUE(panel->isVisible());
    // Typed but not applied, so the session must keep 18 when the panel is left by its own 退 出.
    f.text4(2)->setText(QStringLiteral("9"));
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(f.session().drawCount(), 18) << "退 出 of the panel applies nothing";

    // The count 5.9 is cut to 5, not rounded to 6. The start number 36 makes the first row number
    // 37.
    f.applyPanel(QStringLiteral("3"), QStringLiteral("36"), QStringLiteral("5.9"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(f.labelText(QStringLiteral("Label1")), QStringLiteral("Velmora经济适用住房一居室第3组摇号"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label4")), QStringLiteral("5"));
    // Applying parameters does not touch the pool, so the label still shows all 40.
    EXPECT_EQ(f.labelText(QStringLiteral("Label3")), QStringLiteral("40"));
    // The height follows the draw count: five rows make 3500 twips, which the scale for this
    // screen size turns into pixels.
    EXPECT_EQ(f.resultBox()->height(), Twips::Scale(f.screen->size()).length(5 * 700)) << "700 twips per row";
    EXPECT_EQ(QApplication::focusWidget(), f.child<QWidget>(QStringLiteral("Text2")));
    // A refused value: the message, the panel stays open, nothing changes.
    const QString refused[] = {QStringLiteral("abc"), QStringLiteral("-1")};
    for (const QString &text : refused) {
        f.dialogs.clear();
        // The batch number 4 and start number 41 are acceptable by themselves and only the count
        // is refused. The title must still say batch 3, so the three values are applied together
        // or not at all.
        f.applyPanel(QStringLiteral("4"), QStringLiteral("41"), text);
        ASSERT_EQ(f.dialogs.shown.size(), 1) << text.toStdString();
        EXPECT_EQ(f.dialogs.shown[0].title, QStringLiteral("信息系统提示"));
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(f.session().drawCount(), 5);
        EXPECT_EQ(f.labelText(QStringLiteral("Label1")), QStringLiteral("Velmora经济适用住房一居室第3组摇号"));
        // Closes the panel, which a refusal leaves open, before the next value is tried or the
        // batch is drawn.
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command2")), Qt::LeftButton);
    }
    f.drawBatch();
    const QStringList rows = f.resultBox()->lines();
    ASSERT_EQ(rows.size(), 5);
    // The rows run from 36 + 1 = 37 to 36 + 5 = 41, which also shows that the refused start number
    // 41 was not taken over.
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("37 ")));
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("41 ")));
}

TEST(DrawScreen, DrawCountZeroRollsNothingAndRevealsAnEmptyBatch)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(5));
    f.open();
    f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"));
    f.key(Qt::Key_CapsLock);
    EXPECT_EQ(f.session().drawState(), DrawSession::Rolling);
    f.screen->rollTick();
    EXPECT_EQ(f.resultBox()->text(), QStringLiteral(" "));
    f.key(Qt::Key_Space);
    EXPECT_EQ(f.resultBox()->text(), QString());
    EXPECT_EQ(f.session().saveState(), DrawSession::Unsaved);
    EXPECT_EQ(f.session().pool().size(), 5);
}

// The enabled buttons after each step of the normal sequence of one batch,
// and the scroll steps between.
TEST(DrawScreen, EnabledButtonsFollowTheBatch)
{
    // All steps share this one screen. The list of 60 covers two batches of 18 with people to
    // spare, so the second start is not refused.
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(60));
    f.open();
    struct Step
    {
        // Names the step in the failure message.
        const char *what;
        // Run once, before the buttons are looked at. The lambdas hold the fixture by reference,
        // so it must be declared before the steps and outlive them.
        std::function<void()> run;
        // The whole set expected to be on after the step, so a button that is wrongly left on
        // fails as much as one that is missing.
        QSet<int> enabled;
    };
    // The order matters, as each step starts from the buttons the one before left. Saving swaps
    // 保存结果 for 打 印, scrolling turns the speed buttons on and 滚 动 and 显示结果 off, and 停 止 reverses
    // that.
    const Step steps[] = {
        {"load", [] {}, {7, 9}},
        {"start key", [&] { f.key(Qt::Key_CapsLock); }, {}},
        {"reveal key", [&] { f.key(Qt::Key_Space); }, {0, 2, 3, 4, 8, 9}},
        {"下组摇号, Yes",
         [&] {
             // Yes means going back to save, so 下组摇号 is then off, and in this sequence saving
             // turns it on again.
             f.dialogs.questionAnswers = {true};
             f.click(8);
         },
         {0, 2, 3, 4, 9}},
        {"保存结果", [&] { f.click(0); }, {1, 2, 3, 4, 8, 9}},
        {"滚 动", [&] { f.click(3); }, {1, 4, 5, 6, 8, 9}},
        {"加 速", [&] { f.click(5); }, {1, 4, 5, 6, 8, 9}},
        {"减 速", [&] { f.click(6); }, {1, 4, 5, 6, 8, 9}},
        {"停 止", [&] { f.click(4); }, {1, 2, 3, 8, 9}},
        {"显示结果", [&] { f.click(2); }, {1, 2, 3, 8, 9}},
        {"下组摇号", [&] { f.click(8); }, {7, 9}},
        {"start key", [&] { f.key(Qt::Key_CapsLock); }, {}},
        {"double click on the band",
         [&] { QTest::mouseDClick(f.child<QWidget>(QStringLiteral("Frame2")), Qt::LeftButton); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Step &step : steps) {
        step.run();
        // The sets are compared as descriptions, so a failure prints readable text.
        EXPECT_EQ(describe(enabledButtons(f.screen.get())), describe(step.enabled)) << step.what;
    }
    EXPECT_EQ(f.session().drawState(), DrawSession::Rolling) << "unlocking changes nothing but the buttons";
}

TEST(DrawScreen, ScrollSpeedSteps)
{
    struct Case
    {
        const char *presses; // s 滚动, + 加速, - 减速, x 停止, r 显示结果, u unlock (no interval change)
        QList<int> intervals;
    };
    const Case cases[] = {
        {"s++++++", {300, 250, 200, 150, 100, 50, 1}},
        {"-", {0}},
        {"s---", {300, 350, 400, 450}},
        {"+", {1}},
        {"s+++++++-", {300, 250, 200, 150, 100, 50, 1, 1, 51}},
        {"sxx", {300, 0, 0}},
        {"sur", {300, 300, 0}},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.writeApplicants(QStringLiteral("一居室"), applicantLines(3));
        f.open();
        f.screen->unlockButtons();
        for (int i = 0; c.presses[i]; ++i) {
            const char press = c.presses[i];
            if (press == 'u')
                f.screen->unlockButtons();
            else
                f.click(press == 's' ? 3 : press == '+' ? 5 : press == '-' ? 6 : press == 'x' ? 4 : 2);
            EXPECT_EQ(f.screen->scrollTimer()->interval(), c.intervals[i]) << c.presses << " press " << i;
        }
    }
}

TEST(DrawScreen, SlowDownStopsAtTheLongestInterval)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(3));
    f.open();
    f.screen->unlockButtons();
    f.click(3);
    for (int i = 0; i < 1400; ++i)
        f.screen->slowDown();
    EXPECT_EQ(f.screen->scrollTimer()->interval(), DrawScreen::kSlowestScroll);
}

// The result box glides up 50 twips a tick, wraps to 10000 once it has left the
// top, and 显示结果 takes it home; the widget follows the twips through the scale.
TEST(DrawScreen, ResultBoxScrollsAndReturnsHome)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(10));
    f.open(1, QSize(1920, 1080));
    f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3"));
    f.drawBatch();
    f.click(0);
    f.click(3);
    const Twips::Scale scale(QSize(1920, 1080));
    const int home = f.resultBox()->y();
    EXPECT_EQ(home, scale.y(2340));
    f.screen->scrollTick();
    EXPECT_EQ(f.screen->resultBoxTop(), 2290);
    EXPECT_EQ(f.resultBox()->y(), scale.y(2290));
    // 2340 down to -2110 (below -2100) takes 89 steps; the next tick wraps.
    for (int i = 1; i < 89; ++i)
        f.screen->scrollTick();
    EXPECT_EQ(f.screen->resultBoxTop(), -2110);
    f.screen->scrollTick();
    EXPECT_EQ(f.screen->resultBoxTop(), 10000);
    EXPECT_EQ(f.resultBox()->y(), scale.y(10000));
    f.click(4);
    f.click(2);
    EXPECT_EQ(f.screen->resultBoxTop(), 2340);
    EXPECT_EQ(f.resultBox()->y(), home);
    EXPECT_EQ(f.screen->scrollTimer()->interval(), 0);
}

TEST(DrawScreen, NextBatchAsksAboutAnUnsavedBatch)
{
    for (bool saveFirst : {true, false}) {
        Fixture f;
        f.writeApplicants(QStringLiteral("一居室"), applicantLines(40));
        f.open();
        f.drawBatch();
        f.dialogs.questionAnswers = {saveFirst};
        f.click(8);
        ASSERT_EQ(f.dialogs.shown.size(), 1);
        EXPECT_EQ(f.dialogs.shown[0].kind, QStringLiteral("question"));
        EXPECT_EQ(f.dialogs.shown[0].text, kUnsaved);
        EXPECT_EQ(f.dialogs.shown[0].title, QStringLiteral("信息系统提示"));
        if (saveFirst) {
            EXPECT_EQ(enabledButtons(f.screen.get()), (QSet<int>{0, 2, 3, 4, 9}));
            EXPECT_EQ(f.session().batchNumber(), 1);
            EXPECT_EQ(f.resultBox()->text(), f.shown(f.session().resultText()));
        } else {
            // Discarded: recorded as such, the next batch is prepared, the winners stay out of the pool.
            const QString discarded = f.app.readText(QStringLiteral("数据库/中签数据/一居室作废名单.txt"));
            EXPECT_EQ(discarded.count(QStringLiteral("作废\r\n")), 18);
            EXPECT_EQ(f.session().batchNumber(), 2);
            EXPECT_EQ(f.labelText(QStringLiteral("Label1")), QStringLiteral("Velmora经济适用住房一居室第2组摇号"));
            EXPECT_EQ(f.text4(0)->text(), QStringLiteral("2"));
            EXPECT_EQ(f.text4(1)->text(), QStringLiteral("18"));
            EXPECT_EQ(f.labelText(QStringLiteral("Label3")), QStringLiteral("22"));
            EXPECT_EQ(f.resultBox()->text(), QStringLiteral(" "));
            EXPECT_EQ(enabledButtons(f.screen.get()), (QSet<int>{7, 9}));
            // Nothing is left unsaved: leaving needs no question.
            f.dialogs.clear();
            f.click(9);
            EXPECT_TRUE(f.dialogs.shown.isEmpty());
            EXPECT_FALSE(f.screen->isVisible());
        }
    }
}

TEST(DrawScreen, ExitAsksAboutAnUnsavedBatch)
{
    for (bool answerYes : {true, false}) {
        Fixture f;
        f.writeApplicants(QStringLiteral("一居室"), applicantLines(20));
        // Read before the screen opens, to show later that drawing alone does not change the list
        // on disk.
        const QByteArray before = f.app.readBytes(applicantFile(QStringLiteral("一居室")));
        f.open();
        f.drawBatch();
        const QSet<int> buttons = enabledButtons(f.screen.get());
        // Yes stays on the screen and No leaves it, so the expected visibility further down equals
        // the answer.
        f.dialogs.questionAnswers = {answerYes};
        f.click(9);
        ASSERT_EQ(f.dialogs.shown.size(), 1);
        EXPECT_EQ(f.dialogs.shown[0].text, kUnsaved);
        EXPECT_EQ(f.screen->isVisible(), answerYes);
        if (answerYes) {
            EXPECT_EQ(enabledButtons(f.screen.get()), buttons);
            // The winners are out of the pool in memory by now, but the file keeps all 20 until
            // the batch is saved or discarded.
            EXPECT_EQ(f.app.readBytes(applicantFile(QStringLiteral("一居室"))), before);
        } else {
            // Leaving without saving discards the batch on the record: out of the list, into the discard file.
            EXPECT_EQ(f.app.readBytes(applicantFile(QStringLiteral("一居室"))),
                      TextFile::encode(crlfList(f.session().pool())));
            EXPECT_TRUE(QFile::exists(f.app.path(QStringLiteral("数据库/中签数据/一居室作废名单.txt"))));
        }
        // Holds for both answers: a batch reaches the winners file by being saved, and neither
        // staying nor discarding does that.
        EXPECT_FALSE(QFile::exists(f.app.path(winnersFile(QStringLiteral("一居室")))));
    }
}

// Nothing was drawn, so there is nothing to ask about.
TEST(DrawScreen, ExitWithoutAnUnsavedBatchClosesAtOnce)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(3));
    f.open();
    f.click(9);
    EXPECT_FALSE(f.screen->isVisible());
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

// Closing the window other than by 退 出 asks the same question, so a
// revealed batch is never dropped by accident.
TEST(DrawScreen, ClosingTheWindowAsksAboutAnUnsavedBatch)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(20));
    f.open();
    f.drawBatch();
    // The first close is turned down by Yes and leaves the screen open with its batch. The second,
    // answered No, goes through on the same screen.
    f.dialogs.questionAnswers = {true};
    f.screen->close();
    EXPECT_TRUE(f.screen->isVisible());
    EXPECT_EQ(f.dialogs.lastText(), kUnsaved);
    f.dialogs.questionAnswers = {false};
    f.screen->close();
    EXPECT_FALSE(f.screen->isVisible());
}

TEST(DrawScreen, ActivationGivesTheFocusBoxTheFocus)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(3));
    f.open();
    f.screen->activateWindow();
    // Keyboard focus can be checked reliably only in an active window, so the test stops here if
    // the window never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.screen.get()));
    f.click(7);
    // Moves the focus away first; without that the last check could pass with the focus never
    // having moved.
    f.text4(1)->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), f.text4(1));
    // Every press of the band gives the focus back to the focus box.
    f.click(7); // 参 数 again
    EXPECT_EQ(QApplication::focusWidget(), f.child<QWidget>(QStringLiteral("Text2")));
}

// The design is scaled uniformly and centred: the same picture on any screen.
TEST(DrawScreen, LayoutScalesUniformly)
{
    // Three different shapes, 4:3, 16:9 and 5:4. A layout that stretched width and height
    // separately would pass on one of them at most.
    const QSize sizes[] = {QSize(1024, 768), QSize(1920, 1080), QSize(1280, 1024)};
    for (const QSize &size : sizes) {
        Fixture f;
        f.writeApplicants(QStringLiteral("一居室"), applicantLines(3));
        f.open(1, size);
        const Twips::Scale scale(size);
        const QRect box = f.resultBox()->geometry();
        EXPECT_EQ(box.topLeft(), QPoint(scale.x(885), scale.y(2340))) << size.width();
        EXPECT_EQ(box.width(), scale.length(14280));
        // Loading sizes the box for the default count of 18, so it is 12600 twips high.
        EXPECT_EQ(box.height(), scale.length(18 * 700));
        EXPECT_EQ(f.resultBox()->linePitch(), scale.length(700));
        const QWidget *band = f.child<QWidget>(QStringLiteral("Frame2"));
        // The band runs across the real screen from edge to edge, while its buttons keep to the
        // scaled design, from 0 to 15360 twips.
        EXPECT_EQ(band->width(), size.width());
        // QRect::bottom() is the last row inside the rectangle, so a band that touches the lower
        // edge ends at the height less one.
        EXPECT_EQ(band->geometry().bottom(), size.height() - 1);
        for (int i = 0; i < 10; ++i) {
            // A button's geometry is relative to the band and has to be moved by the band's
            // position to compare it with the screen.
            const QRect r = f.button(i)->geometry().translated(band->pos());
            EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(r)) << size.width() << " button " << i;
            EXPECT_GE(r.left(), scale.x(0));
            EXPECT_LE(r.right(), scale.x(15360));
        }
        // Fonts grow with the screen.
        EXPECT_EQ(f.resultBox()->font().pixelSize(),
                  Twips::font(Twips::monoFamily(), 26.25, true, scale.factor()).pixelSize());
        EXPECT_EQ(f.child<QLabel>(QStringLiteral("Label1"))->font().pixelSize(),
                  Twips::font(Twips::sansFamily(), 36, true, scale.factor()).pixelSize());
    }
}

// The heading's column words stand over the columns of the rows as the screen shows them: both
// are in the 2:1 font, and names of two, three and four characters, 18- and 15-digit ID numbers,
// masked or whole, leave every field starting in the same column, under its word.
TEST(DrawScreen, HeadingStandsOverTheRowColumns)
{
    struct Row
    {
        const char16_t *name;
        const char16_t *id;
    };
    const Row cases[] = {
        {u"李明", u"123456789012345678"}, {u"王小五", u"12345678901234567X"}, {u"欧阳晓峰", u"123456789012345"}};
    for (const QSize &size : {QSize(1024, 768), QSize(1920, 1080)}) {
        for (const bool fullIds : {false, true}) {
            Fixture f;
            f.writeApplicants(QStringLiteral("一居室"), applicantLines(3));
            globals().ProjectorFullIds = fullIds;
            f.open(1, size);
            const RowBox *heading = f.child<RowBox>(QStringLiteral("Text1"));
            const RowBox *rows = f.resultBox();
            const QFontMetrics metrics(rows->font());
            EXPECT_EQ(heading->font(), rows->font());
            EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("李")), 2 * metrics.horizontalAdvance(QLatin1Char('0')));
            const QString headingText = heading->text();
            auto headingX = [&](const QString &word) {
                return heading->x() + metrics.horizontalAdvance(headingText.left(headingText.indexOf(word)));
            };
            // The last 号 of the heading: the first one ends 排序号.
            const int idWordEnd =
                heading->x() + metrics.horizontalAdvance(headingText.left(headingText.lastIndexOf(u'号') + 1));
            QSet<int> idColumns;
            for (const Row &c : cases) {
                const QString name = QString::fromUtf16(c.name);
                const QString id =
                    fullIds ? QString::fromUtf16(c.id) : ChineseIdNumber::masked(QString::fromUtf16(c.id));
                const QString row = f.shown(
                    TextLayout::DrawRow(19, name + u'=' + QString::fromUtf16(c.id) + QStringLiteral("=东门社区")));
                SCOPED_TRACE(row.toStdString());
                ASSERT_TRUE(row.contains(id));
                auto rowX = [&](const QString &field) {
                    return rows->x() + metrics.horizontalAdvance(row.left(row.indexOf(field)));
                };
                auto rowEnd = [&](const QString &field) { return rowX(field) + metrics.horizontalAdvance(field); };
                EXPECT_EQ(headingX(QStringLiteral("姓")), rowX(name.left(1)));
                EXPECT_EQ(headingX(QStringLiteral("所属社区")), rowX(QStringLiteral("东门社区")));
                EXPECT_GE(rowX(QStringLiteral("19")), headingX(QStringLiteral("排序号")));
                EXPECT_LE(rowEnd(QStringLiteral("19")),
                          headingX(QStringLiteral("排序号")) + metrics.horizontalAdvance(QStringLiteral("排序号")));
                // The ID word lies over the numbers, with as much of them on either side.
                idColumns.insert(rowX(id));
                EXPECT_LE(rowX(id), headingX(QStringLiteral("身")));
                if (id.size() >= 16) {
                    const int wordEnd = idWordEnd;
                    EXPECT_GE(rowEnd(id), wordEnd);
                    if (id.size() == 18) {
                        EXPECT_EQ(headingX(QStringLiteral("身")) - rowX(id), rowEnd(id) - wordEnd);
                    }
                }
            }
            EXPECT_EQ(idColumns.size(), 1);
        }
    }
}

TEST(DrawScreen, MalformedLinesAreReportedAndTheScreenStillOpens)
{
    Fixture f;
    // The second line has no equal sign and so cannot be split into a name, an ID card number and
    // a community.
    f.writeApplicants(QStringLiteral("一居室"), {applicantLine(1), QStringLiteral("只有名字"), applicantLine(3)});
    f.open();
    ASSERT_TRUE(f.loaded);
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    // The message counts lines from 1, so the operator can find the line in the file.
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("第2行"))) << f.dialogs.lastText().toStdString();
    // The malformed line is reported and still counted in the pool.
    EXPECT_EQ(f.labelText(QStringLiteral("Label3")), QStringLiteral("3"));
}

// No list is written, so opening fails with a single message that names the file it looked for.
TEST(DrawScreen, LoadFailsWithAMessageWhenTheListIsMissing)
{
    Fixture f;
    f.open();
    EXPECT_FALSE(f.loaded);
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("一居室申购名单.txt")))
        << f.dialogs.lastText().toStdString();
}

} // namespace

namespace {

// Reads a table straight from the database file rather than through the screen, so the tests see
// what was really stored.
QList<ResultRow> tableRows(const TempAppFolder &app, ResultDatabase::Table table)
{
    QList<ResultRow> rows;
    QString error;
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. If reading
    // fails the test is marked failed and the caller gets whatever rows were read.
    EXPECT_TRUE(ResultDatabase(app.folder().databaseFile()).readRows(table, &rows, &error)) << error.toStdString();
    return rows;
}

// Two saved batches: the second is numbered on from the first, and the
// winners file, the table and the applicant list agree with the screen.
TEST(DrawScreen, SaveThenNextBatchNumbersOn)
{
    // The list shrinks from 50 to 32 to 14 over the two batches.
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(50));
    f.open();
    f.drawBatch();
    // Kept now, because the session's text belongs to the second batch by the time the winners
    // file is checked.
    const QString firstRows = f.session().resultText();
    f.click(0);
    EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.lastText().toStdString();
    EXPECT_EQ(f.session().saveState(), DrawSession::NothingUnsaved);
    f.click(8);
    EXPECT_TRUE(f.dialogs.shown.isEmpty()) << "a saved batch needs no question";
    EXPECT_EQ(f.labelText(QStringLiteral("Label1")), QStringLiteral("Velmora经济适用住房一居室第2组摇号"));
    EXPECT_EQ(f.labelText(QStringLiteral("Label3")), QStringLiteral("32"));
    f.drawBatch();
    const QStringList second = f.resultBox()->lines();
    ASSERT_EQ(second.size(), 18);
    // The first batch ended at 18, so the second runs from 19 to 36.
    EXPECT_TRUE(second.first().startsWith(QStringLiteral("19 ")));
    EXPECT_TRUE(second.last().startsWith(QStringLiteral("36 ")));
    f.click(0);

    // The second save is added after the first, and each batch's text is followed by a line break.
    EXPECT_EQ(f.app.readText(winnersFile(QStringLiteral("一居室"))),
              firstRows + QStringLiteral("\r\n") + f.session().resultText() + QStringLiteral("\r\n"));
    EXPECT_EQ(f.app.readBytes(applicantFile(QStringLiteral("一居室"))), TextFile::encode(crlfList(f.session().pool())));
    EXPECT_EQ(f.session().pool().size(), 14);
    const QList<ResultRow> saved = tableRows(f.app, ResultDatabase::Table::Results);
    ASSERT_EQ(saved.size(), 36);
    // The numbers run on across the batches in the table too, rather than starting again at 1.
    for (int i = 0; i < 36; ++i) {
        EXPECT_EQ(saved[i].number, TextLayout::NumberText(i + 1));
        EXPECT_EQ(saved[i].category, QStringLiteral("一居室"));
    }
    // Index 18 is row 19, the first of the second batch, whose winners the session now holds.
    EXPECT_EQ(saved[18].content, TextLayout::ResultLine(f.session().winners().first().recordLine));
}

// A save that fails writes nothing and leaves the batch savable; saving again
// once the fault is mended stores the batch exactly once.
TEST(DrawScreen, FailedSaveLeavesTheBatchSavable)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
    // Compared after the failed save, to show that the applicants were not taken off the list.
    const QByteArray listBefore = f.app.readBytes(applicantFile(QStringLiteral("一居室")));
    f.open();
    f.drawBatch();
    // Removing the winners folder after the draw makes the save fail while the batch is already on
    // screen.
    ASSERT_TRUE(QDir(f.app.path(QStringLiteral("数据库/中签数据"))).removeRecursively());

    f.click(0);
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.dialogs.shown[0].icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("中签数据"))) << f.dialogs.lastText().toStdString();
    EXPECT_EQ(f.session().saveState(), DrawSession::Unsaved);
    // These are the buttons of a freshly revealed batch, so the failure leaves 保存结果 ready to be
    // pressed again.
    EXPECT_EQ(enabledButtons(f.screen.get()), (QSet<int>{0, 2, 3, 4, 8, 9}));
    // The list and the table are checked as well as the message, because a save that stopped half
    // way could have changed one of them.
    EXPECT_EQ(f.app.readBytes(applicantFile(QStringLiteral("一居室"))), listBefore);
    EXPECT_TRUE(tableRows(f.app, ResultDatabase::Table::Results).isEmpty());

    ASSERT_TRUE(QDir().mkpath(f.app.path(QStringLiteral("数据库/中签数据"))));
    f.click(0);
    // The messages were not cleared, so a count of 1 means the second save added none.
    EXPECT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_EQ(f.session().saveState(), DrawSession::NothingUnsaved);
    EXPECT_EQ(enabledButtons(f.screen.get()), (QSet<int>{1, 2, 3, 4, 8, 9}));
    // One copy of the batch here and 18 rows in the table show that nothing of the failed attempt
    // was kept and then written twice.
    EXPECT_EQ(f.app.readText(winnersFile(QStringLiteral("一居室"))), f.session().resultText() + QStringLiteral("\r\n"));
    EXPECT_EQ(tableRows(f.app, ResultDatabase::Table::Results).size(), 18);
}

// The operator's own files beside the lists and the winners file, with the
// names a save's undo copies used to have, stay as they are through saves.
TEST(DrawScreen, SavesLeaveTheOperatorsOwnFilesAlone)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(50));
    const QStringList own = {QStringLiteral("数据库/摇号数据/一居室申购名单.txt.bak"),
                             QStringLiteral("数据库/中签数据/一居室中签名单.txt.bak"),
                             QStringLiteral("数据库/中签数据/.一居室中签名单.txt.bak~")};
    for (const QString &file : own)
        f.app.writeText(file, QStringLiteral("操作员自己的文件\r\n"));
    f.open();
    // Two saves, so that the second also runs with a winners file already there. The last click on
    // 下组摇号 prepares a third batch with 14 left, which is not refused because no draw is started.
    for (int batch = 0; batch < 2; ++batch) {
        f.drawBatch();
        f.click(0);
        EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.lastText().toStdString();
        f.click(8);
    }
    for (const QString &file : own)
        EXPECT_EQ(f.app.readText(file), QStringLiteral("操作员自己的文件\r\n")) << file.toStdString();
    // The full listing is compared, so a working file left behind by a save would fail the test
    // too. Hidden files are included because one of the operator's names starts with a dot.
    EXPECT_EQ(QDir(f.app.path(QStringLiteral("数据库/摇号数据"))).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("一居室申购名单.txt"), QStringLiteral("一居室申购名单.txt.bak")}));
    EXPECT_EQ(QDir(f.app.path(QStringLiteral("数据库/中签数据"))).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".一居室中签名单.txt.bak~"), QStringLiteral("一居室中签名单.txt"),
                           QStringLiteral("一居室中签名单.txt.bak")}));
}

// 打 印 refills the printed table and shows the sheet in a preview; a second
// print replaces both.
TEST(DrawScreen, PrintShowsTheSheetInAPreview)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
    f.open();
    // Sets the page so that the printer check passes whatever the default printer of the machine
    // uses.
    f.screen->printer()->setPageLayout(ResultReport::a4Portrait());
    f.drawBatch();
    f.click(0);
    // Kept to show after the prints that the saved results were not touched.
    const QList<ResultRow> savedBefore = tableRows(f.app, ResultDatabase::Table::Results);
    f.click(1);
    EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.lastText().toStdString();
    const QList<ResultRow> printed = tableRows(f.app, ResultDatabase::Table::Printed);
    ASSERT_EQ(printed.size(), 18);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(printed[i].number, TextLayout::NumberText(i + 1));
        EXPECT_EQ(printed[i].content, TextLayout::ResultLine(f.session().winners().at(i).recordLine));
        EXPECT_EQ(printed[i].category, QStringLiteral("一居室"));
        // This draw assigns no houses, so the column is empty.
        EXPECT_EQ(printed[i].house, QString());
    }
    // A QPointer turns null when its object is deleted, so the old preview can be tested further
    // down without touching freed memory.
    QPointer<QPrintPreviewDialog> first = f.screen->preview();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("DataReport1"));
    EXPECT_TRUE(first->isVisible());
    auto *pages = first->findChild<QPrintPreviewWidget *>();
    ASSERT_TRUE(pages);
    EXPECT_GE(pages->pageCount(), 1) << "the sheet was painted into the preview";
    EXPECT_EQ(enabledButtons(f.screen.get()), (QSet<int>{1, 2, 3, 4, 8, 9})) << "printing changes no button";

    f.click(1);
    // Still 18 and not 36: the printed table is emptied before it is filled again.
    EXPECT_EQ(tableRows(f.app, ResultDatabase::Table::Printed).size(), 18);
    EXPECT_EQ(tableRows(f.app, ResultDatabase::Table::Results), savedBefore) << "printing saves nothing";
    EXPECT_FALSE(first) << "the earlier preview is replaced";
    ASSERT_TRUE(f.screen->preview());
    f.screen->preview()->close();
}

// Printing before saving stays possible, but the sheet says it is not saved.
TEST(DrawScreen, PrintBeforeSavingMarksTheSheetUnsaved)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
    f.open();
    f.screen->printer()->setPageLayout(ResultReport::a4Portrait());
    f.drawBatch();
    f.screen->unlockButtons();
    f.click(1);
    ASSERT_TRUE(f.screen->preview());
    EXPECT_EQ(f.screen->preview()->windowTitle(), QStringLiteral("一居室中签结果（未保存）"));
    f.click(0);
    f.click(1);
    ASSERT_TRUE(f.screen->preview());
    EXPECT_EQ(f.screen->preview()->windowTitle(), QStringLiteral("一居室中签结果"));
    f.screen->preview()->close();
}

// "Print to file" from the preview writes the sheet through the report's PDF path, so the file's
// text layer carries the characters painted (一, not the radical ⼀ Qt's engine would name).
TEST(DrawScreen, PrintingThePreviewToAFileGivesARightTextLayer)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
    f.open();
    f.screen->printer()->setPageLayout(ResultReport::a4Portrait());
    f.drawBatch();
    f.click(0);
    f.click(1);
    ASSERT_TRUE(f.screen->preview());
    auto *pages = f.screen->preview()->findChild<QPrintPreviewWidget *>();
    ASSERT_TRUE(pages);
    const QString pdf = f.app.path(QStringLiteral("打印.pdf"));
    f.screen->printer()->setOutputFormat(QPrinter::PdfFormat);
    f.screen->printer()->setOutputFileName(pdf);
    pages->print();
    EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.lastText().toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("一居室中签结果"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QChar(0x2F00))) << printed.toStdString();
    f.screen->preview()->close();
}

// The sheet needs A4 portrait: otherwise the warning and the printer set-up
// come first, and the preview opens only when the operator chose A4 portrait.
TEST(DrawScreen, PrintChecksThePrinterForA4Portrait)
{
    struct Case
    {
        const char *what;
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
        // Whether the scripted set-up changes the page. When false, the set-up is shown but the
        // printer stays as it was, so no preview may follow.
        bool operatorChoosesA4Portrait;
        bool warned;
        bool previewed;
    };
    const Case cases[] = {
        {"A4 portrait", QPageSize::A4, QPageLayout::Portrait, false, false, true},
        {"Letter, left so", QPageSize::Letter, QPageLayout::Portrait, false, true, false},
        {"A4 landscape, left so", QPageSize::A4, QPageLayout::Landscape, false, true, false},
        {"Letter, A4 portrait chosen", QPageSize::Letter, QPageLayout::Portrait, true, true, true},
        {"A4 landscape, A4 portrait chosen", QPageSize::A4, QPageLayout::Landscape, true, true, true},
    };
    for (const Case &c : cases) {
        // A fresh screen for each case, so that no page setting or preview carries over.
        Fixture f;
        f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
        f.open();
        QPrinter *printer = f.screen->printer();
        printer->setPageSize(QPageSize(c.size));
        printer->setPageOrientation(c.orientation);
        if (c.operatorChoosesA4Portrait) {
            // Runs in place of the printer set-up dialog and changes the printer it is given, as
            // an operator would.
            f.dialogs.choosePrinter = [](QPrinter *p) {
                p->setPageSize(QPageSize(QPageSize::A4));
                p->setPageOrientation(QPageLayout::Portrait);
            };
        }
        f.drawBatch();
        f.click(0);
        f.click(1);
        // Collected in the order shown, so the check covers both that the warning comes before the
        // set-up and that a correct page brings neither.
        QStringList kinds;
        for (const ScriptedDialogs::Shown &shown : f.dialogs.shown)
            kinds.append(shown.kind);
        EXPECT_EQ(kinds, c.warned ? QStringList({QStringLiteral("message"), QStringLiteral("printer")}) : QStringList())
            << c.what;
        if (c.warned) {
            EXPECT_EQ(f.dialogs.shown[0].text, QStringLiteral("请设置打印页面为纵向，纸张为A4！"));
            // This message has the application's name as its title and no icon, unlike the
            // screen's other messages, which use 信息系统提示.
            EXPECT_EQ(f.dialogs.shown[0].title, QApplication::applicationDisplayName());
            EXPECT_EQ(f.dialogs.shown[0].icon, Dialogs::Icon::None);
        }
        EXPECT_EQ(f.screen->preview() != nullptr, c.previewed) << c.what;
        // The table is refilled before the printer is looked at.
        EXPECT_EQ(tableRows(f.app, ResultDatabase::Table::Printed).size(), 18) << c.what;
        if (f.screen->preview())
            f.screen->preview()->close();
    }
}

// Without a printer installed the default printer prints to PDF on A4
// portrait: the sheet still opens in the preview at once.
TEST(DrawScreen, DefaultPrinterNeedsNoSetUp)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
    f.open();
    // Ends the test as skipped when a printer is installed, since its default paper could be
    // something other than A4.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed; its paper is the operator's choice";
    f.drawBatch();
    f.click(0);
    f.click(1);
    // The page is left as the screen set it up, so an empty list means neither the warning nor the
    // set-up was needed.
    EXPECT_TRUE(f.dialogs.shown.isEmpty()) << f.dialogs.lastText().toStdString();
    ASSERT_TRUE(f.screen->preview());
    f.screen->preview()->close();
}

// Masking is for the hall only: a batch saved while the screen masks the ID numbers and one
// saved while it shows them whole are stored alike, in full, in the winners file, the table
// and the record: exactly the rows the session drew.
TEST(DrawScreen, MaskedIdsOnTheScreenLeaveEveryStoredFileWhole)
{
    Fixture f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(50));
    f.open();
    QStringList batches;
    QStringList lines;
    for (const bool fullIds : {false, true}) {
        globals().ProjectorFullIds = fullIds;
        if (!batches.isEmpty())
            f.click(8);
        f.drawBatch();
        const QString rows = f.session().resultText();
        EXPECT_EQ(f.resultBox()->text(), f.shown(rows));
        // Every ID number of the batch, whole on the screen only when set so.
        for (const QString &line : f.session().resultItems()) {
            const QString id = line.section(u'=', 1, 1);
            EXPECT_EQ(f.resultBox()->text().contains(id), fullIds) << id.toStdString();
            EXPECT_EQ(f.resultBox()->text().contains(ChineseIdNumber::masked(id)), !fullIds) << id.toStdString();
            lines.append(line);
        }
        f.click(0);
        EXPECT_EQ(f.session().saveState(), DrawSession::NothingUnsaved);
        batches.append(rows);
    }
    // The winners file: the session's rows of both batches, as DrawRow makes them from the lines.
    const QStringList stored = f.app.readText(winnersFile(QStringLiteral("一居室"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(stored.size(), 37);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(stored[i], TextLayout::DrawRow(i + 1, lines[i]));
    EXPECT_EQ(stored.mid(0, 36).join(QStringLiteral("\r\n")), batches.join(QStringLiteral("\r\n")));
    // The table: ResultLine of each line, with its full number.
    const QList<ResultRow> table = tableRows(f.app, ResultDatabase::Table::Results);
    ASSERT_EQ(table.size(), 36);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(table[i].content, TextLayout::ResultLine(lines[i]));
    // The record: each batch's rows as drawn.
    QFile record(f.screen->recordedDraw().record().path());
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    QStringList recordedBatches;
    for (const QByteArray &json : record.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(json).object();
        if (!event.contains(QLatin1String("rows")))
            continue;
        QStringList rows;
        for (const QJsonValue &row : event.value(QLatin1String("rows")).toArray())
            rows.append(row.toString());
        if (recordedBatches.isEmpty() || recordedBatches.last() != rows.join(QStringLiteral("\r\n")))
            recordedBatches.append(rows.join(QStringLiteral("\r\n")));
    }
    EXPECT_EQ(recordedBatches, batches);
    // Nothing stored holds a mask.
    for (const QString &file : {winnersFile(QStringLiteral("一居室")), applicantFile(QStringLiteral("一居室"))})
        EXPECT_FALSE(f.app.readText(file).contains(QStringLiteral("********"))) << file.toStdString();
}

// The start key's question over a revealed batch goes where it hides no row in sight: for a
// short batch below its rows, for a full screen of rows over the button band or the top band.
TEST(DrawScreen, RestartQuestionHidesNoRow)
{
    for (const int count : {3, 18}) {
        for (const QSize &size : {QSize(1024, 768), QSize(1920, 1080)}) {
            Fixture f;
            f.writeApplicants(QStringLiteral("一居室"), applicantLines(60));
            f.open(1, size);
            f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), QString::number(count));
            f.drawBatch();
            f.dialogs.questionAnswers = {true};
            f.key(Qt::Key_CapsLock);
            ASSERT_EQ(f.dialogs.shown.size(), 1);
            const RowBox *rows = f.resultBox();
            const int bandTop = f.child<QWidget>(QStringLiteral("Frame2"))->y();
            const int topBand = f.child<QWidget>(QStringLiteral("Frame1"))->height();
            const QVariantList areas = f.screen->property(Dialogs::freeAreasProperty()).toList();
            ASSERT_EQ(areas.size(), 2);
            for (int i = 0; i < count; ++i) {
                // What is in sight of the row: the bands cover the rest.
                const QRect row = QRect(rows->x(), rows->y() + i * rows->linePitch(), rows->width(), rows->linePitch())
                                      .intersected(QRect(0, topBand, size.width(), bandTop - topBand));
                if (row.isEmpty())
                    continue;
                for (const QVariant &area : areas)
                    EXPECT_FALSE(area.toRect().intersects(row)) << count << " row " << i;
            }
            // The box goes in the middle of the first area that holds it.
            const QRect first = areas.first().toRect();
            const QSize box(400, std::min(first.height(), 90));
            const QPoint at = Dialogs::placeIn({first, areas.last().toRect()}, box);
            EXPECT_TRUE(first.contains(QRect(at, box))) << count;
        }
    }
}

} // namespace
