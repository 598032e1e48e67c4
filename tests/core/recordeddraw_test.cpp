#include "DrawDataFiles.h"
#include "DrawEvents.h"
#include "DrawRecord.h"
#include "Gb18030Decoder.h"
#include "Globals.h"
#include "ImportedDay.h"
#include "ListCopyQueue.h"
#include "ListFingerprint.h"
#include "PickStream.h"
#include "ProgramIdentity.h"
#include "RecordedDraw.h"
#include "RecordReplayer.h"
#include "RecordVerifier.h"
#include "SessionPickSource.h"
#include "TempAppFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

// A draw screen killed mid-batch: every line of the record was on the disk
// when the screen went on, so dropping the session without closing it is what
// a power cut leaves. The next opening restores the very same batch.
namespace {

enum class Crash { AfterStart, AfterReveal, BetweenSaveAndItsRecordLine, WhileReady };

struct Day
{
    TempAppFolder app;
    Globals settings = ImportedDay::settings();

    Day() { ImportedDay::importLists(app, 30, 20); }
};

void ok(const DrawSession::Outcome &outcome)
{
    EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
}

int count(const QStringList &events, const QString &event)
{
    return int(events.count(event));
}

QStringList events(const QString &record)
{
    QStringList names;
    for (const QJsonObject &line : DrawRecord::read(record).lines)
        names.append(line.value(QStringLiteral("event")).toString());
    return names;
}

void dropLastLine(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray content = file.readAll();
    content.chop(1);
    file.resize(content.lastIndexOf('\n') + 1);
}

TEST(RecordedDraw, AKilledScreenResumesTheSameBatchAndNeverDrawsItAgain)
{
    for (const Crash crash :
         {Crash::AfterStart, Crash::AfterReveal, Crash::BetweenSaveAndItsRecordLine, Crash::WhileReady}) {
        SCOPED_TRACE(int(crash));
        Day day;
        QStringList drawnBeforeCrash;
        QString firstRecord;
        {
            RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
            ok(draw.open(day.settings));
            firstRecord = draw.record().path();
            ok(draw.showCommitment());
            ok(draw.setNotaryNumbers(QStringLiteral("5 5 1")));
            ok(draw.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("4")}));
            ok(draw.startDraw());
            ok(draw.revealDraw());
            ok(draw.save());
            draw.session().prepareNextBatch();
            ok(draw.applyParameters({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3")}));
            ok(draw.startDraw());
            drawnBeforeCrash = draw.session().resultItems();
            if (crash != Crash::AfterStart)
                ok(draw.revealDraw());
            if (crash == Crash::BetweenSaveAndItsRecordLine || crash == Crash::WhileReady)
                ok(draw.save());
            // Killed: no close, the secret stays sealed beside the record.
        }
        if (crash == Crash::BetweenSaveAndItsRecordLine)
            dropLastLine(firstRecord);

        RecordedDraw again(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
        const DrawSession::Outcome opened = again.open(day.settings);
        ImportedDay::fixNotaryNumbers(again);
        ASSERT_TRUE(opened.ok) << opened.message.toStdString();
        const bool open = crash == Crash::AfterStart || crash == Crash::AfterReveal;
        EXPECT_EQ(again.resumed(), open);
        if (open) {
            EXPECT_TRUE(opened.message.contains(QStringLiteral("第2批"))) << opened.message.toStdString();
            EXPECT_EQ(again.record().path(), firstRecord);
            EXPECT_EQ(again.session().resultItems(), drawnBeforeCrash);
            EXPECT_EQ(again.session().saveState(), DrawSession::Unsaved);
            EXPECT_EQ(again.session().drawState(), DrawSession::Ready);
            EXPECT_EQ(again.session().title(), QStringLiteral("经济适用住房一居室第2组摇号"));
            EXPECT_FALSE(again.setNotaryNumbers(QStringLiteral("1")).ok);
            ok(again.save());
            // The next batch is batch 3 of the same stream.
            again.session().prepareNextBatch();
            ok(again.startDraw());
            EXPECT_EQ(again.batchesStarted(), 3u);
            ok(again.revealDraw());
            ok(again.save());
        } else {
            EXPECT_NE(again.record().path(), firstRecord);
            EXPECT_EQ(events(firstRecord).last(), QStringLiteral("closed"));
        }
        ok(again.close());
        const QStringList first = events(firstRecord);
        EXPECT_EQ(count(first, QStringLiteral("batchStarted")), open ? 3 : 2);
        EXPECT_EQ(count(first, QStringLiteral("batchSaved")), open ? 3 : 2);
        const RecordVerifier::Result verified = RecordVerifier::verifyFolder(day.app.folder());
        EXPECT_TRUE(verified.ok) << verified.report.join(u'\n').toStdString();
    }
}

// The copies of the lists are written after the screen opens. One that cannot be written
// stops the first batch before anything is drawn or recorded, the record still checks, and a
// later opening writes the copy and draws.
TEST(RecordedDraw, AListCopyThatCannotBeWrittenStopsTheFirstBatch)
{
    Day day;
    // A list the import never copied: the opening must write its copy.
    const QString list = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
    QByteArray bytes = day.app.readBytes(list);
    bytes.chop(2); // the extra line end
    bytes.truncate(bytes.lastIndexOf("\r\n", bytes.size() - 3) + 2);
    bytes += "\r\n";
    day.app.writeBytes(list, bytes);
    QString error;
    const QString fingerprint = ListFingerprint::ofFile(day.app.path(list), &error);
    const QString copy = DrawRecord::listCopyPath(day.app.folder(), fingerprint);
    ASSERT_FALSE(QFileInfo::exists(copy));
    // Where the copy is written first, a folder stands in the way.
    ASSERT_TRUE(QDir().mkpath(copy + QStringLiteral(".part")));

    QString record;
    {
        RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
        ok(draw.open(day.settings));
        ImportedDay::fixNotaryNumbers(draw);
        record = draw.record().path();
        const DrawSession::Outcome started = draw.startDraw();
        EXPECT_FALSE(started.ok);
        EXPECT_TRUE(started.message.contains(QStringLiteral("名单副本无法保存"))) << started.message.toStdString();
        EXPECT_EQ(draw.session().drawState(), DrawSession::Ready);
        EXPECT_EQ(draw.batchesStarted(), 0u);
        ok(draw.close());
    }
    EXPECT_EQ(events(record), (QStringList{QStringLiteral("opened"), QStringLiteral("commitmentShown"),
                                           QStringLiteral("notaryNumbers"), QStringLiteral("closed")}));
    const RecordReplayer::Result replayed = RecordReplayer(record, day.app.folder().root()).run();
    EXPECT_TRUE(replayed.ok) << replayed.divergence.toStdString();
    EXPECT_TRUE(replayed.report.join(u'\n').contains(QStringLiteral("缺失")))
        << replayed.report.join(u'\n').toStdString();

    ASSERT_TRUE(QDir(copy + QStringLiteral(".part")).removeRecursively());
    RecordedDraw again(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
    ok(again.open(day.settings));
    ImportedDay::fixNotaryNumbers(again);
    ok(again.startDraw());
    EXPECT_EQ(ListFingerprint::ofFile(copy, &error), fingerprint);
    ok(again.revealDraw());
    ok(again.save());
    ok(again.close());
    const RecordReplayer::Result verified = RecordReplayer(again.record().path(), day.app.folder().root()).run();
    EXPECT_TRUE(verified.ok) << verified.divergence.toStdString();
}

// Two openings of the same list in a row, the first closed before its copy is written:
// the copies are written one at a time, and the one on the disk is whole.
TEST(RecordedDraw, OpeningsInARowLeaveOneWholeCopy)
{
    Day day;
    const QString list = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
    day.app.writeBytes(list, day.app.readBytes(list).replace("\r\n\r\n", "\r\n"));
    QString error;
    const QString fingerprint = ListFingerprint::ofFile(day.app.path(list), &error);
    for (int round = 0; round < 3; ++round) {
        RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
        ok(draw.open(day.settings));
        ImportedDay::fixNotaryNumbers(draw);
        ok(draw.close());
    }
    ListCopyQueue::waitAll();
    const QString copy = DrawRecord::listCopyPath(day.app.folder(), fingerprint);
    EXPECT_EQ(ListFingerprint::ofFile(copy, &error), fingerprint);
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral(".part")));
}

// Which program drew is on the record: the SHA-256 of the very file that ran, as sha256sum prints
// it, and the version; lottery-verify reports it for comparison with the published SHA256SUMS.
TEST(RecordedDraw, TheOpeningNamesTheProgramThatDrew)
{
    Day day;
    RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
    ok(draw.open(day.settings));
    ImportedDay::fixNotaryNumbers(draw);
    ok(draw.close());
    QFile self(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QString running = ListFingerprint::ofBytes(self.readAll());
    const QJsonObject opened = DrawRecord::read(draw.record().path()).lines.value(0);
    EXPECT_EQ(opened.value(QStringLiteral("programHash")).toString(), running);
    EXPECT_EQ(opened.value(QStringLiteral("version")).toString(), ProgramIdentity::version());
    const RecordVerifier::Result verified = RecordVerifier::verifyRecord(draw.record().path());
    EXPECT_TRUE(verified.ok) << verified.report.join(u'\n').toStdString();
    EXPECT_TRUE(verified.report.join(u'\n').contains(QStringLiteral("SHA-256 ") + running))
        << verified.report.join(u'\n').toStdString();
}

// The record names each list by its file's bytes, and its copy is those bytes: a list held as
// it was read is hashed while its lines are read, one transcoded from UTF-8 is read again.
TEST(RecordedDraw, EachListIsNamedByItsFileBytes)
{
    enum class Saved { AsImported, Utf8, Utf8WithBom };
    const struct
    {
        const char *name;
        Saved applicants;
        Saved houses;
    } cases[] = {
        {"both as imported", Saved::AsImported, Saved::AsImported},
        {"both re-saved as UTF-8", Saved::Utf8, Saved::Utf8WithBom},
        {"applicants re-saved as UTF-8", Saved::Utf8, Saved::AsImported},
        {"houses re-saved as UTF-8", Saved::AsImported, Saved::Utf8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Day day;
        const QString applicants = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
        const QString houses = QStringLiteral("数据库/摇号数据/一居室房源编号.txt");
        const auto save = [&](const QString &list, Saved as) {
            if (as == Saved::AsImported)
                return;
            QString text;
            ASSERT_TRUE(Gb18030Decoder::decode(day.app.readBytes(list), &text));
            day.app.writeBytes(list,
                               (as == Saved::Utf8WithBom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8());
        };
        save(applicants, c.applicants);
        save(houses, c.houses);
        QString error;
        const QString applicantFingerprint = ListFingerprint::ofFile(day.app.path(applicants), &error);
        const QString houseFingerprint = ListFingerprint::ofFile(day.app.path(houses), &error);

        RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
        ok(draw.open(day.settings));
        ImportedDay::fixNotaryNumbers(draw);
        EXPECT_EQ(draw.session().poolSize(), 30);
        EXPECT_EQ(draw.applicantListFingerprint(), applicantFingerprint);
        EXPECT_EQ(draw.houseListFingerprint(), houseFingerprint);
        ok(draw.close());
        ListCopyQueue::waitAll();
        EXPECT_EQ(day.app.readBytes(DrawRecord::listCopyPath(day.app.folder(), applicantFingerprint)),
                  day.app.readBytes(applicants));
        EXPECT_EQ(day.app.readBytes(DrawRecord::listCopyPath(day.app.folder(), houseFingerprint)),
                  day.app.readBytes(houses));
    }
}

// A saved or discarded batch's record line names each file it wrote by the fingerprint of the
// file as it is on the disk afterwards (made while the file was written, not read again).
TEST(RecordedDraw, ASettledBatchNamesEachFileItWroteByItsFingerprint)
{
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "discarded");
        Day day;
        RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
        ok(draw.open(day.settings));
        ImportedDay::fixNotaryNumbers(draw);
        ok(draw.startDraw());
        ok(draw.revealDraw());
        ok(save ? draw.save() : draw.discard());
        const QString record = draw.record().path();
        ok(draw.close());
        QJsonObject settled;
        for (const QJsonObject &line : DrawRecord::read(record).lines) {
            if (line.value(QStringLiteral("event")).toString() ==
                (save ? DrawEvents::BatchSaved : DrawEvents::BatchDiscarded))
                settled = line;
        }
        const QJsonArray files = settled.value(QStringLiteral("files")).toArray();
        ASSERT_EQ(files.size(), 3);
        for (const QJsonValue &entry : files) {
            const QString file = entry.toObject().value(QStringLiteral("file")).toString();
            QString error;
            EXPECT_EQ(entry.toObject().value(QStringLiteral("fingerprint")).toString(),
                      ListFingerprint::ofFile(day.app.path(file), &error))
                << file.toStdString();
        }
    }
}

} // namespace

namespace {

// Another program writes both list files while the screen is open (an editor saving, a
// script truncating). The draw goes on with the lists as they were read when it opened: a
// batch drawn and saved afterwards splits those very lines between the winners and the
// lists saved, and the record still checks.
TEST(RecordedDraw, ListFilesWrittenByAnotherProgramWhileOpenChangeNothingInTheDraw)
{
    Day day;
    const DrawDataFiles files(day.app.folder());
    const QString applicantPath = files.applicantListPath(ImportedDay::group());
    const QString housePath = files.houseListPath(ImportedDay::group());
    const QStringList applicantsAsImported = DrawDataFiles::readLines(applicantPath).lines;
    const QStringList housesAsImported = DrawDataFiles::readLines(housePath).lines;

    RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
    ok(draw.open(day.settings));
    ImportedDay::fixNotaryNumbers(draw);
    QProcess editor;
    editor.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral(": > \"$1\"; printf 'x=y=z\\r\\n' > \"$2\""),
                  QStringLiteral("sh"), applicantPath, housePath});
    ASSERT_TRUE(editor.waitForFinished(120000));
    ASSERT_EQ(editor.exitCode(), 0);
    ASSERT_TRUE(DrawDataFiles::readLines(applicantPath).lines.isEmpty());

    ok(draw.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("5")}));
    ok(draw.startDraw());
    ok(draw.revealDraw());
    const QList<DrawSession::Winner> winners = draw.session().winners();
    ok(draw.save());
    ok(draw.close());

    ASSERT_EQ(winners.size(), 5);
    QStringList applicants = DrawDataFiles::readLines(applicantPath).lines;
    QStringList houses = DrawDataFiles::readLines(housePath).lines;
    for (const DrawSession::Winner &winner : winners) {
        applicants.append(winner.recordLine);
        houses.append(winner.house);
    }
    applicants.sort();
    houses.sort();
    QStringList expectedApplicants = applicantsAsImported;
    QStringList expectedHouses = housesAsImported;
    expectedApplicants.sort();
    expectedHouses.sort();
    EXPECT_EQ(applicants, expectedApplicants);
    EXPECT_EQ(houses, expectedHouses);
    const RecordVerifier::Result verified = RecordVerifier::verifyFolder(day.app.folder());
    EXPECT_TRUE(verified.ok) << verified.report.join(u'\n').toStdString();
}

} // namespace

