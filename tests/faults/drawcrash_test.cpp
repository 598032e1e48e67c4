// A draw killed with an unsaved batch: a real process killed with SIGKILL
// after the start and after the reveal, and a save cut off before each of its
// calls. The next opening of the screen restores exactly that batch, or
// records it as saved when the database holds it, and the folder verifies.
#include "ForkAlone.h"
#include "DatabaseClearing.h"
#include "DrawDataFiles.h"
#include "DrawEvents.h"
#include "DrawRecord.h"
#include "Globals.h"
#include "ImportLists.h"
#include "ImportRecord.h"
#include "ImportedDay.h"
#include "RecordVerifier.h"
#include "RecordedDraw.h"
#include "ResultDatabase.h"
#include "SaveIntent.h"
#include "SecondBatchScript.h"
#include "TempAppFolder.h"
#include "TextFile.h"
#include "faultinject.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kWinners = QStringLiteral("数据库/中签数据/一居室中签名单.txt");

void ok(const DrawSession::Outcome &outcome)
{
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
}

// The day up to the second batch: the first of 4 saved, the second of 3 started and revealed.
void drawUpToSecondBatch(RecordedDraw &draw)
{
    drawUpToSecondBatch(draw, ImportedDay::settings(), true, ok);
}

// What the program does when it starts again: unfinished saves settled first.
void startAgain(const TempAppFolder &app)
{
    for (const SaveIntent::Outcome &outcome :
         SaveIntent::recoverAll(app.folder(), ResultDatabase(app.folder().databaseFile())))
        EXPECT_NE(outcome.kind, SaveIntent::Outcome::Kind::Unresolved) << outcome.message.toStdString();
}

qsizetype tableRows(const TempAppFolder &app)
{
    QList<ResultRow> rows;
    QString error;
    EXPECT_TRUE(ResultDatabase(app.folder().databaseFile()).readRows(ResultDatabase::Table::Results, &rows, &error));
    return rows.size();
}

qsizetype winnersRows(const TempAppFolder &app)
{
    return TextFile::readRecordLines(app.path(kWinners)).lines.size();
}

// Each winner once in the winners file and the table, and the folder as the records say.
void expectWholeDay(const TempAppFolder &app, qsizetype winners)
{
    EXPECT_EQ(winnersRows(app), winners);
    EXPECT_EQ(tableRows(app), winners);
    const RecordVerifier::Result verified = RecordVerifier::verifyFolder(app.folder());
    EXPECT_TRUE(verified.ok) << verified.report.join(u'\n').toStdString();
}

// A helper process drawn up to the second batch (started, or revealed too), then killed with
// SIGKILL once the batch's record lines are on the disk. *shown: the rows the batch showed.
void killAtSecondBatch(const TempAppFolder &app, const QString &stage, QString *shown)
{
    QProcess helper;
    helper.start(QStringLiteral(DRAWKILL_HELPER), {app.folder().root(), stage});
    ASSERT_TRUE(helper.waitForStarted()) << helper.errorString().toStdString();
    while (!helper.canReadLine() && helper.state() == QProcess::Running)
        helper.waitForReadyRead(1000);
    *shown = QString::fromUtf8(QByteArray::fromHex(helper.readLine().trimmed()));
    ASSERT_EQ(helper.state(), QProcess::Running) << helper.readAllStandardError().toStdString();
    ASSERT_FALSE(shown->isEmpty());
    ::kill(pid_t(helper.processId()), SIGKILL);
    ASSERT_TRUE(helper.waitForFinished(10000));
    ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit);
}

TEST(DrawCrash, AKilledDrawResumesTheSameWinnersAndTheFolderVerifies)
{
    for (const QString &stage : {QStringLiteral("started"), QStringLiteral("revealed")}) {
        SCOPED_TRACE(stage.toStdString());
        TempAppFolder app;
        ImportedDay::importLists(app, 30, 20);
        QString shown;
        ASSERT_NO_FATAL_FAILURE(killAtSecondBatch(app, stage, &shown));

        startAgain(app);
        RecordedDraw again(app.folder(), DrawSession::Form::ApplicantsAndHouses);
        Globals settings = ImportedDay::settings();
        ok(again.open(settings));
        ImportedDay::fixNotaryNumbers(again);
        EXPECT_TRUE(again.resumed());
        EXPECT_EQ(again.session().resultText(), shown);
        ok(again.save());
        ok(again.close());
        expectWholeDay(app, 7);
    }
}

