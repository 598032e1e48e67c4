// Every file-system call of one save, one import store, one settings write and
// one backup is made to fail in turn (EIO and ENOSPC); after each, start-up
// recovery runs and the invariant is checked.
#include "ForkAlone.h"
#include "CheckedFile.h"
#include "DrawDataFiles.h"
#include "DrawRecord.h"
#include "FolderCopy.h"
#include "ImportLists.h"
#include "ImportRecord.h"
#include "ListFingerprint.h"
#include "RandomSource.h"
#include "ResultDatabase.h"
#include "ResultStore.h"
#include "SaveIntent.h"
#include "SaveScenario.h"
#include "SettingsFile.h"
#include "TempAppFolder.h"
#include "faultinject.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <iostream>

namespace {

const QString kGroup = QStringLiteral("一居室");

long g_faults = 0;
long g_crashes = 0;
long g_violations = 0;

// Every file under folder, by relative path, except the program's private intent folder.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        if (relative.contains(SaveIntent::folderName()))
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(relative, file.readAll());
    }
    return files;
}

// What the operator is told on a failure: Chinese, naming the reason.
void expectOperatorMessage(const QString &message, int errorNumber, const std::string &context)
{
    EXPECT_FALSE(message.isEmpty()) << context;
    for (const char *english : {"Unknown error", "not writable", "No space", "Input/output", "disk I/O"})
        EXPECT_FALSE(message.contains(QLatin1String(english))) << context << message.toStdString();
    if (errorNumber == ENOSPC)
        EXPECT_TRUE(message.contains(QStringLiteral("磁盘已满")) || message.contains(QStringLiteral("读写磁盘出错")))
            << context << message.toStdString();
    else
        EXPECT_TRUE(message.contains(QStringLiteral("出错")) || message.contains(QStringLiteral("失败")))
            << context << message.toStdString();
}

struct Attempt
{
    bool ok = false;
    QString message;
};

// One operation in a fresh folder: prepare() builds the folder and returns the
// operation; check() looks at the result after recovery.
struct Sweep
{
    std::function<std::function<Attempt()>(TempAppFolder &)> prepare;
    std::function<void(TempAppFolder &, const Attempt &, const std::string &)> check;
};

void runSweep(const char *name, const Sweep &sweep)
{
    // A dry run counts the calls the operation makes.
    long calls = 0;
    {
        TempAppFolder app;
        const auto operation = sweep.prepare(app);
        fault_scope(QFile::encodeName(QFileInfo(app.path(QString())).canonicalFilePath()).constData());
        fault_start(0, 0);
        const Attempt attempt = operation();
        calls = fault_stop();
        ASSERT_TRUE(attempt.ok) << name << attempt.message.toStdString();
        ASSERT_GT(calls, 0) << name << ": no calls counted; is the fault library linked?";
    }
    std::cout << name << ": " << calls << " calls, each failed with EIO and with ENOSPC" << std::endl;
    for (const int errorNumber : {EIO, ENOSPC}) {
        for (long nth = 1; nth <= calls; ++nth) {
            TempAppFolder app;
            const auto operation = sweep.prepare(app);
            fault_scope(QFile::encodeName(QFileInfo(app.path(QString())).canonicalFilePath()).constData());
            fault_start(nth, errorNumber);
            const Attempt attempt = operation();
            fault_stop();
            ++g_faults;
            const std::string context = std::string(name) + (errorNumber == EIO ? " EIO" : " ENOSPC") + " call " +
                                        std::to_string(nth) + ": " + attempt.message.toStdString();
            const auto partsBefore =
                ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            if (!attempt.ok)
                expectOperatorMessage(attempt.message, errorNumber, context);
            sweep.check(app, attempt, context);
            const auto partsAfter =
                ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            if (partsAfter != partsBefore)
                ++g_violations;
        }
    }
}

// Start-up recovery, as the program runs it before anything reads the lists.
QList<SaveIntent::Outcome> recover(const TempAppFolder &app)
{
    return SaveIntent::recoverAll(app.folder(), ResultDatabase(app.folder().databaseFile()));
}

void expectNoIntentLeft(const TempAppFolder &app, const std::string &context)
{
    const QDir intents(SaveIntent::intentsFolder(app.folder()));
    EXPECT_TRUE(!intents.exists() || intents.isEmpty()) << context;
}