namespace {

// What the person at the keyboard can do with the secret. It is kept where only the program's
// user reads it, never in the records' folder, and goes once the closing line holds it. Even read
// from there before the notary's numbers, it tells nothing: the picks need the numbers, which are
// then entered once, in one spelling; and nothing typed afterwards changes who wins in which
// order: however the operator cuts the draw into batches or discards one, the winners in order
// are those of one batch drawn from S and the numbers.
TEST(RecordedDraw, KnowingTheSecretBeforeTheNotarysNumbersDecidesNothing)
{
    const QString numbers = QStringLiteral("3 5 1 6 2 4");
    const QList<QList<int>> splits = {{8}, {3, 5}, {1, 1, 1, 1, 1, 1, 1, 1}, {2, -2, 4}}; // -2: 2 drawn and discarded
    for (const QList<int> &split : splits) {
        SCOPED_TRACE(split.size());
        Day day;
        RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
        ok(draw.open(day.settings));
        const QString record = draw.record().path();
        EXPECT_TRUE(QDir(DrawRecord::folder(day.app.folder())).entryList({QStringLiteral("*.secret")}).isEmpty());
        const QFileInfo kept(DrawRecord::secretPath(record));
        EXPECT_EQ(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        // The insider reads S and works out the draw for the numbers the notary will call.
        const QByteArray stolen = DrawRecord::readSecret(record);
        ASSERT_EQ(PickStream::commitment(stolen), draw.commitment());
        QStringList predicted;
        {
            SessionPickSource source(stolen, numbers, SessionPickSource::Streams::OnePerOpening);
            DrawSession session(source, DrawSession::Form::ApplicantsAndHouses);
            session.setUp(QStringLiteral("经济适用住房"), ImportedDay::group(), false, draw.session().rollingPool(),
                          draw.session().rollingHousePool());
            ASSERT_TRUE(session.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("8")}).ok);
            source.beginBatch(1);
            ASSERT_TRUE(session.startDraw().ok);
            predicted = session.resultItems();
        }
        ok(draw.showCommitment());
        ok(draw.setNotaryNumbers(QStringLiteral(" 3,5,1,6,2,4  ")));
        QStringList drawn;
        for (int i = 0; i < split.size(); ++i) {
            if (i > 0)
                draw.session().prepareNextBatch();
            ok(draw.applyParameters(
                {QString::number(i + 1), QString::number(drawn.size()), QString::number(std::abs(split.at(i)))}));
            ok(draw.startDraw());
            drawn += draw.session().resultItems();
            ok(draw.revealDraw());
            ok(split.at(i) < 0 ? draw.discard() : draw.save());
        }
        EXPECT_EQ(drawn, predicted);
        ok(draw.close());
        EXPECT_FALSE(QFileInfo::exists(kept.filePath()));
        const RecordVerifier::Result verified = RecordVerifier::verifyFolder(day.app.folder());
        EXPECT_TRUE(verified.ok) << verified.report.join(u'\n').toStdString();
    }
}

