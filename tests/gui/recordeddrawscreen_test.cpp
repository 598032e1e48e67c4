#include "DrawScreenFixture.h"

#include "DrawRecord.h"
#include "HouseDrawScreen.h"
#include "ListFingerprint.h"
#include "RecordVerifier.h"
#include "ResultReport.h"

#include <QDir>
#include <QJsonObject>
#include <QPrintPreviewDialog>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QPrinter>
#include <QJsonObject>

using namespace drawtest;

// A lottery day through the real draw screens leaves a record that the
// verifier accepts, with the notary's numbers and the discards in it.
namespace {

// Numbers run upwards from 3-201, so a count of 20 ends at 3-220 and has no duplicates.
QStringList houseNumbers(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("3-%1").arg(201 + i));
    return lines;
}

// Keeps the order of the lines in the record, so a test can compare the whole course of a day. A
// line without an event name gives an empty string and would show up in the comparison.
QStringList events(const QString &record)
{
    QStringList names;
    for (const QJsonObject &line : DrawRecord::read(record).lines)
        names.append(line.value(QStringLiteral("event")).toString());
    return names;
}

TEST(RecordedDrawScreen, AHouseDrawDayLeavesARecordTheVerifierAccepts)
{
    ScreenFixture<HouseDrawScreen> f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(25));
    f.writeHouses(QStringLiteral("一居室"), houseNumbers(20));
    const QString listFingerprint =
        ListFingerprint::ofFile(f.app.path(applicantFile(QStringLiteral("一居室"))), nullptr);
    f.open();
    ASSERT_TRUE(f.loaded);
    const RecordedDraw &draw = f.screen->recordedDraw();
    // What the notary notes before the first batch: the list fingerprints and the commitment.
    const QString shown = f.labelText(QStringLiteral("Verification"));
    EXPECT_TRUE(shown.contains(ListFingerprint::shortForm(listFingerprint))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(ListFingerprint::shortForm(draw.commitment()))) << shown.toStdString();
    EXPECT_EQ(draw.notaryNumbers(), QStringLiteral("7 3 9 1 4 6"));
    f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("3"));
    f.key(Qt::Key_CapsLock);
    EXPECT_FALSE(f.child<QWidget>(QStringLiteral("OpeningPanel"))->isVisible());
    f.key(Qt::Key_Space);
    f.click(0); // 保存结果
    f.screen->printer()->setPageLayout(ResultReport::a4Portrait());
    f.click(1); // 打 印
    f.click(8); // 下组摇号
    f.key(Qt::Key_CapsLock);
    f.key(Qt::Key_Space);
    f.dialogs.questionAnswers = {false}; // not saved: the batch is discarded
    f.click(8);
    f.applyPanel(QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("3"));
    f.key(Qt::Key_CapsLock);
    f.key(Qt::Key_Space);
    f.click(0);
    const QString record = draw.record().path();
    f.click(9); // 退 出

    EXPECT_EQ(events(record),
              QStringList(
                  {QStringLiteral("opened"), QStringLiteral("commitmentShown"), QStringLiteral("notaryNumbers"),
                   QStringLiteral("parametersApplied"), QStringLiteral("batchStarted"), QStringLiteral("batchRevealed"),
                   QStringLiteral("batchSaving"), QStringLiteral("batchSaved"), QStringLiteral("sheetPrinted"),
                   QStringLiteral("batchStarted"), QStringLiteral("batchRevealed"), QStringLiteral("batchDiscarded"),
                   QStringLiteral("parametersApplied"), QStringLiteral("batchStarted"), QStringLiteral("batchRevealed"),
                   QStringLiteral("batchSaving"), QStringLiteral("batchSaved"), QStringLiteral("closed")}));
    const RecordVerifier::Result result = RecordVerifier::verifyFolder(f.app.folder());
    EXPECT_TRUE(result.ok) << result.report.join(u'\n').toStdString();
    EXPECT_TRUE(result.report.join(u'\n').contains(QStringLiteral("作废：2")))
        << result.report.join(u'\n').toStdString();
}

TEST(RecordedDrawScreen, AnUnsavedBatchLeftAtExitIsRecordedAsDiscardedAndTheSecretRevealed)
{
    ScreenFixture<DrawScreen> f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
    f.open();
    ASSERT_TRUE(f.loaded);
    // Taken before button 9 closes the screen, since the record is read after that.
    const QString record = f.screen->recordedDraw().record().path();
    f.key(Qt::Key_CapsLock);
    f.key(Qt::Key_Space);
    f.dialogs.questionAnswers = {false};
    f.click(9);
    const QStringList names = events(record);
    ASSERT_GE(names.size(), 2);
    // The discard has to be written before the closing entry; the events in front of these two are
    // covered by the verifier.
    EXPECT_EQ(names.mid(names.size() - 2), QStringList({QStringLiteral("batchDiscarded"), QStringLiteral("closed")}));
    EXPECT_TRUE(RecordVerifier::verifyRecord(record).ok);
}