// checksumsBefore: the batch's pools carry their files' checksums, worked out before the save
// (as a batch drawn on the screen does), so the save writes them without hashing.
Sweep saveSweep(SaveScenario::Form form, bool discard = false, bool checksumsBefore = false)
{
    struct State
    {
        QMap<QString, QByteArray> before;
        BatchRecord batch;
    };
    auto state = std::make_shared<State>();
    Sweep sweep;
    sweep.prepare = [form, state, discard, checksumsBefore](TempAppFolder &app) {
        const int houses = form == SaveScenario::Form::Applicants ? 0 : 20;
        SaveScenario scenario(app.folder(), kGroup, 40, houses);
        QString error;
        std::mt19937 random(7);
        const ResultStore store(app.folder());
        BatchRecord first;
        EXPECT_TRUE(scenario.seed(&error) && scenario.drawBatch(form, 5, random, &first, &error) &&
                    store.save(first, &error))
            << error.toStdString();
        // The operator's own files beside the lists and the winners files.
        for (const QString &own : {QStringLiteral("数据库/摇号数据/一居室申购名单.txt.bak"),
                                   QStringLiteral("数据库/摇号数据/一居室房源编号.txt.bak"),
                                   QStringLiteral("数据库/中签数据/一居室中签名单.txt.bak"),
                                   QStringLiteral("数据库/中签数据/一居室候补中签名单.txt.bak")})
            app.writeText(own, QStringLiteral("操作员自己的文件\r\n"));
        EXPECT_TRUE(scenario.drawBatch(form, 6, random, &state->batch, &error)) << error.toStdString();
        if (checksumsBefore) {
            state->batch.pool.startChecksum(PoolLines::kListFile);
            state->batch.housePool.startChecksum(PoolLines::kListFile);
            // Done before the fork that kills the save: a child forked while they run may
            // inherit a lock of the allocator held by their thread, and hang.
            (void)state->batch.pool.checksum(PoolLines::kListFile);
            (void)state->batch.housePool.checksum(PoolLines::kListFile);
        }
        state->before = snapshot(app.path(QStringLiteral("数据库")));
        return std::function<Attempt()>([&app, state, discard] {
            Attempt attempt;
            const ResultStore store(app.folder());
            attempt.ok =
                discard ? store.discard(state->batch, QDateTime(QDate(2026, 12, 13), QTime(14, 30)), &attempt.message)
                        : store.save(state->batch, &attempt.message);
            return attempt;
        });
    };
    sweep.check = [form, state, discard](TempAppFolder &app, const Attempt &attempt, const std::string &context) {
        recover(app);
        expectNoIntentLeft(app, context);
        const SaveScenario scenario(app.folder(), kGroup, 40, form == SaveScenario::Form::Applicants ? 0 : 20);
        EXPECT_EQ(scenario.violations(), QStringList()) << context;
        const QMap<QString, QByteArray> after = snapshot(app.path(QStringLiteral("数据库")));
        if (!attempt.ok) {
            // Not saved: every file exactly as it was, nothing new beside them.
            EXPECT_EQ(after, state->before) << context;
        } else {
            EXPECT_NE(after, state->before) << context;
            if (!discard) {
                EXPECT_EQ(after.keys(), state->before.keys()) << context;
            }
            const QString winners =
                app.readText(QStringLiteral("数据库/中签数据/") + state->batch.currentGroupName +
                             (discard ? QStringLiteral("作废名单.txt") : QStringLiteral("中签名单.txt")));
            for (const BatchWinner &winner : state->batch.winners)
                EXPECT_TRUE(winners.contains(winner.recordLine.section(u'=', 1, 1))) << context;
        }
        for (auto it = state->before.cbegin(); it != state->before.cend(); ++it) {
            if (it.key().endsWith(QStringLiteral(".bak"))) {
                EXPECT_EQ(after.value(it.key()), it.value()) << context << " " << it.key().toStdString();
            }
        }
    };
    return sweep;
}

TEST(SaveFaults, EveryCallOfAnApplicantSave)
{
    runSweep("applicant save", saveSweep(SaveScenario::Form::Applicants));
}

TEST(SaveFaults, EveryCallOfAHouseSave)
{
    runSweep("house save", saveSweep(SaveScenario::Form::Houses));
}

TEST(SaveFaults, EveryCallOfAnAlternateSave)
{
    runSweep("alternate save", saveSweep(SaveScenario::Form::Alternate));
}

TEST(SaveFaults, EveryCallOfAHouseDrawDiscard)
{
    runSweep("house discard", saveSweep(SaveScenario::Form::Houses, true));
}