// The record says that a crash was resumed, and from which line, before the batch is shown again.
TEST(RecordedDraw, AResumedBatchIsOnTheRecordBeforeItIsShownAgain)
{
    for (const bool revealed : {false, true}) {
        SCOPED_TRACE(revealed ? "revealed" : "rolling");
        Day day;
        QString record;
        qint64 batchLine = 0;
        {
            RecordedDraw draw(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
            ok(draw.open(day.settings));
            record = draw.record().path();
            ok(draw.showCommitment());
            ok(draw.setNotaryNumbers(QStringLiteral("9 9 1 2 7 3")));
            ok(draw.startDraw());
            if (revealed)
                ok(draw.revealDraw());
            batchLine = draw.record().lineCount();
        }
        RecordedDraw again(day.app.folder(), DrawSession::Form::ApplicantsAndHouses);
        ok(again.open(day.settings));
        ImportedDay::fixNotaryNumbers(again);
        ASSERT_TRUE(again.resumed());
        const DrawRecord::Reading reading = DrawRecord::read(record);
        const QJsonObject resumed = reading.lines.at(batchLine);
        EXPECT_EQ(resumed.value(QStringLiteral("event")).toString(), QStringLiteral("resumed"));
        EXPECT_EQ(resumed.value(QStringLiteral("batch")).toInteger(), 1);
        EXPECT_EQ(resumed.value(QStringLiteral("state")).toString(),
                  revealed ? QStringLiteral("revealed") : QStringLiteral("started"));
        EXPECT_EQ(resumed.value(QStringLiteral("fromLine")).toInteger(), batchLine);
        // A batch that was still rolling is revealed after it, from the same stream.
        EXPECT_EQ(reading.lines.size(), batchLine + (revealed ? 1 : 2));
        ok(again.save());
        ok(again.close());
        const RecordVerifier::Result verified = RecordVerifier::verifyFolder(day.app.folder());
        EXPECT_TRUE(verified.ok) << verified.report.join(u'\n').toStdString();
        EXPECT_TRUE(verified.report.join(u'\n').contains(QStringLiteral("按第%1行恢复第1批").arg(batchLine)))
            << verified.report.join(u'\n').toStdString();
    }
}

} // namespace
