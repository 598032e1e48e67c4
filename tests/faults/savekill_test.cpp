// A child process saves batches in a loop and is killed with SIGKILL at random
// moments; after each kill, start-up recovery runs and the invariant is checked.
#include "ResultDatabase.h"
#include "SaveIntent.h"
#include "SaveScenario.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <random>

namespace {

constexpr int kKills = 200;
constexpr int kApplicants = 3000;
constexpr int kHouses = 1500;

struct Folder
{
    std::unique_ptr<QTemporaryDir> dir;
    AppFolder app() const { return AppFolder(dir->path()); }
};

Folder freshFolder()
{
    Folder folder{std::make_unique<QTemporaryDir>()};
    QDir root(folder.dir->path());
    root.mkpath(QStringLiteral("数据库/摇号数据"));
    root.mkpath(QStringLiteral("数据库/中签数据"));
    QString error;
    EXPECT_TRUE(SaveScenario(folder.app(), QStringLiteral("一居室"), kApplicants, kHouses).seed(&error))
        << error.toStdString();
    return folder;
}

bool unfinishedIntent(const AppFolder &app)
{
    const QDir intents(SaveIntent::intentsFolder(app));
    return intents.exists() && !intents.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
}

TEST(SaveKill, KilledAtRandomMomentsLosesNothing)
{
    std::mt19937 random(20261213);
    Folder folder = freshFolder();
    int kills = 0;
    int insideSave = 0;
    int violations = 0;
    int completed = 0;
    int rolledBack = 0;
    for (int round = 0; kills < kKills && round < kKills * 3; ++round) {
        const int form = round % 3;
        QProcess helper;
        helper.start(QStringLiteral(SAVEKILL_HELPER),
                     {folder.dir->path(), QString::number(form), QString::number(random())});
        ASSERT_TRUE(helper.waitForStarted()) << helper.errorString().toStdString();
        // Killed a random while after its first save, within about two save
        // periods, so the kills land in its saves (and the draws between them),
        // however fast this build runs.
        const auto nextLine = [&helper] {
            while (!helper.canReadLine() && helper.state() == QProcess::Running)
                helper.waitForReadyRead(1000);
            return helper.readLine();
        };
        nextLine(); // ready
        QElapsedTimer period;
        period.start();
        nextLine(); // the first save
        const qint64 microseconds = std::max<qint64>(1000, period.nsecsElapsed() / 1000);
        QThread::usleep(std::uniform_int_distribution<qint64>(0, 2 * microseconds)(random));
        bool killed = false;
        if (helper.state() == QProcess::Running) {
            ::kill(pid_t(helper.processId()), SIGKILL);
            killed = true;
        }
        helper.waitForFinished(10000);
        if (killed)
            ++kills;
        if (unfinishedIntent(folder.app()))
            ++insideSave;

        const AppFolder app = folder.app();
        for (const SaveIntent::Outcome &outcome : SaveIntent::recoverAll(app, ResultDatabase(app.databaseFile()))) {
            EXPECT_NE(outcome.kind, SaveIntent::Outcome::Kind::Unresolved) << outcome.message.toStdString();
            completed += outcome.kind == SaveIntent::Outcome::Kind::Completed;
            rolledBack += outcome.kind == SaveIntent::Outcome::Kind::RolledBack;
        }
        EXPECT_FALSE(unfinishedIntent(app)) << "round " << round;
        const QStringList found = SaveScenario(app, QStringLiteral("一居室"), kApplicants, kHouses).violations();
        EXPECT_EQ(found, QStringList()) << "round " << round;
        violations += int(found.size());
        if (!killed) {
            // The helper ended by itself: the lists ran low, or a save failed.
            EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
            folder = freshFolder();
        }
    }
    std::cout << "kills: " << kills << " (" << insideSave << " inside a save: " << completed << " completed, "
              << rolledBack << " rolled back), violations: " << violations << std::endl;
    EXPECT_GE(kills, 100);
    EXPECT_GT(insideSave, 0);
    EXPECT_EQ(violations, 0);
}

} // namespace