// newApplicants > 0: the operator appends that many applicants, a list large enough that its
// file is synced on the second thread while it is written. firstShuffled: the group's first
// import (its list files are new), shuffled before the store, whose files' checksums are then
// worked out before it; a new file is removed by a rollback only if it has that checksum.
Sweep importSweep(ImportLists::Form form, int newApplicants = 0, bool firstShuffled = false)
{
    struct State
    {
        QMap<QString, QByteArray> before;
        std::unique_ptr<ImportLists> lists;
        qsizetype applicants = 0;
        qsizetype houses = 0;
    };
    auto state = std::make_shared<State>();
    Sweep sweep;
    sweep.prepare = [form, state, newApplicants, firstShuffled](TempAppFolder &app) {
        QString error;
        EXPECT_TRUE(SaveScenario(app.folder(), kGroup, 30, 12).seed(&error)) << error.toStdString();
        if (firstShuffled) {
            const DrawDataFiles files(app.folder());
            EXPECT_TRUE(QFile::remove(files.applicantListPath(kGroup)) && QFile::remove(files.houseListPath(kGroup)));
        }
        app.writeText(QStringLiteral("数据库/摇号数据/一居室申购名单.txt.bak"), QStringLiteral("操作员的\r\n"));
        if (newApplicants > 0) {
            QString lines;
            for (int i = 0; i < newApplicants; ++i)
                lines += QStringLiteral("申请人%1=1101011999%2=西门社区\r\n").arg(i).arg(i, 8, 10, QLatin1Char('0'));
            app.writeText(QStringLiteral("新申请人.txt"), lines);
        } else {
            app.writeText(QStringLiteral("新申请人.txt"), QStringLiteral("赵六=110101199900000001=西门社区\r\n"
                                                                         "钱七=110101199900000002=西门社区\r\n"));
        }
        app.writeText(QStringLiteral("新房源.txt"), QStringLiteral("H9001\r\nH9002\r\n"));
        state->lists = std::make_unique<ImportLists>(DrawDataFiles(app.folder()), kGroup, form);
        EXPECT_EQ(state->lists->readBack().found, !firstShuffled);
        EXPECT_TRUE(state->lists->appendApplicantFile(app.path(QStringLiteral("新申请人.txt"))).ok());
        if (form == ImportLists::Form::ApplicantsAndHouses) {
            EXPECT_TRUE(state->lists->appendHouseFile(app.path(QStringLiteral("新房源.txt"))).ok());
        }
        if (firstShuffled) {
            SeededRandomSource random(17);
            state->lists->shuffle(random);
            state->lists->waitForChecksums(); // before a fork: see saveSweep
        }
        state->applicants = state->lists->applicantCount();
        state->houses = state->lists->houseCount();
        state->before = snapshot(app.path(QStringLiteral("数据库")));
        const AppFolder folder = app.folder();
        return std::function<Attempt()>([state, folder] {
            Attempt attempt;
            QStringList fingerprints;
            attempt.ok = state->lists->store(
                &attempt.message, {}, [&](SaveIntent &intent, const QList<StoredListFile> &written, QString *error) {
                    return ImportRecord::addStore(folder, intent, kGroup, written, &fingerprints, error);
                });
            return attempt;
        });
    };
    sweep.check = [form, state, firstShuffled](TempAppFolder &app, const Attempt &attempt, const std::string &context) {
        recover(app);
        expectNoIntentLeft(app, context);
        const QMap<QString, QByteArray> after = snapshot(app.path(QStringLiteral("数据库")));
        if (!attempt.ok) {
            EXPECT_EQ(after, state->before) << context;
            return;
        }
        // The lists, a copy of each and the import record's line for each, all or none.
        const DrawDataFiles files(app.folder());
        QStringList storedFiles{files.applicantListPath(kGroup)};
        if (form == ImportLists::Form::ApplicantsAndHouses)
            storedFiles.append(files.houseListPath(kGroup));
        const DrawRecord::Reading record = DrawRecord::read(ImportRecord::path(app.folder()));
        EXPECT_TRUE(record.ok()) << context << record.problem.toStdString();
        ASSERT_GE(record.lines.size(), storedFiles.size()) << context;
        QStringList keys = state->before.keys();
        for (qsizetype i = 0; i < storedFiles.size(); ++i) {
            QString error;
            const QString fingerprint = ListFingerprint::ofFile(storedFiles.at(i), &error);
            const QJsonObject line = record.lines.at(record.lines.size() - storedFiles.size() + i);
            EXPECT_EQ(line.value(QStringLiteral("event")).toString(), ImportRecord::ListStored) << context;
            EXPECT_EQ(line.value(QStringLiteral("fingerprint")).toString(), fingerprint) << context;
            QFile copy(DrawRecord::listCopyPath(app.folder(), fingerprint));
            EXPECT_TRUE(copy.open(QIODevice::ReadOnly) && ListFingerprint::ofBytes(copy.readAll()) == fingerprint)
                << context;
            keys << QDir(app.path(QStringLiteral("数据库"))).relativeFilePath(storedFiles.at(i))
                 << QDir(app.path(QStringLiteral("数据库"))).relativeFilePath(copy.fileName());
        }
        keys << QDir(app.path(QStringLiteral("数据库"))).relativeFilePath(ImportRecord::path(app.folder()));
        keys.removeDuplicates();
        keys.sort();
        EXPECT_EQ(after.keys(), keys) << context;
        ImportLists stored(DrawDataFiles(app.folder()), kGroup, form);
        EXPECT_TRUE(stored.readBack().error.isEmpty()) << context;
        EXPECT_EQ(stored.applicantCount(), state->applicants) << context;
        EXPECT_EQ(stored.applicantLines(), state->lists->applicantLines()) << context << ": in the stored order";
        if (form == ImportLists::Form::ApplicantsAndHouses) {
            EXPECT_EQ(stored.houseCount(), state->houses) << context;
        }
        EXPECT_EQ(after.value(QStringLiteral("摇号数据/一居室申购名单.txt.bak")),
                  state->before.value(QStringLiteral("摇号数据/一居室申购名单.txt.bak")))
            << context;
    };
    return sweep;
}

