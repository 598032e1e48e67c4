#include "DrawScreenFixture.h"

#include "DrawRecord.h"
#include "HouseDrawScreen.h"
#include "ListFingerprint.h"
#include "RecordVerifier.h"
#include "ResultReport.h"

#include <QDir>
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

QStringList houseNumbers(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("3-%1").arg(201 + i));
    return lines;
}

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

    // The notary's numbers go in with the parameters, before the first batch.
    auto *notary = f.child<QLineEdit>(QStringLiteral("NotaryNumbers"));
    f.click(7);
    notary->setText(QStringLiteral("4 1 6 6 2"));
    f.text4(2)->setText(QStringLiteral("3"));
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_EQ(draw.notaryNumbers(), QStringLiteral("4 1 6 6 2"));

    f.key(Qt::Key_CapsLock);
    EXPECT_TRUE(notary->isReadOnly());
    f.key(Qt::Key_Space);
    f.click(0); // 保存结果
    f.screen->printer()->setPageLayout(ResultReport::a4Portrait());
    f.click(1); // 打 印
    f.click(8); // 下组摇号
    f.key(Qt::Key_CapsLock);
    f.key(Qt::Key_Space);
    f.dialogs.questionAnswers = {false}; // not saved: the batch is discarded
    f.click(8);
    // Entered after the first batch, the numbers change nothing.
    f.click(7);
    notary->setText(QStringLiteral("9"));
    QTest::mouseClick(f.child<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_EQ(draw.notaryNumbers(), QStringLiteral("4 1 6 6 2"));
    f.key(Qt::Key_CapsLock);
    f.key(Qt::Key_Space);
    f.click(0);
    const QString record = draw.record().path();
    f.click(9); // 退 出

    EXPECT_EQ(events(record),
              QStringList(
                  {QStringLiteral("opened"), QStringLiteral("parametersApplied"), QStringLiteral("notaryNumbers"),
                   QStringLiteral("batchStarted"), QStringLiteral("batchRevealed"), QStringLiteral("batchSaving"),
                   QStringLiteral("batchSaved"), QStringLiteral("sheetPrinted"), QStringLiteral("batchStarted"),
                   QStringLiteral("batchRevealed"), QStringLiteral("batchDiscarded"),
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
    const QString record = f.screen->recordedDraw().record().path();
    f.key(Qt::Key_CapsLock);
    f.key(Qt::Key_Space);
    f.dialogs.questionAnswers = {false};
    f.click(9);
    const QStringList names = events(record);
    ASSERT_GE(names.size(), 2);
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
    EXPECT_TRUE(f.child<QLineEdit>(QStringLiteral("NotaryNumbers"))->isReadOnly());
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

} // namespace
