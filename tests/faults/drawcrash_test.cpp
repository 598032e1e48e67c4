// A draw killed with an unsaved batch: a real process killed with SIGKILL
// after the start and after the reveal, and a save cut off before each of its
// calls. The next opening of the screen restores exactly that batch, or
// records it as saved when the database holds it, and the folder verifies.
#include "Globals.h"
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
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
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

TEST(DrawCrash, AKilledDrawResumesTheSameWinnersAndTheFolderVerifies)
{
    for (const QString &stage : {QStringLiteral("started"), QStringLiteral("revealed")}) {
        SCOPED_TRACE(stage.toStdString());
        TempAppFolder app;
        ImportedDay::importLists(app, 30, 20);
        QProcess helper;
        helper.start(QStringLiteral(DRAWKILL_HELPER), {app.folder().root(), stage});
        ASSERT_TRUE(helper.waitForStarted()) << helper.errorString().toStdString();
        while (!helper.canReadLine() && helper.state() == QProcess::Running)
            helper.waitForReadyRead(1000);
        const QString shown = QString::fromUtf8(QByteArray::fromHex(helper.readLine().trimmed()));
        ASSERT_EQ(helper.state(), QProcess::Running) << helper.readAllStandardError().toStdString();
        ASSERT_FALSE(shown.isEmpty());
        ::kill(pid_t(helper.processId()), SIGKILL);
        ASSERT_TRUE(helper.waitForFinished(10000));
        ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit);

        startAgain(app);
        RecordedDraw again(app.folder(), DrawSession::Form::ApplicantsAndHouses);
        Globals settings = ImportedDay::settings();
        ok(again.open(settings));
        EXPECT_TRUE(again.resumed());
        EXPECT_EQ(again.session().resultText(), shown);
        ok(again.save());
        ok(again.close());
        expectWholeDay(app, 7);
    }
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
        const pid_t child = ::fork();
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