TEST(RecordedDrawScreen, AScreenKilledWhileRollingReopensWithTheSameBatchReadyToSave)
{
    ScreenFixture<DrawScreen> f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
    f.open();
    ASSERT_TRUE(f.loaded);
    f.key(Qt::Key_CapsLock);
    const QString rows = f.session().resultText();
    // Killed while the names roll: the window goes without its close handling.
    f.screen.reset();

    f.dialogs.clear();
    f.open();
    ASSERT_TRUE(f.loaded);
    EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("第1批"))) << f.dialogs.lastText().toStdString();
    EXPECT_EQ(f.resultBox()->text(), f.shown(rows));
    // As after the reveal key: the notary can scroll through the whole batch before it is saved,
    // and the screen says the batch is the restored one until it is.
    EXPECT_EQ(enabledButtons(f.screen.get()), QSet<int>({0, 2, 3, 4, 8, 9}));
    const auto title = [&f] { return f.child<QLabel>(QStringLiteral("Label1"))->text(); };
    EXPECT_TRUE(title().startsWith(QStringLiteral("恢复的第1批"))) << title().toStdString();
    EXPECT_FALSE(f.child<QWidget>(QStringLiteral("OpeningPanel"))->isVisible());
    // 保存结果 double-clicked saves once and leaves the band of a save.
    auto *save = f.child<QPushButton>(QStringLiteral("Command3_0"));
    // A real double click: press and release (the save), then the double-click press and its release.
    QTest::mouseClick(save, Qt::LeftButton);
    const QPointF centre = QRectF(save->rect()).center();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, centre, save->mapToGlobal(centre), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(save, &doubleClick);
    QTest::mouseRelease(save, Qt::LeftButton);
    EXPECT_EQ(enabledButtons(f.screen.get()), QSet<int>({1, 2, 3, 4, 8, 9}));
    EXPECT_FALSE(title().startsWith(QStringLiteral("恢复"))) << title().toStdString();
    EXPECT_EQ(f.app.readText(winnersFile(QStringLiteral("一居室"))), rows + QStringLiteral("\r\n"));
    f.click(9);
    EXPECT_TRUE(RecordVerifier::verifyFolder(f.app.folder()).ok);
}

// The hall's order through the real screen: the commitment in full first, the notary's numbers
// only after it was shown (or printed on the 摇号公示单), then fixed and shown large.
TEST(RecordedDrawScreen, TheNotarysNumbersAreTakenOnlyAfterTheFullCommitmentWasShownOrPrinted)
{
    for (const bool printed : {false, true}) {
        SCOPED_TRACE(printed ? "printed" : "declared shown");
        ScreenFixture<DrawScreen> f;
        f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
        f.enterNotaryNumbers = false;
        f.open();
        ASSERT_TRUE(f.loaded);
        const RecordedDraw &draw = f.screen->recordedDraw();
        EXPECT_TRUE(f.child<QWidget>(QStringLiteral("OpeningPanel"))->isVisible());
        const QString commitment = f.labelText(QStringLiteral("Commitment"));
        EXPECT_EQ(QString(commitment).remove(QLatin1Char(' ')).remove(QLatin1Char('\n')),
                  QStringLiteral("承诺值") + draw.commitment());
        EXPECT_TRUE(f.labelText(QStringLiteral("ListFingerprints"))
                        .remove(QLatin1Char(' '))
                        .contains(draw.applicantListFingerprint()));
        auto *numbers = f.child<QLineEdit>(QStringLiteral("NotaryNumbers"));
        EXPECT_FALSE(numbers->isEnabled());
        EXPECT_FALSE(f.child<QPushButton>(QStringLiteral("WithoutNotaryNumbers"))->isEnabled());
        // Nothing is drawn yet: the start key is refused and says why.
        f.key(Qt::Key_CapsLock);
        EXPECT_EQ(f.session().drawState(), DrawSession::Ready);
        EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("公证随机数"))) << f.dialogs.lastText().toStdString();

        if (printed) {
            f.screen->printer()->setPageLayout(ResultReport::a4Portrait());
            QTest::mouseClick(f.child<QPushButton>(QStringLiteral("PrintNotice")), Qt::LeftButton);
            ASSERT_TRUE(f.screen->preview());
            EXPECT_EQ(f.screen->preview()->objectName(), QStringLiteral("OpeningNoticePreview"));
            f.screen->preview()->close();
        } else {
            QTest::mouseClick(f.child<QPushButton>(QStringLiteral("CommitmentShown")), Qt::LeftButton);
        }
        EXPECT_TRUE(numbers->isEnabled());
        f.fixNotaryNumbers(QStringLiteral("4 1 6 6 2 8"));
        EXPECT_FALSE(numbers->isVisible());
        EXPECT_EQ(f.labelText(QStringLiteral("NotaryNumbersFixed")), QStringLiteral("公证随机数  4 1 6 6 2 8"));
        EXPECT_FALSE(f.child<QPushButton>(QStringLiteral("PrintNotice"))->isEnabled());
        f.drawBatch();
        EXPECT_EQ(f.session().drawState(), DrawSession::Ready);
        EXPECT_EQ(f.session().saveState(), DrawSession::Unsaved);
        const QString record = draw.record().path();
        f.click(0);
        f.click(9);
        const QStringList names = events(record);
        EXPECT_EQ(names.mid(0, 3),
                  (QStringList{QStringLiteral("opened"),
                               printed ? QStringLiteral("noticePrinted") : QStringLiteral("commitmentShown"),
                               QStringLiteral("notaryNumbers")}));
        EXPECT_TRUE(RecordVerifier::verifyFolder(f.app.folder()).ok);
    }
}