TEST(StoreFaults, EveryCallOfAnApplicantImportStore)
{
    runSweep("applicant import", importSweep(ImportLists::Form::Applicants));
}

TEST(StoreFaults, EveryCallOfAnApplicantAndHouseImportStore)
{
    runSweep("applicant and house import", importSweep(ImportLists::Form::ApplicantsAndHouses));
}

TEST(StoreFaults, EveryCallOfAFirstShuffledApplicantAndHouseImportStore)
{
    runSweep("first shuffled applicant and house import", importSweep(ImportLists::Form::ApplicantsAndHouses, 0, true));
}

// A list of about 10 MB: its first 8 MiB are synced on the second thread while the rest is
// written, and a failure of that sync is reported like any other.
TEST(StoreFaults, EveryCallOfALargeImportStore)
{
    runSweep("large applicant import", importSweep(ImportLists::Form::Applicants, 230000));
}

// Every call of a large file's write fails it, the syncs made on the second thread while it is
// written included: none is left unreported, and success is never claimed for it.
TEST(StoreFaults, EveryFailedCallOfALargeFileFailsItsCommit)
{
    const QByteArray piece(3 << 20, 'x');
    const auto writeFile = [&piece](TempAppFolder &app, QString *error) {
        CheckedFile file(app.path(QStringLiteral("large.txt")), CheckedFile::Mode::CreateNew);
        if (!file.open(error))
            return false;
        for (int i = 0; i < 7; ++i) { // 21 MiB: two syncs on the second thread
            if (!file.write(piece, error))
                return false;
        }
        return file.commitWithoutFolder(error);
    };
    long calls = 0;
    {
        TempAppFolder app;
        fault_scope(QFile::encodeName(QFileInfo(app.path(QString())).canonicalFilePath()).constData());
        fault_start(0, 0);
        QString error;
        ASSERT_TRUE(writeFile(app, &error)) << error.toStdString();
        calls = fault_stop();
    }
    // The writes, at least one sync on the second thread (a second one starts only if the first is
    // over by then) and the last one.
    ASSERT_GE(calls, 7 + 2);
    for (long nth = 1; nth <= calls; ++nth) {
        TempAppFolder app;
        fault_scope(QFile::encodeName(QFileInfo(app.path(QString())).canonicalFilePath()).constData());
        fault_start(nth, EIO);
        QString error;
        const bool written = writeFile(app, &error);
        if (fault_stop() < nth) {
            EXPECT_TRUE(written) << "call " << nth << " was not made this time: nothing failed";
            continue;
        }
        ++g_faults;
        EXPECT_FALSE(written) << "call " << nth;
        expectOperatorMessage(error, EIO, "call " + std::to_string(nth));
    }
}