// The import screen's store: the group's list with more applicants appended, stored with its
// import record lines in one change.
void importMoreApplicants(const TempAppFolder &app, int count, int firstNumber)
{
    QString lines;
    for (int i = 0; i < count; ++i)
        lines +=
            QStringLiteral("新申请人%1=4403051985%2=南山社区\r\n").arg(i).arg(firstNumber + i, 8, 10, QLatin1Char('0'));
    app.writeText(QStringLiteral("新申请人.txt"), lines);
    ImportLists lists(DrawDataFiles(app.folder()), ImportedDay::group(), ImportLists::Form::ApplicantsAndHouses);
    (void)lists.readBack();
    ASSERT_TRUE(lists.appendApplicantFile(app.path(QStringLiteral("新申请人.txt"))).ok());
    QString error;
    QStringList fingerprints;
    ASSERT_TRUE(lists.store(&error, {},
                            [&](SaveIntent &intent, const QList<StoredListFile> &written, QString *recordError) {
                                return ImportRecord::addStore(app.folder(), intent, ImportedDay::group(), written,
                                                              &fingerprints, recordError);
                            }))
        << error.toStdString();
}

// The ID numbers of every line of a file that holds them (list, winners or discard file).
QStringList idsIn(const TempAppFolder &app, const QString &relative)
{
    static const QRegularExpression id(QStringLiteral("\\d{17}[\\dX]"));
    QStringList ids;
    for (const QString &line : TextFile::readRecordLines(app.path(relative)).lines) {
        const QRegularExpressionMatch match = id.match(line);
        if (match.hasMatch())
            ids.append(match.captured());
    }
    return ids;
}

TEST(DrawCrash, AfterAKillNothingThatCameLaterIsOverwritten)
{
    const QString list = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
    const QString discards = QStringLiteral("数据库/中签数据/一居室作废名单.txt");
    struct Case
    {
        const char *name;
        // What the operator does between the kill and the next opening; returns the applicants
        // that must now be in exactly one place (IDs of the day's 30 first, then the new ones).
        std::function<QStringList(const TempAppFolder &)> afterKill;
        const char *toldOfIt; // in the opening's message
    };
    const auto dayIds = [](int from, int count, const QString &prefix) {
        QStringList ids;
        for (int i = 0; i < count; ++i)
            ids.append(prefix + QStringLiteral("%1").arg(from + i, 8, 10, QLatin1Char('0')));
        return ids;
    };
    const QList<Case> cases{
        {"500 more applicants imported",
         [&](const TempAppFolder &app) {
             importMoreApplicants(app, 500, 0);
             return dayIds(0, 30, QStringLiteral("1101011990")) + dayIds(0, 500, QStringLiteral("4403051985"));
         },
         "此后导入了新的名单"},
        {"the database cleared and 500 others imported",
         [&](const TempAppFolder &app) {
             QString problem;
             EXPECT_TRUE(DatabaseClearing::clearDatabase(app.folder(), &problem)) << problem.toStdString();
             ImportedDay::importLists(app, 0, 20);
             importMoreApplicants(app, 500, 0);
             return dayIds(0, 500, QStringLiteral("4403051985"));
         },
         "此后数据库被清空并导入了新的名单"},
        {"the list edited outside the program",
         [&](const TempAppFolder &app) {
             app.writeBytes(list, app.readBytes(list) + QStringEncoder("GB18030").encode(
                                                            QStringLiteral("外来人=440305198500000999=南山社区\r\n")));
             return QStringList();
         },
         "此后名单文件在程序之外被改动"},
    };
    for (const Case &test : cases) {
        for (const QString &stage : {QStringLiteral("started"), QStringLiteral("revealed")}) {
            SCOPED_TRACE(std::string(test.name) + ", killed with the batch " + stage.toStdString());
            TempAppFolder app;
            ImportedDay::importLists(app, 30, 20);
            QString shown;
            ASSERT_NO_FATAL_FAILURE(killAtSecondBatch(app, stage, &shown));
            startAgain(app);
            ASSERT_EQ(RecordedDraw::unsettledDraws(app.folder(), ImportedDay::group()).size(), 1);
            const QStringList expected = test.afterKill(app);

            RecordedDraw again(app.folder(), DrawSession::Form::ApplicantsAndHouses);
            Globals settings = ImportedDay::settings();
            const DrawSession::Outcome opened = again.open(settings);
            ImportedDay::fixNotaryNumbers(again);
            ASSERT_TRUE(opened.ok) << opened.message.toStdString();
            EXPECT_FALSE(again.resumed());
            EXPECT_TRUE(opened.message.contains(QString::fromUtf8(test.toldOfIt))) << opened.message.toStdString();
            EXPECT_TRUE(opened.message.contains(QStringLiteral("记为放弃"))) << opened.message.toStdString();
            ok(again.close());
            EXPECT_TRUE(RecordedDraw::unsettledDraws(app.folder()).isEmpty());

            // The killed record ends with the batch given up, and closed.
            const QStringList records = RecordVerifier::recordFiles(app.folder());
            ASSERT_GE(records.size(), 2);
            const DrawRecord::Reading killed = DrawRecord::read(records.first());
            ASSERT_GE(killed.lines.size(), 2);
            EXPECT_EQ(killed.lines.at(killed.lines.size() - 2).value(QStringLiteral("event")).toString(),
                      DrawEvents::BatchGivenUp);
            EXPECT_EQ(killed.lines.last().value(QStringLiteral("event")).toString(), DrawEvents::Closed);

            if (expected.isEmpty())
                continue; // an edit outside the program has no import record: the folder check names it
            // Every applicant in exactly one place; the batch given up stored nothing.
            QStringList placed = idsIn(app, list) + idsIn(app, kWinners) + idsIn(app, discards);
            placed.sort();
            QStringList wanted = expected;
            wanted.sort();
            EXPECT_EQ(placed, wanted);
            EXPECT_EQ(tableRows(app), winnersRows(app));
            const RecordVerifier::Result verified = RecordVerifier::verifyFolder(app.folder());
            EXPECT_TRUE(verified.ok) << verified.report.join(u'\n').toStdString();
        }
    }
}