// The numbers as typed with spaces or commas are asked, recorded and shown in one spelling.
TEST(RecordedDrawScreen, EverySpellingOfTheNumbersIsAskedRecordedAndShownInOneForm)
{
    for (const QString &typed : {QStringLiteral("3 5 1 6"), QStringLiteral(" 3 5 1 6 "), QStringLiteral("3,5,1,6")}) {
        SCOPED_TRACE(typed.toStdString());
        ScreenFixture<DrawScreen> f;
        f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
        f.enterNotaryNumbers = false;
        f.open();
        ASSERT_TRUE(f.loaded);
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("CommitmentShown")), Qt::LeftButton);
        f.child<QLineEdit>(QStringLiteral("NotaryNumbers"))->setText(typed);
        // Four digits are fewer than asked for: the question says so, and No leaves them unrecorded.
        f.dialogs.questionAnswers = {false};
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("NotaryNumbersConfirm")), Qt::LeftButton);
        EXPECT_TRUE(f.dialogs.lastText().contains(QStringLiteral("“3 5 1 6”只有4位数字，应至少6位")))
            << f.dialogs.lastText().toStdString();
        const RecordedDraw &draw = f.screen->recordedDraw();
        EXPECT_FALSE(draw.notaryNumbersFixed());
        f.dialogs.questionAnswers = {true};
        QTest::mouseClick(f.child<QPushButton>(QStringLiteral("NotaryNumbersConfirm")), Qt::LeftButton);
        EXPECT_EQ(draw.notaryNumbers(), QStringLiteral("3 5 1 6"));
        EXPECT_EQ(f.labelText(QStringLiteral("NotaryNumbersFixed")), QStringLiteral("公证随机数  3 5 1 6"));
        EXPECT_TRUE(f.labelText(QStringLiteral("Verification")).contains(QStringLiteral("公证随机数 3 5 1 6")));
        const QJsonObject line = DrawRecord::read(draw.record().path()).lines.last();
        EXPECT_EQ(line.value(QStringLiteral("numbers")).toString(), QStringLiteral("3 5 1 6"));
        f.click(9);
    }
}

// Without the notary's numbers only after the statement was confirmed; then it stands on the
// screen and in the verifier's report.
TEST(RecordedDrawScreen, ADrawWithoutTheNotarysNumbersNeedsTheStatementConfirmedAndShowsIt)
{
    ScreenFixture<DrawScreen> f;
    f.writeApplicants(QStringLiteral("一居室"), applicantLines(30));
    f.enterNotaryNumbers = false;
    f.open();
    ASSERT_TRUE(f.loaded);
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("CommitmentShown")), Qt::LeftButton);
    const QString statement = QStringLiteral("本次摇号不使用公证随机数，结果仅由程序随机数决定");
    f.dialogs.questionAnswers = {false};
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("WithoutNotaryNumbers")), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.lastText(), statement);
    EXPECT_FALSE(f.screen->recordedDraw().notaryNumbersFixed());
    f.dialogs.questionAnswers = {true};
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("WithoutNotaryNumbers")), Qt::LeftButton);
    EXPECT_TRUE(f.screen->recordedDraw().notaryNumbersFixed());
    EXPECT_EQ(f.labelText(QStringLiteral("NotaryNumbersFixed")), statement);
    EXPECT_TRUE(f.labelText(QStringLiteral("Verification")).contains(statement));
    f.drawBatch();
    f.click(0);
    EXPECT_TRUE(f.labelText(QStringLiteral("Verification")).contains(statement));
    f.click(9);
    const RecordVerifier::Result result = RecordVerifier::verifyFolder(f.app.folder());
    EXPECT_TRUE(result.ok) << result.report.join(u'\n').toStdString();
    EXPECT_TRUE(result.report.join(u'\n').contains(statement));
}

} // namespace