TEST(SettingsFaults, EveryCallOfASettingsWrite)
{
    auto before = std::make_shared<QByteArray>();
    Sweep sweep;
    SettingsFile::Fields fields;
    fields.scrollText = QStringLiteral("欢迎");
    fields.drawFormIndex = 1;
    fields.groupTypeIndex = 1;
    fields.groupName1 = QStringLiteral("九十平米");
    fields.groupName2 = QStringLiteral("一百二十平米");
    fields.groupName3 = QStringLiteral("三居室");
    fields.drawName = QStringLiteral("限价房");
    sweep.prepare = [before, fields](TempAppFolder &app) {
        *before = app.readBytes(QStringLiteral("Parameter.ini"));
        return std::function<Attempt()>([&app, fields] {
            Attempt attempt;
            attempt.ok = SettingsFile::write(app.folder().settingsFile(), fields, &attempt.message);
            return attempt;
        });
    };
    sweep.check = [before, fields](TempAppFolder &app, const Attempt &attempt, const std::string &context) {
        const QByteArray now = app.readBytes(QStringLiteral("Parameter.ini"));
        EXPECT_EQ(now, attempt.ok ? TextFile::encode(SettingsFile::text(fields)) : *before) << context;
        // No temporary file stays beside it.
        EXPECT_EQ(QDir(app.path(QString())).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("Parameter.ini")})
            << context;
        Globals g;
        QString error;
        EXPECT_TRUE(SettingsFile::readStartup(app.folder().settingsFile(), g, &error)) << context;
    };
    runSweep("settings write", sweep);
}

TEST(BackupFaults, EveryCallOfABackup)
{
    auto earlier = std::make_shared<QMap<QString, QByteArray>>();
    Sweep sweep;
    sweep.prepare = [earlier](TempAppFolder &app) {
        QString error;
        const ResultStore store(app.folder());
        SaveScenario scenario(app.folder(), kGroup, 30, 10);
        std::mt19937 random(3);
        BatchRecord batch;
        EXPECT_TRUE(scenario.seed(&error) &&
                    scenario.drawBatch(SaveScenario::Form::Houses, 4, random, &batch, &error) &&
                    store.save(batch, &error));
        // An earlier backup at the target, older than the data.
        EXPECT_TRUE(FolderCopy::copy(app.path(QStringLiteral("数据库")), app.path(QStringLiteral("备份"))).ok());
        EXPECT_TRUE(scenario.drawBatch(SaveScenario::Form::Houses, 4, random, &batch, &error) &&
                    store.save(batch, &error));
        *earlier = snapshot(app.path(QStringLiteral("备份")));
        return std::function<Attempt()>([&app] {
            const FolderCopy::Result result =
                FolderCopy::copy(app.path(QStringLiteral("数据库")), app.path(QStringLiteral("备份")));
            return Attempt{result.ok(), result.firstFailure};
        });
    };
    sweep.check = [earlier](TempAppFolder &app, const Attempt &attempt, const std::string &context) {
        const QMap<QString, QByteArray> source = snapshot(app.path(QStringLiteral("数据库")));
        const QMap<QString, QByteArray> copy = snapshot(app.path(QStringLiteral("备份")));
        if (attempt.ok) {
            EXPECT_EQ(copy, source) << context;
        }
        EXPECT_EQ(copy.keys(), source.keys()) << context;
        // Each copied file is whole: the earlier backup's or the data's, never cut off.
        for (auto it = copy.cbegin(); it != copy.cend(); ++it)
            EXPECT_TRUE(it.value() == source.value(it.key()) || it.value() == earlier->value(it.key()))
                << context << " " << it.key().toStdString();
    };
    runSweep("backup", sweep);
}

