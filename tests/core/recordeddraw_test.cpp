#include "DrawRecord.h"
#include "Globals.h"
#include "ImportedDay.h"
#include "RecordVerifier.h"
#include "RecordedDraw.h"
#include "TempAppFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>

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

} // namespace