// An import or a clearing that finds a killed draw may give its batch up, on the record: the
// batch is never saved afterwards into the lists that came later.
TEST(DrawCrash, AKilledBatchGivenUpBeforeAnImportIsRecordedAndNeverRestored)
{
    for (const QString &stage : {QStringLiteral("started"), QStringLiteral("revealed")}) {
        SCOPED_TRACE(stage.toStdString());
        TempAppFolder app;
        ImportedDay::importLists(app, 30, 20);
        QString shown;
        ASSERT_NO_FATAL_FAILURE(killAtSecondBatch(app, stage, &shown));
        startAgain(app);
        const QList<RecordedDraw::UnsettledDraw> unsettled = RecordedDraw::unsettledDraws(app.folder());
        ASSERT_EQ(unsettled.size(), 1);
        EXPECT_EQ(unsettled.first().batch, 2);
        EXPECT_EQ(unsettled.first().revealed, stage == QStringLiteral("revealed"));
        ok(RecordedDraw::giveUp(app.folder(), unsettled.first().recordPath,
                                QStringLiteral("操作员放弃该批以导入新名单")));
        EXPECT_TRUE(RecordedDraw::unsettledDraws(app.folder()).isEmpty());
        importMoreApplicants(app, 500, 0);

        RecordedDraw again(app.folder(), DrawSession::Form::ApplicantsAndHouses);
        Globals settings = ImportedDay::settings();
        const DrawSession::Outcome opened = again.open(settings);
        ImportedDay::fixNotaryNumbers(again);
        ASSERT_TRUE(opened.ok) << opened.message.toStdString();
        EXPECT_FALSE(again.resumed());
        EXPECT_EQ(again.session().poolSize(), 26 + 500);
        ok(again.close());
        EXPECT_EQ(idsIn(app, QStringLiteral("数据库/摇号数据/一居室申购名单.txt")).size(), 526);
        expectWholeDay(app, 4);
    }
}