// An operation killed just before each of its calls in turn (in a forked child), then settled by
// start-up recovery; invariant lists what is wrong with the folder afterwards (changed: its data
// differ from before the operation).
using CrashInvariant = std::function<QStringList(TempAppFolder &, bool changed, const std::string &context)>;
// completes: some interruptions are completed by recovery (a save, whose database mark says it
// was stored); an import's store has no such mark and is always rolled back.
void runCrashes(const char *name, const Sweep &sweep, const CrashInvariant &invariant, bool completes = true)
{
    long calls = 0;
    {
        TempAppFolder app;
        const auto operation = sweep.prepare(app);
        fault_scope(QFile::encodeName(QFileInfo(app.path(QString())).canonicalFilePath()).constData());
        fault_start(0, 0);
        ASSERT_TRUE(operation().ok);
        calls = fault_stop();
    }
    int completed = 0;
    int rolledBack = 0;
    for (long nth = 1; nth <= calls; ++nth) {
        TempAppFolder app;
        const auto operation = sweep.prepare(app);
        const QMap<QString, QByteArray> before = snapshot(app.path(QStringLiteral("数据库")));
        fault_scope(QFile::encodeName(QFileInfo(app.path(QString())).canonicalFilePath()).constData());
        std::cout.flush();
        const pid_t child = forkAlone();
        ASSERT_GE(child, 0);
        if (child == 0) {
            fault_crash_at(nth);
            operation();
            ::_exit(0); // not reached when the call was made
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ++g_crashes;
        const std::string context = std::string(name) + " killed before call " + std::to_string(nth);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << context;
        for (const SaveIntent::Outcome &outcome : recover(app)) {
            EXPECT_NE(outcome.kind, SaveIntent::Outcome::Kind::Unresolved) << context << outcome.message.toStdString();
            completed += outcome.kind == SaveIntent::Outcome::Kind::Completed;
            if (outcome.kind == SaveIntent::Outcome::Kind::RolledBack) {
                ++rolledBack;
                EXPECT_EQ(snapshot(app.path(QStringLiteral("数据库"))), before) << context;
            }
        }
        expectNoIntentLeft(app, context);
        const QStringList found = invariant(app, snapshot(app.path(QStringLiteral("数据库"))) != before, context);
        EXPECT_EQ(found, QStringList()) << context;
        g_violations += found.size();
        const QMap<QString, QByteArray> after = snapshot(app.path(QStringLiteral("数据库")));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key().endsWith(QStringLiteral(".bak"))) {
                EXPECT_EQ(after.value(it.key()), it.value()) << context;
            }
        }
    }
    std::cout << name << ": killed before each of " << calls << " calls; recovery completed " << completed
              << ", rolled back " << rolledBack << std::endl;
    EXPECT_EQ(completed > 0, completes);
    EXPECT_GT(rolledBack, 0);
}

// A save killed before each call: every applicant and house in exactly one place afterwards.
void runSaveCrashes(const char *name, SaveScenario::Form form, bool checksumsBefore = false)
{
    runCrashes(name, saveSweep(form, false, checksumsBefore), [form](TempAppFolder &app, bool, const std::string &) {
        return SaveScenario(app.folder(), kGroup, 40, form == SaveScenario::Form::Applicants ? 0 : 20).violations();
    });
}

TEST(SaveCrashes, KilledBeforeEveryCallOfAnApplicantSave)
{
    runSaveCrashes("applicant save", SaveScenario::Form::Applicants);
}

TEST(SaveCrashes, KilledBeforeEveryCallOfAHouseSave)
{
    runSaveCrashes("house save", SaveScenario::Form::Houses);
}

TEST(SaveCrashes, KilledBeforeEveryCallOfAHouseSaveWithItsChecksumsWorkedOutBefore)
{
    runSaveCrashes("house save, checksums worked out before", SaveScenario::Form::Houses, true);
}

TEST(SaveCrashes, KilledBeforeEveryCallOfAnAlternateSave)
{
    runSaveCrashes("alternate save", SaveScenario::Form::Alternate);
}

// A group's first import, shuffled, killed before each call of its store: afterwards its lists
// are not there or are the new ones in their shuffled order, whole.
TEST(SaveCrashes, KilledBeforeEveryCallOfAFirstShuffledImportStore)
{
    const Sweep sweep = importSweep(ImportLists::Form::ApplicantsAndHouses, 0, true);
    runCrashes(
        "first shuffled import store", sweep,
        [&sweep](TempAppFolder &app, bool changed, const std::string &context) {
            // The store is whole, its lists in the shuffled order, or it never happened.
            sweep.check(app, Attempt{changed, QString()}, context);
            return QStringList();
        },
        false);
}

// Printed last by name order of the suites: the totals for the record.
TEST(ZTotals, FaultsInjectedAndViolations)
{
    std::cout << "faults injected: " << g_faults << ", kills before a call: " << g_crashes
              << ", violations: " << g_violations << std::endl;
    EXPECT_EQ(g_violations, 0);
}

} // namespace
