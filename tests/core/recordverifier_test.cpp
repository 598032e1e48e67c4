#include "DatabaseClearing.h"
#include "DrawRecord.h"
#include "FolderChain.h"
#include "Globals.h"
#include "ImportRecord.h"
#include "ImportedDay.h"
#include "ListCopyQueue.h"
#include "RecordVerifier.h"
#include "RecordedDraw.h"
#include "ResultDatabase.h"
#include "TempAppFolder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

// A lottery day recorded as the draw screen records it, then checked by the
// verifier untouched and after each kind of tampering an insider might try.
namespace {

// Lines of the day's record (1-based, as the verifier names them).
enum Line {
    OpenedLine = 1,
    CommitmentLine,
    NotaryLine,
    FirstParametersLine,
    FirstStartedLine,
    FirstRevealedLine,
    FirstSavingLine,
    FirstSavedLine,
    FirstPrintedLine,
    SecondParametersLine,
    SecondStartedLine,
    SecondRevealedLine,
    SecondDiscardedLine,
    // No parameters line comes before this one: drawDay starts the third batch without applying
    // parameters again.
    ThirdStartedLine,
    ThirdRevealedLine,
    ThirdSavingLine,
    ThirdSavedLine,
    // Works out to 17, which is also the number of lines in the record. drawDay compares it with
    // the real count, so a step added there without a constant here fails at once instead of
    // shifting the places the cases expect.
    ClosedLine
};

using ImportedDay::applicantLine;

// "第N行" as the verdicts name a line.
QString at(int line)
{
    // The number is enclosed on both sides, so a search for at(1), "第1行", does not match inside
    // "第11行".
    return QStringLiteral("第%1行").arg(line);
}

// Declared ahead because runDay calls it before its definition.
QString drawDay(const TempAppFolder &app);

// The lists imported, then batch 1 of 4 saved and printed, batch 2 of 3 discarded, batch 3 of 3 saved.
// The copy of the first list the record's opening line names.
QString firstListCopy(const TempAppFolder &app, const QString &record)
{
    // The opening line holds an array of lists, each with its fingerprint, and the copy's path is
    // derived from the fingerprint in entry 0. The record must have at least one line, since
    // first() may not be called on an empty list.
    const QString fingerprint = DrawRecord::read(record)
                                    .lines.first()
                                    .value(QStringLiteral("lists"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(QStringLiteral("fingerprint"))
                                    .toString();
    return DrawRecord::listCopyPath(app.folder(), fingerprint);
}

// Used where a test needs fresh lists. Calling it again on the same folder imports over what the
// earlier draws left, whereas drawDay alone keeps the lists as they are.
QString runDay(const TempAppFolder &app)
{
    ImportedDay::importLists(app, 30, 20);
    return drawDay(app);
}

// The draws of a day on the lists as they stand.
QString drawDay(const TempAppFolder &app)
{
    Globals settings = ImportedDay::settings();
    RecordedDraw draw(app.folder(), DrawSession::Form::ApplicantsAndHouses);
    auto ok = [](const DrawSession::Outcome &outcome) { EXPECT_TRUE(outcome.ok) << outcome.message.toStdString(); };
    ok(draw.open(settings));
    ok(draw.showCommitment());
    ok(draw.setNotaryNumbers(QStringLiteral("6 2 5 1 3")));
    ok(draw.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("4")}));
    ok(draw.startDraw());
    ok(draw.revealDraw());
    ok(draw.save());
    ok(draw.print());
    draw.session().prepareNextBatch();
    ok(draw.applyParameters({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3")}));
    ok(draw.startDraw());
    ok(draw.revealDraw());
    ok(draw.discard());
    draw.session().prepareNextBatch();
    EXPECT_FALSE(draw.setNotaryNumbers(QStringLiteral("1")).ok);
    ok(draw.startDraw());
    ok(draw.revealDraw());
    ok(draw.save());
    ok(draw.close());
    EXPECT_EQ(draw.record().lineCount(), ClosedLine);
    return draw.record().path();
}

// Edits line (1-based) of a record; rechain recomputes every later line's link, as a forger would.
void editRecord(const QString &path, int line, const std::function<void(QJsonObject &)> &edit, bool rechain)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file ends with a line feed, so split() yields an empty last element. It is removed
    // below, otherwise it would count as a line and be rewritten as an object of its own when
    // relinking.
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    lines.removeLast();
    QJsonObject object = QJsonDocument::fromJson(lines[line - 1]).object();
    edit(object);
    lines[line - 1] = QJsonDocument(object).toJson(QJsonDocument::Compact);
    for (int i = line; rechain && i < lines.size(); ++i) {
        QJsonObject next = QJsonDocument::fromJson(lines[i]).object();
        next.insert(QStringLiteral("prev"), DrawRecord::hashOfLine(lines[i - 1]));
        lines[i] = QJsonDocument(next).toJson(QJsonDocument::Compact);
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n') + '\n');
}

// Edits the raw lines as a list, for removals and swaps, and leaves every link and sequence number
// as it was. Indexes in the callback are 0-based, hence the "- 1" after the line constants.
void editLines(const QString &path, const std::function<void(QList<QByteArray> &)> &edit)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    lines.removeLast();
    edit(lines);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n') + '\n');
}

// What a forger who rewrote the import record must do next: every later opening pinned its lines,
// so each of those opening lines is rewritten to the new import record (its pinned line moved up by
// removed lines when it came after removedLine), and the rest of its record relinked.
void repinOpenings(const TempAppFolder &app, int removedLine = 0, int removed = 0)
{
    const DrawRecord::Reading imports = DrawRecord::read(ImportRecord::path(app.folder()));
    for (const QString &record : FolderChain::recordFiles(app.folder())) {
        editRecord(
            record, 1,
            [&](QJsonObject &o) {
                QJsonObject pin = o.value(QStringLiteral("importRecord")).toObject();
                qint64 lines = pin.value(QStringLiteral("lines")).toInteger();
                if (removed > 0 && lines >= removedLine)
                    lines -= removed;
                pin.insert(QStringLiteral("lines"), lines);
                pin.insert(QStringLiteral("lastLine"),
                           lines == 0 ? DrawRecord::noPreviousLine() : imports.lineHashes.at(lines - 1));
                o.insert(QStringLiteral("importRecord"), pin);
            },
            true);
    }
}

// The verifier puts its verdict last in the report. An empty report gives an empty string, so the
// checks on its text fail instead of reading past the list.
QString verdict(const RecordVerifier::Result &result)
{
    return result.report.isEmpty() ? QString() : result.report.last();
}

TEST(RecordVerifier, AnUntouchedDayPassesAsARecordAndAsAFolder)
{
    TempAppFolder app;
    const QString record = runDay(app);
    const RecordVerifier::Result one = RecordVerifier::verifyRecord(record);
    EXPECT_TRUE(one.ok) << one.report.join(u'\n').toStdString();
    EXPECT_EQ(verdict(one), QStringLiteral("验证通过"));
    // Batch 2 is the one drawDay discards, and the report must list it by number even though the
    // record passes.
    EXPECT_TRUE(one.report.join(u'\n').contains(QStringLiteral("作废：2"))) << one.report.join(u'\n').toStdString();
    const RecordVerifier::Result all = RecordVerifier::verifyFolder(app.folder());
    EXPECT_TRUE(all.ok) << all.report.join(u'\n').toStdString();
}

TEST(RecordVerifier, EachTamperingFailsAtItsPlace)
{
    struct Case
    {
        const char *what;
        std::function<void(const TempAppFolder &, const QString &record)> tamper;
        // Chooses the check: true verifies the whole folder, false the single record. The cases
        // that set it concern what one record does not settle alone, such as extra lines or rows
        // and the present state of a list.
        bool wholeFolder;
        QStringList expected; // pieces of the verdict
    };
    // Puts another applicant in first place among the winners. If applicant 29 already stands
    // there, 28 is used, so the edit is a real change whatever the draw produced.
    const auto otherApplicant = [](QJsonObject &o) {
        QJsonArray winners = o.value(QStringLiteral("winners")).toArray();
        QJsonObject first = winners.at(0).toObject();
        first.insert(QStringLiteral("applicant"),
                     applicantLine(29) == first.value(QStringLiteral("applicant")).toString() ? applicantLine(28)
                                                                                              : applicantLine(29));
        winners.replace(0, first);
        o.insert(QStringLiteral("winners"), winners);
    };
    // Serves two kinds of line: the notary line keeps the numbers under "numbers", a started batch
    // under "notaryNumbers". Only the last number changes, from 3 to 4.
    const auto notary = [](QJsonObject &o) {
        if (o.contains(QStringLiteral("numbers")))
            o.insert(QStringLiteral("numbers"), QStringLiteral("6 2 5 1 4"));
        else
            o.insert(QStringLiteral("notaryNumbers"), QStringLiteral("6 2 5 1 4"));
    };
    const QList<Case> cases = {
        {"changed winner, links recomputed",
         [&](const TempAppFolder &, const QString &r) { editRecord(r, FirstRevealedLine, otherApplicant, true); },
         false,
         {at(FirstRevealedLine) + QStringLiteral("（第1批）"), QStringLiteral("第1个中签者")}},
        {"changed winner, links left",
         [&](const TempAppFolder &, const QString &r) { editRecord(r, ThirdRevealedLine, otherApplicant, false); },
         false,
         {at(ThirdRevealedLine + 1), QStringLiteral("链接")}},
        {"removed line",
         [](const TempAppFolder &, const QString &r) {
             editLines(r, [](QList<QByteArray> &l) { l.removeAt(SecondDiscardedLine - 1); });
         },
         false,
         {at(SecondDiscardedLine)}},
        {"swapped lines",
         [](const TempAppFolder &, const QString &r) {
             editLines(r, [](QList<QByteArray> &l) { l.swapItemsAt(FirstSavedLine - 1, FirstPrintedLine - 1); });
         },
         false,
         {at(FirstSavedLine)}},
        {"changed notary number",
         [&](const TempAppFolder &, const QString &r) { editRecord(r, NotaryLine, notary, true); },
         false,
         {at(FirstStartedLine) + QStringLiteral("（第1批）"), QStringLiteral("公证随机数")}},
        {"changed notary number everywhere",
         [&](const TempAppFolder &, const QString &r) {
             for (const int line :
                  {int(NotaryLine), int(FirstStartedLine), int(SecondStartedLine), int(ThirdStartedLine)})
                 editRecord(r, line, notary, true);
         },
         false,
         {at(FirstRevealedLine) + QStringLiteral("（第1批）"), QStringLiteral("复算")}},
        {"wrong secret",
         [](const TempAppFolder &, const QString &r) {
             // This is the last line, so there is no later link to recompute. The chain stays
             // whole and the secret is caught by the commitment instead.
             editRecord(
                 r, ClosedLine,
                 [](QJsonObject &o) { o.insert(QStringLiteral("secret"), QString(64, QLatin1Char('7'))); }, true);
         },
         false,
         {at(ClosedLine), QStringLiteral("承诺值")}},
        {"edited winners file",
         [](const TempAppFolder &app, const QString &) {
             // Checking a single record also reads the files its batches wrote. The replacement
             // touches every line with that community, yet the verdict names batch 1, the earliest
             // save.
             QString text = app.readText(QStringLiteral("数据库/中签数据/一居室中签名单.txt"));
             text.replace(QStringLiteral("东门社区"), QStringLiteral("西门社区"));
             app.writeText(QStringLiteral("数据库/中签数据/一居室中签名单.txt"), text);
         },
         false,
         {at(FirstSavedLine) + QStringLiteral("（第1批）"), QStringLiteral("一居室中签名单.txt")}},
        {"edited discard file",
         [](const TempAppFolder &app, const QString &) {
             const QString path = QStringLiteral("数据库/中签数据/一居室作废名单.txt");
             app.writeText(path, app.readText(path).replace(QStringLiteral("东门社区"), QStringLiteral("西门社区")));
         },
         false,
         {at(SecondDiscardedLine) + QStringLiteral("（第2批）"), QStringLiteral("一居室作废名单.txt")}},
        {"line added to the discard file",
         [](const TempAppFolder &app, const QString &) {
             // The recorded lines are left intact and one is added, so the failure is a line that
             // the records do not account for.
             const QString path = QStringLiteral("数据库/中签数据/一居室作废名单.txt");
             app.writeText(path, app.readText(path) + QStringLiteral("  99  张  三  2026-01-01 10:00:00  作废\r\n"));
         },
         true,
         {QStringLiteral("一居室作废名单.txt"), QStringLiteral("没有这一行")}},
        {"extra row in the table",
         [](const TempAppFolder &app, const QString &) {
             QString error;
             // The row goes in through the program's own database class, so the table stays well
             // formed and only its content disagrees with the records.
             ASSERT_TRUE(
                 ResultDatabase(app.folder().databaseFile())
                     .appendRows(ResultDatabase::Table::Results,
                                 {{QStringLiteral(" 8"), QStringLiteral("张  三"), QStringLiteral("一居室"), {}}},
                                 &error));
         },
         true,
         {QStringLiteral("中签结果表"), QStringLiteral("一居室")}},
        {"applicant list edited after the save",
         [](const TempAppFolder &app, const QString &) {
             const QString path = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
             app.writeText(path, app.readText(path) + QStringLiteral("走后门=110101199001019999=东门社区\r\n"));
         },
         true,
         {QStringLiteral("一居室申购名单.txt"), QStringLiteral("指纹")}},
        {"list copy changed",
         [](const TempAppFolder &app, const QString &r) {
             const QString copy = firstListCopy(app, r);
             // List copies are stored read-only, so the owner's write permission has to be given
             // back before the file can be opened for appending.
             QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
             QFile file(copy);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("x\r\n");
         },
         false,
         {QStringLiteral("第1行"), QStringLiteral("副本")}},
        // The copy is written after the opening line, so its absence shows at the first batch.
        {"list copy missing",
         [](const TempAppFolder &app, const QString &r) { ASSERT_TRUE(QFile::remove(firstListCopy(app, r))); },
         false,
         {QStringLiteral("第1批"), QStringLiteral("副本"), QStringLiteral("缺失")}},
    };
    for (const Case &c : cases) {
        // A new folder and a full day for each case, so one tampering cannot cause the failure
        // expected of the next.
        TempAppFolder app;
        const QString record = runDay(app);
        c.tamper(app, record);
        const RecordVerifier::Result result =
            c.wholeFolder ? RecordVerifier::verifyFolder(app.folder()) : RecordVerifier::verifyRecord(record);
        EXPECT_FALSE(result.ok) << c.what;
        // The pieces are looked for in the verdict alone, not in the whole report, so a place
        // mentioned in passing does not satisfy the check.
        for (const QString &piece : c.expected)
            EXPECT_TRUE(verdict(result).contains(piece)) << c.what << ": " << verdict(result).toStdString();
        EXPECT_TRUE(verdict(result).startsWith(QStringLiteral("验证未通过"))) << c.what;
    }
}

TEST(RecordVerifier, AHashFromAPrintedSheetPinsTheLinesUpToIt)
{
    // A forger who rewrites an early line and recomputes every later link leaves a chain that
    // holds together; only the hash printed on the signed sheet shows the rewrite.
    TempAppFolder app;
    const QString record = runDay(app);
    const QString sheetHash = DrawRecord::read(record).lineHashes.at(FirstPrintedLine - 1);
    // The first 16 characters in four groups of four: a hash starting 0123456789abcdef becomes
    // "0123 4567 89ab cdef". The verifier must accept this form as well as the full hash.
    const QString shortForm = sheetHash.left(4) + QLatin1Char(' ') + sheetHash.mid(4, 4) + QLatin1Char(' ') +
                              sheetHash.mid(8, 4) + QLatin1Char(' ') + sheetHash.mid(12, 4);
    EXPECT_TRUE(RecordVerifier::verifyRecord(record, {sheetHash}).ok);
    EXPECT_TRUE(RecordVerifier::verifyRecord(record, {shortForm}).ok);

    editRecord(
        record, FirstParametersLine, [](QJsonObject &o) { o.insert(QStringLiteral("drawCount"), 5); }, true);
    EXPECT_TRUE(RecordVerifier::verifyRecord(record).ok);
    const RecordVerifier::Result pinned = RecordVerifier::verifyRecord(record, {shortForm});
    EXPECT_FALSE(pinned.ok);
    // The verdict quotes the hash as it was given, so it can be compared with the sheet.
    EXPECT_TRUE(verdict(pinned).contains(shortForm)) << verdict(pinned).toStdString();
}

TEST(RecordVerifier, TheProgramPrintsTheReportAndExitsWithTheVerdict)
{
    TempAppFolder app;
    const QString record = runDay(app);
    const QString program = QStringLiteral(LOTTERY_APP_DIR "/lottery-verify");
    const auto run = [&](const QStringList &arguments, int *exitCode) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    int exitCode = -1;
    EXPECT_TRUE(run({record}, &exitCode).trimmed().endsWith(QStringLiteral("验证通过")));
    EXPECT_EQ(exitCode, 0);
    run({record, QStringLiteral("0000 0000 0000 0000")}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(run({app.folder().root()}, &exitCode).trimmed().endsWith(QStringLiteral("验证通过")));
    EXPECT_EQ(exitCode, 0);

    editLines(record, [](QList<QByteArray> &l) { l.removeAt(FirstSavedLine - 1); });
    const QString report = run({record}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(report.contains(QStringLiteral("验证未通过"))) << report.toStdString();
    run({}, &exitCode);
    EXPECT_EQ(exitCode, 2);
}

// Two days with the database cleared in between: the first day's saves are gone from the
// winners files and the table on purpose, and the import record says so.
struct TwoDays
{
    TempAppFolder app;
    QString first;
    QString second;

    TwoDays()
    {
        first = runDay(app);
        QString problem;
        EXPECT_TRUE(DatabaseClearing::clearDatabase(app.folder(), &problem)) << problem.toStdString();
        second = runDay(app);
    }
};

TEST(RecordVerifier, AClearingBetweenTwoDaysIsRecordedAndBothDaysVerify)
{
    TwoDays days;
    const RecordVerifier::Result all = RecordVerifier::verifyFolder(days.app.folder());
    EXPECT_TRUE(all.ok) << all.report.join(u'\n').toStdString();
    EXPECT_TRUE(all.report.join(u'\n').contains(QStringLiteral("清空数据库；此前保存的2批不再与中签名单和数据库核对")))
        << all.report.join(u'\n').toStdString();
    for (const QString &record : {days.first, days.second}) {
        const RecordVerifier::Result one = RecordVerifier::verifyRecord(record);
        EXPECT_TRUE(one.ok) << one.report.join(u'\n').toStdString();
    }
    // The clearing is placed by the draw records' line counts it noted, not by the clock: one set
    // back (or lines written within the same millisecond) changes nothing.
    editRecord(
        ImportRecord::path(days.app.folder()), 3,
        [](QJsonObject &o) { o.insert(QStringLiteral("time"), QStringLiteral("2000-01-01T00:00:00.000")); }, true);
    // The second day's opening pinned the import record as it was: the rewrite shows there ...
    const RecordVerifier::Result rewritten = RecordVerifier::verifyFolder(days.app.folder());
    EXPECT_FALSE(rewritten.ok);
    EXPECT_TRUE(verdict(rewritten).contains(QFileInfo(days.second).fileName() + QStringLiteral(" 第1行")))
        << verdict(rewritten).toStdString();
    // ... and, that opening rewritten too, the day's sheets are what still pin it; the order holds.
    repinOpenings(days.app);
    const RecordVerifier::Result clockBack = RecordVerifier::verifyFolder(days.app.folder());
    EXPECT_TRUE(clockBack.ok) << clockBack.report.join(u'\n').toStdString();
    EXPECT_TRUE(RecordVerifier::verifyRecord(days.first).ok);

    // The clearing kept every record, the list copies and the import record.
    const DrawRecord::Reading imports = DrawRecord::read(ImportRecord::path(days.app.folder()));
    ASSERT_TRUE(imports.ok());
    QStringList events;
    for (const QJsonObject &line : imports.lines)
        events.append(line.value(QStringLiteral("event")).toString());
    EXPECT_EQ(events,
              QStringList({QStringLiteral("listStored"), QStringLiteral("listStored"), QStringLiteral("cleared"),
                           QStringLiteral("listStored"), QStringLiteral("listStored")}));
}

// Removes line (1-based) of a record and renumbers and relinks every later line, as a forger would.
void removeAndRechain(const QString &path, int line)
{
    editLines(path, [line](QList<QByteArray> &lines) {
        lines.removeAt(line - 1);
        for (int i = line - 1; i < lines.size(); ++i) {
            QJsonObject object = QJsonDocument::fromJson(lines[i]).object();
            object.insert(QStringLiteral("seq"), i);
            object.insert(QStringLiteral("prev"),
                          i == 0 ? DrawRecord::noPreviousLine() : DrawRecord::hashOfLine(lines[i - 1]));
            lines[i] = QJsonDocument(object).toJson(QJsonDocument::Compact);
        }
    });
}

TEST(RecordVerifier, TamperingAfterAClearingFailsAtItsPlace)
{
    const QString winners = QStringLiteral("数据库/中签数据/一居室中签名单.txt");
    struct Case
    {
        const char *what;
        std::function<void(const TwoDays &)> tamper;
        std::function<QStringList(const TwoDays &)> expected; // pieces of the verdict
    };
    const auto place = [](const QString &record, int line) {
        return QFileInfo(record).fileName() + QLatin1Char(' ') + at(line) + QStringLiteral("（第1批）");
    };
    const QList<Case> cases = {
        {"second day's winners file edited",
         [&](const TwoDays &d) {
             d.app.writeText(winners,
                             d.app.readText(winners).replace(QStringLiteral("东门社区"), QStringLiteral("西门社区")));
         },
         [&](const TwoDays &d) {
             return QStringList{place(d.second, FirstSavedLine), QStringLiteral("一居室中签名单.txt")};
         }},
        {"a first-day row put back into the table",
         [](const TwoDays &d) {
             QString error;
             ASSERT_TRUE(
                 ResultDatabase(d.app.folder().databaseFile())
                     .appendRows(ResultDatabase::Table::Results,
                                 {{QStringLiteral(" 1"), QStringLiteral("申请人1"), QStringLiteral("一居室"), {}}},
                                 &error));
         },
         [](const TwoDays &) {
             return QStringList{QStringLiteral("中签结果表"), QStringLiteral("一居室")};
         }},
        {"the clearing line removed",
         [](const TwoDays &d) {
             editLines(ImportRecord::path(d.app.folder()), [](QList<QByteArray> &l) { l.removeAt(2); });
         },
         [](const TwoDays &) { return QStringList{ImportRecord::fileName() + QLatin1Char(' ') + at(3)}; }},
        // The second day's opening pinned the import record with the clearing in it.
        {"the clearing line removed, the chain rebuilt",
         [](const TwoDays &d) { removeAndRechain(ImportRecord::path(d.app.folder()), 3); },
         [&](const TwoDays &d) {
             return QStringList{QFileInfo(d.second).fileName() + QStringLiteral(" 第1行"), ImportRecord::fileName()};
         }},
        {"the clearing line removed, the import record and the later openings rewritten",
         [](const TwoDays &d) {
             removeAndRechain(ImportRecord::path(d.app.folder()), 3);
             repinOpenings(d.app, 3, 1);
         },
         // Then the first day's saves should still be in the files: the first of them is missing.
         [&](const TwoDays &d) {
             return QStringList{place(d.first, FirstSavedLine), QStringLiteral("不在")};
         }},
    };
    for (const Case &c : cases) {
        TwoDays days;
        c.tamper(days);
        const RecordVerifier::Result result = RecordVerifier::verifyFolder(days.app.folder());
        EXPECT_FALSE(result.ok) << c.what;
        for (const QString &piece : c.expected(days))
            EXPECT_TRUE(verdict(result).contains(piece)) << c.what << ": " << verdict(result).toStdString();
    }
}

TEST(RecordVerifier, AListReimportedBetweenDrawsVerifiesAndOneChangedOutsideTheProgramIsNamed)
{
    // Imported again over lists the first day had shrunk: the second day's screen opens the new lists.
    TempAppFolder app;
    runDay(app);
    // No clearing in between: the second import itself explains why the lists are longer again
    // than the first day left them.
    runDay(app);
    const RecordVerifier::Result reimported = RecordVerifier::verifyFolder(app.folder());
    EXPECT_TRUE(reimported.ok) << reimported.report.join(u'\n').toStdString();

    // A name slipped into the list between the last save and the next opening of the screen.
    const QString list = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
    app.writeText(list, app.readText(list) + QStringLiteral("走后门=110101199001019999=东门社区\r\n"));
    // drawDay and not runDay, because a new import would overwrite the added line.
    const QString third = drawDay(app);
    const RecordVerifier::Result changed = RecordVerifier::verifyFolder(app.folder());
    EXPECT_FALSE(changed.ok);
    // The opening line of the third record is the first to name the changed list by its
    // fingerprint, so the break in the list's history is reported there.
    EXPECT_TRUE(verdict(changed).contains(QFileInfo(third).fileName() + QStringLiteral(" 第1行")))
        << verdict(changed).toStdString();
    EXPECT_TRUE(verdict(changed).contains(QStringLiteral("程序之外"))) << verdict(changed).toStdString();
    EXPECT_TRUE(verdict(changed).contains(list)) << verdict(changed).toStdString();
    // The record of the draw itself is sound: only the folder's history shows the change.
    EXPECT_TRUE(RecordVerifier::verifyRecord(third).ok);
}

// No draw follows the import, so the list files are still exactly as stored and can be compared
// byte by byte with their copies.
TEST(RecordVerifier, AnImportKeepsReadOnlyCopiesOfTheStoredLists)
{
    TempAppFolder app;
    ImportedDay::importLists(app, 5, 3);
    const DrawRecord::Reading imports = DrawRecord::read(ImportRecord::path(app.folder()));
    ASSERT_TRUE(imports.ok());
    ASSERT_EQ(imports.lines.size(), 2);
    for (const QJsonObject &line : imports.lines) {
        // Each line of the import record carries both ends of the comparison: the fingerprint
        // leads to the copy, and the file is a path relative to the application folder.
        const QString copy =
            DrawRecord::listCopyPath(app.folder(), line.value(QStringLiteral("fingerprint")).toString());
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), app.readBytes(line.value(QStringLiteral("file")).toString()));
        // Only the owner's write permission is tested. Reading must remain possible, as the
        // comparison above needs it.
        EXPECT_FALSE(QFileInfo(copy).permissions() & QFileDevice::WriteOwner);
    }
}

} // namespace

namespace {

// One short opening of the day's group: the numbers, a batch of 2 saved, and closed unless killed.
QString shortOpening(const TempAppFolder &app, bool kill = false)
{
    Globals settings = ImportedDay::settings();
    RecordedDraw draw(app.folder(), DrawSession::Form::ApplicantsAndHouses);
    auto ok = [](const DrawSession::Outcome &outcome) { EXPECT_TRUE(outcome.ok) << outcome.message.toStdString(); };
    ok(draw.open(settings));
    ok(draw.showCommitment());
    ok(draw.setNotaryNumbers(QStringLiteral("4 8 1 5 9 2")));
    ok(draw.applyParameters({QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")}));
    ok(draw.startDraw());
    ok(draw.revealDraw());
    if (!kill) {
        ok(draw.save());
        ok(draw.close());
    }
    return draw.record().path();
}

QString commitmentOf(const QString &record)
{
    return DrawRecord::read(record).lines.first().value(QStringLiteral("commitment")).toString();
}

void removeRecord(const QString &record)
{
    ASSERT_TRUE(QFile::remove(record));
    QFile::remove(DrawRecord::secretPath(record));
}

TEST(RecordVerifier, EveryOpeningIsChainedToTheOneBeforeAndToTheImportRecord)
{
    TempAppFolder app;
    ImportedDay::importLists(app, 30, 20);
    const QStringList records = {shortOpening(app), shortOpening(app), shortOpening(app)};
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject opened = DrawRecord::read(records.at(i)).lines.first();
        EXPECT_EQ(opened.value(QStringLiteral("format")).toInteger(), 2);
        EXPECT_EQ(opened.value(QStringLiteral("opening")).toInteger(), i + 1);
        const QJsonValue previous = opened.value(QStringLiteral("previousRecord"));
        if (i == 0) {
            EXPECT_TRUE(previous.isNull());
        } else {
            const DrawRecord::Reading before = DrawRecord::read(records.at(i - 1));
            EXPECT_EQ(previous.toObject().value(QStringLiteral("file")).toString(),
                      QFileInfo(records.at(i - 1)).fileName());
            EXPECT_EQ(previous.toObject().value(QStringLiteral("lines")).toInteger(), before.lines.size());
            EXPECT_EQ(previous.toObject().value(QStringLiteral("lastLine")).toString(), before.lineHashes.last());
        }
        const DrawRecord::Reading imports = DrawRecord::read(ImportRecord::path(app.folder()));
        EXPECT_EQ(opened.value(QStringLiteral("importRecord")).toObject().value(QStringLiteral("lastLine")).toString(),
                  imports.lineHashes.last());
        // The secret left the private folder once the closing line held it.
        EXPECT_FALSE(QFileInfo::exists(DrawRecord::secretPath(records.at(i))));
    }
    const RecordVerifier::Result all = RecordVerifier::verifyFolder(app.folder());
    EXPECT_TRUE(all.ok) << all.report.join(u'\n').toStdString();
    EXPECT_TRUE(
        all.report.join(u'\n').contains(QStringLiteral("最新一次打开：第3次，") + QFileInfo(records.last()).fileName()))
        << all.report.join(u'\n').toStdString();
    EXPECT_TRUE(all.report.join(u'\n').contains(commitmentOf(records.last())));
}

TEST(RecordVerifier, AnOpeningThatDisappearsIsCaught)
{
    struct Case
    {
        const char *what;
        // Tampers with the day's three openings; returns what the notary noted, if anything.
        std::function<RecordVerifier::Notes(TempAppFolder &, const QStringList &records)> tamper;
        QStringList expected; // pieces of the verdict ("": passes)
    };
    const QList<Case> cases = {
        {"a middle record deleted",
         [](TempAppFolder &, const QStringList &r) {
             removeRecord(r.at(1));
             return RecordVerifier::Notes{};
         },
         {QStringLiteral("第1行"), QStringLiteral("不存在")}},
        {"the first record deleted",
         [](TempAppFolder &, const QStringList &r) {
             removeRecord(r.at(0));
             return RecordVerifier::Notes{};
         },
         {QStringLiteral("不存在")}},
        {"a middle record rewritten, its own chain rebuilt",
         [](TempAppFolder &, const QStringList &r) {
             editRecord(
                 r.at(1), 3, [](QJsonObject &o) { o.insert(QStringLiteral("drawCount"), 3); }, true);
             return RecordVerifier::Notes{};
         },
         {QStringLiteral("哈希值不符")}},
        {"the newest record rewritten, its own chain rebuilt",
         [](TempAppFolder &, const QStringList &r) {
             const QString printed = DrawRecord::read(r.at(2)).lineHashes.last();
             editRecord(
                 r.at(2), 3,
                 [](QJsonObject &o) { o.insert(QStringLiteral("time"), QStringLiteral("2000-01-01T00:00:00.000")); },
                 true);
             return RecordVerifier::Notes{{}, {printed}};
         },
         {QStringLiteral("不是记录中任何一行")}},
        // Revealed, killed, the record and its secret deleted, and drawn again: only what the notary
        // took away from the hall shows it.
        {"the newest opening deleted after a kill and drawn again, nothing noted",
         [](TempAppFolder &app, const QStringList &) {
             removeRecord(shortOpening(app, true));
             shortOpening(app);
             return RecordVerifier::Notes{};
         },
         {}},
        {"the newest opening deleted after a kill and drawn again, its commitment noted",
         [](TempAppFolder &app, const QStringList &) {
             const QString killed = shortOpening(app, true);
             const QString noted = commitmentOf(killed);
             removeRecord(killed);
             shortOpening(app);
             return RecordVerifier::Notes{{noted}, {}};
         },
         {QStringLiteral("承诺值"), QStringLiteral("没有对应的摇号记录")}},
        {"the newest opening deleted after a kill and drawn again, a sheet hash noted",
         [](TempAppFolder &app, const QStringList &) {
             const QString killed = shortOpening(app, true);
             const QString noted = DrawRecord::read(killed).lineHashes.last().left(16);
             removeRecord(killed);
             shortOpening(app);
             return RecordVerifier::Notes{{}, {noted}};
         },
         {QStringLiteral("不是记录中任何一行")}},
        {"the newest opening kept, its commitment and sheet hash noted",
         [](TempAppFolder &, const QStringList &r) {
             return RecordVerifier::Notes{{commitmentOf(r.at(2)).left(16)},
                                          {DrawRecord::read(r.at(2)).lineHashes.last()}};
         },
         {}},
        {"a record the import record counted deleted",
         [](TempAppFolder &app, const QStringList &) {
             ImportedDay::importLists(app, 30, 20);
             const QString last = shortOpening(app);
             ImportedDay::importLists(app, 30, 20);
             removeRecord(last);
             return RecordVerifier::Notes{};
         },
         {ImportRecord::fileName(), QStringLiteral("不存在")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempAppFolder app;
        ImportedDay::importLists(app, 30, 20);
        const QStringList records = {shortOpening(app), shortOpening(app), shortOpening(app)};
        const RecordVerifier::Notes notes = c.tamper(app, records);
        ListCopyQueue::waitAll();
        const RecordVerifier::Result result = RecordVerifier::verifyFolder(app.folder(), notes);
        EXPECT_EQ(result.ok, c.expected.isEmpty()) << verdict(result).toStdString();
        for (const QString &piece : c.expected)
            EXPECT_TRUE(verdict(result).contains(piece)) << verdict(result).toStdString();
    }
}

TEST(RecordVerifier, TheNotesAfterAFolderAreUsedAndWhatCannotBeUsedIsRefused)
{
    TempAppFolder app;
    ImportedDay::importLists(app, 30, 20);
    const QString record = shortOpening(app);
    const QString program = QStringLiteral(LOTTERY_APP_DIR "/lottery-verify");
    const auto exitCode = [&](const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return process.exitCode();
    };
    const QString folder = app.folder().root();
    const QString last = DrawRecord::read(record).lineHashes.last();
    const QString zeros(64, QLatin1Char('0'));
    EXPECT_EQ(exitCode({folder, last}), 0);
    EXPECT_EQ(exitCode({folder, zeros}), 1);
    EXPECT_EQ(exitCode({folder, QStringLiteral("--sheet-hash"), zeros}), 1);
    EXPECT_EQ(exitCode({folder, QStringLiteral("--commitment"), commitmentOf(record)}), 0);
    EXPECT_EQ(exitCode({folder, QStringLiteral("--commitment=") + zeros}), 1);
    EXPECT_EQ(exitCode({record, QStringLiteral("--commitment"), zeros}), 1);
    EXPECT_EQ(exitCode({record, QStringLiteral("--commitment"), commitmentOf(record), last}), 0);
    // Neither skipped nor guessed at: a note that is no hash, an option that does not exist.
    EXPECT_EQ(exitCode({folder, QStringLiteral("3 5 1 6")}), 2);
    EXPECT_EQ(exitCode({folder, QStringLiteral("--hash"), last}), 2);
    EXPECT_EQ(exitCode({folder, QStringLiteral("--commitment")}), 2);
    EXPECT_EQ(exitCode({folder, last.left(15)}), 2);
}

TEST(RecordVerifier, ADayRecordedByAnEarlierVersionVerifiesAndTheNextOpeningChainsOnToIt)
{
    TempAppFolder app;
    QProcess copy;
    copy.start(QStringLiteral("cp"),
               {QStringLiteral("-R"), QStringLiteral(LOTTERY_FIXTURES_DIR "/earlier-day/."), app.folder().root()});
    ASSERT_TRUE(copy.waitForFinished(60000));
    ASSERT_EQ(copy.exitCode(), 0);
    const QStringList earlier = FolderChain::recordFiles(app.folder());
    ASSERT_EQ(earlier.size(), 1);
    EXPECT_FALSE(DrawRecord::read(earlier.first()).lines.first().contains(QStringLiteral("format")));
    const RecordVerifier::Result one = RecordVerifier::verifyRecord(earlier.first());
    EXPECT_TRUE(one.ok) << one.report.join(u'\n').toStdString();
    const RecordVerifier::Result before = RecordVerifier::verifyFolder(app.folder());
    EXPECT_TRUE(before.ok) << before.report.join(u'\n').toStdString();

    // Its secret beside it is an earlier version's: left there, and no hindrance to the next opening.
    const QString next = shortOpening(app);
    const QJsonObject opened = DrawRecord::read(next).lines.first();
    EXPECT_EQ(opened.value(QStringLiteral("opening")).toInteger(), 2);
    EXPECT_EQ(opened.value(QStringLiteral("previousRecord")).toObject().value(QStringLiteral("file")).toString(),
              QFileInfo(earlier.first()).fileName());
    const RecordVerifier::Result after = RecordVerifier::verifyFolder(app.folder());
    EXPECT_TRUE(after.ok) << after.report.join(u'\n').toStdString();
    EXPECT_TRUE(RecordVerifier::verifyRecord(earlier.first()).ok);
    removeRecord(earlier.first());
    EXPECT_FALSE(RecordVerifier::verifyFolder(app.folder()).ok);
}

} // namespace