// A batch stored whose record line cannot be written (the disk full just then): the operator is
// told the batch is saved and what is missing, in Chinese, and the next opening records the save.
TEST(DrawCrash, ASavedBatchWhoseRecordLineFailsIsSaidToBeSavedAndRecordedAtTheNextOpening)
{
    const auto secondSave = [](const TempAppFolder &app, long failAt) {
        RecordedDraw draw(app.folder(), DrawSession::Form::ApplicantsAndHouses);
        drawUpToSecondBatch(draw);
        EXPECT_TRUE(draw.settleListCopies().ok);
        fault_scope(QFile::encodeName(QFileInfo(DrawRecord::folder(app.folder())).canonicalFilePath()).constData());
        fault_start(failAt, ENOSPC);
        const DrawSession::Outcome saved = draw.save();
        const long calls = fault_stop();
        return std::make_pair(saved, calls);
    };
    long calls = 0;
    {
        TempAppFolder app;
        ImportedDay::importLists(app, 30, 20);
        calls = secondSave(app, 0).second;
    }
    ASSERT_GE(calls, 2);
    TempAppFolder app;
    ImportedDay::importLists(app, 30, 20);
    // The record's calls end with the "saved" line's write and sync: its write fails.
    const DrawSession::Outcome saved = secondSave(app, calls - 1).first;
    EXPECT_FALSE(saved.ok);
    EXPECT_TRUE(saved.message.contains(QStringLiteral("本批摇号结果已经保存"))) << saved.message.toStdString();
    EXPECT_TRUE(saved.message.contains(QStringLiteral("磁盘已满"))) << saved.message.toStdString();
    EXPECT_FALSE(saved.message.contains(QStringLiteral("Unknown"))) << saved.message.toStdString();
    EXPECT_EQ(winnersRows(app), 7);
    EXPECT_EQ(tableRows(app), 7);

    RecordedDraw again(app.folder(), DrawSession::Form::ApplicantsAndHouses);
    Globals settings = ImportedDay::settings();
    ok(again.open(settings));
    ImportedDay::fixNotaryNumbers(again);
    EXPECT_FALSE(again.resumed());
    ok(again.close());
    expectWholeDay(app, 7);
}

// The calls a save of the second batch makes on the folder, counted in a run of its own.
long callsOfTheSecondSave()
{
    TempAppFolder app;
    ImportedDay::importLists(app, 30, 20);
    RecordedDraw draw(app.folder(), DrawSession::Form::ApplicantsAndHouses);
    drawUpToSecondBatch(draw);
    fault_scope(QFile::encodeName(QFileInfo(app.folder().root()).canonicalFilePath()).constData());
    fault_start(0, 0);
    EXPECT_TRUE(draw.save().ok);
    return fault_stop();
}

TEST(DrawCrash, ASaveKilledBeforeEachOfItsCallsIsStoredOnceAndRecordedAsItWent)
{
    const long calls = callsOfTheSecondSave();
    ASSERT_GT(calls, 5);
    int resumed = 0;
    int recordedAsSaved = 0;
    for (long nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE(nth);
        TempAppFolder app;
        ImportedDay::importLists(app, 30, 20);
        fault_scope(QFile::encodeName(QFileInfo(app.folder().root()).canonicalFilePath()).constData());
        const pid_t child = forkAlone();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RecordedDraw draw(app.folder(), DrawSession::Form::ApplicantsAndHouses);
            drawUpToSecondBatch(draw);
            fault_crash_at(nth);
            (void)draw.save();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        startAgain(app);
        // Stored or not, as the database decided: never half, never twice.
        const qsizetype stored = tableRows(app);
        ASSERT_TRUE(stored == 4 || stored == 7) << stored;
        EXPECT_EQ(winnersRows(app), stored);
        RecordedDraw again(app.folder(), DrawSession::Form::ApplicantsAndHouses);
        Globals settings = ImportedDay::settings();
        ok(again.open(settings));
        ImportedDay::fixNotaryNumbers(again);
        EXPECT_EQ(again.resumed(), stored == 4);
        if (again.resumed()) {
            ++resumed;
            ok(again.save());
        } else {
            ++recordedAsSaved;
        }
        ok(again.close());
        expectWholeDay(app, 7);
    }
    std::cout << "save cut before each of its " << calls << " calls: " << resumed << " resumed, " << recordedAsSaved
              << " recorded as saved" << std::endl;
    EXPECT_GT(resumed, 0);
    EXPECT_GT(recordedAsSaved, 0);
}

} // namespace
