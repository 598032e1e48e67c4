// Operator sequences on both draw screens (a panel left open, Caps Lock after
// a reveal, a double click on 保存结果, closing while names roll, ...), each
// followed by the check that matters on a lottery day: every applicant and
// house is in exactly one place across the list files, the winners file, the
// discard file and 中签结果表, and those agree with what the audience saw.
#include "DrawScreenFixture.h"

#include "DrawEvents.h"
#include "HeldWork.h"
#include "HouseDrawScreen.h"
#include "ResultDatabase.h"
#include "ResultReport.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

using namespace drawtest;

namespace {

const QString kGroup = QStringLiteral("一居室");
const QString kUnsaved = QStringLiteral("摇号结果还没有保存，是否保存结果！");
// The start key's question over a revealed batch says what 否 does.
const QString kRestart = kUnsaved + QStringLiteral("\n选“否”：本批结果作废，重新摇号。");

// The path is relative to the application folder, so callers hand it to linesOf(), which resolves
// it against that folder.
QString discardFile(const QString &currentGroup)
{
    return QStringLiteral("数据库/中签数据/") + currentGroup + QStringLiteral("作废名单.txt");
}

// The event of the last line of the group's draw record.
// The events of the group's latest draw record, in order.
QStringList recordEvents(const TempAppFolder &app)
{
    const QDir records(app.path(QStringLiteral("数据库/摇号记录")));
    for (const QString &name : records.entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Time)) {
        if (name == QStringLiteral("导入记录.jsonl"))
            continue;
        QFile file(records.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList events;
        for (const QByteArray &line : file.readAll().trimmed().split('\n'))
            events.append(QJsonDocument::fromJson(line).object().value(QStringLiteral("event")).toString());
        return events;
    }
    return {};
}

// The event of the last line of the group's draw record.
QString lastRecordEvent(const TempAppFolder &app)
{
    const QStringList events = recordEvents(app);
    return events.isEmpty() ? QString() : events.last();
}

// Numbers run from 9-101 upwards, so a count of 40 ends at 9-140. The "9-" form is what houseOf()
// looks for at the end of a row.
QStringList houseNumbers(int count)
{
    QStringList houses;
    for (int i = 1; i <= count; ++i)
        houses.append(QStringLiteral("9-%1").arg(100 + i));
    return houses;
}

// The ID card number identifies an applicant of the fixture; the house number ends a house row.
QString idOf(const QString &text)
{
    // A line without such a number gives an empty string. It still enters the lists compared in
    // check(), so a damaged line fails the comparison instead of dropping out of it.
    static const QRegularExpression id(QStringLiteral("1101011990\\d{8}"));
    return id.match(text).captured();
}

QString houseOf(const QString &row)
{
    // The pattern is anchored to the end of the row, so a discard line has to lose its stamp
    // before it is passed in; with the stamp in place nothing would match.
    static const QRegularExpression house(QStringLiteral("(9-\\d+)$"));
    return house.match(row).captured(1);
}

// The panel a screen shows while long work runs for it.
QWidget *busyPanel(const QWidget *screen)
{
    return screen->findChild<QWidget *>(QStringLiteral("BusyPanel"));
}

// The caption is empty when no panel exists. A panel that does exist must contain a BusyCaption
// label, because the pointer to it is used unchecked.
QString busyCaption(const QWidget *screen)
{
    const QWidget *panel = busyPanel(screen);
    return panel ? panel->findChild<QLabel *>(QStringLiteral("BusyCaption"))->text() : QString();
}

// The lines of a file of the application folder; none when it does not exist.
QStringList linesOf(const TempAppFolder &app, const QString &relative)
{
    // A missing file is a normal state here: a sequence that discards nothing need not have a
    // discard file, and the applicant draw writes no house list. An existing file that cannot be
    // read fails the test below.
    if (!QFile::exists(app.path(relative)))
        return {};
    const TextFile::ReadResult read = TextFile::readRecordLines(app.path(relative));
    EXPECT_TRUE(read.ok()) << read.error.toStdString();
    return read.lines;
}

// One sequence on one screen: the fixture, and every row the audience saw revealed.
template <typename Screen> struct Sequence
{
    // Members are initialised in this order before the constructor body runs, so the fixture and
    // both lists are ready when the files are written.
    ScreenFixture<Screen> f;
    QStringList applicants = applicantLines(40);
    QStringList houses = houseNumbers(40);
    // Rows are only ever added, also for batches that are later discarded. check() balances this
    // list against winners plus discards.
    QStringList shown;

    Sequence()
    {
        f.writeApplicants(kGroup, applicants);
        if (houseDraw())
            f.writeHouses(kGroup, houses);
        // Opening comes last because the screen takes its lists from the files written above.
        f.open(1);
    }
    static bool houseDraw() { return std::is_same_v<Screen, HouseDrawScreen>; }

    void start() { f.key(Qt::Key_CapsLock); }
    void reveal()
    {
        // The state is read before the key press, since the reveal itself ends the rolling. A
        // space pressed at any other time adds nothing; otherwise rows still in the result box
        // would be counted as shown twice.
        const bool rolling = f.session().drawState() == DrawSession::Rolling;
        f.key(Qt::Key_Space);
        if (rolling)
            shown += f.resultBox()->lines();
    }
    void batch()
    {
        start();
        reveal();
    }
    bool onScreenUnsaved() const { return f.session().hasUnsavedBatch(); }

    // The invariant, read from disk.
    void check(const char *what) const
    {
        SCOPED_TRACE(what);
        const QStringList listFile = linesOf(f.app, applicantFile(kGroup));
        const QStringList winners = linesOf(f.app, winnersFile(kGroup));
        QStringList discarded;
        static const QRegularExpression stamp(QStringLiteral("  \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  作废$"));
        for (const QString &line : linesOf(f.app, discardFile(kGroup))) {
            EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
            discarded.append(QString(line).remove(stamp));
        }
        QList<ResultRow> table;
        QString error;
        EXPECT_TRUE(
            ResultDatabase(f.app.folder().databaseFile()).readRows(ResultDatabase::Table::Results, &table, &error))
            << error.toStdString();

        // Every applicant exactly once across the list file, the winners and the discards.
        QStringList ids;
        for (const QString &line : listFile + winners + discarded)
            ids.append(idOf(line));
        QStringList all;
        for (const QString &line : applicants)
            all.append(idOf(line));
        std::sort(ids.begin(), ids.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(ids, all);

        // 中签结果表 holds the winners file, row by row.
        ASSERT_EQ(table.size(), winners.size());
        for (qsizetype i = 0; i < table.size(); ++i) {
            EXPECT_EQ(idOf(table[i].content), idOf(winners[i])) << i;
            EXPECT_TRUE(winners[i].startsWith(table[i].number.trimmed() + QLatin1Char(' '))) << i;
        }
        // The winners and discards are exactly what was shown, less a batch still on the screen unsaved.
        // (as the screen showed them: in its columns, the ID numbers masked)
        QStringList stored;
        for (const QString &row : winners + discarded)
            stored.append(f.shown(row));
        if (onScreenUnsaved())
            stored += f.resultBox()->lines();
        QStringList seen = shown;
        std::sort(stored.begin(), stored.end());
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(stored, seen);
        // No row number of the group twice among the stored winners.
        QStringList numbers;
        for (const QString &row : winners)
            numbers.append(row.section(QLatin1Char(' '), 0, 0));
        EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size());

        if (houseDraw()) {
            QStringList left = linesOf(f.app, houseFile(kGroup));
            for (const QString &row : winners + discarded)
                left.append(houseOf(row));
            QStringList allHouses = houses;
            std::sort(left.begin(), left.end());
            std::sort(allHouses.begin(), allHouses.end());
            EXPECT_EQ(left, allHouses);
        }
    }
};

template <typename Screen> struct Case
{
    const char *what;
    // An ASSERT inside a sequence leaves only this function; runSequences() still calls check()
    // afterwards.
    std::function<void(Sequence<Screen> &)> run;
};

template <typename Screen> QList<Case<Screen>> cases()
{
    using S = Sequence<Screen>;
    return {
        {"panel left open at Caps Lock",
         [](S &s) {
             s.f.click(7);
             s.f.text4(2)->setText(QStringLiteral("5"));
             s.start();
             // The panel closed when the batch started, showing what is drawn.
             EXPECT_FALSE(s.f.template child<QWidget>(QStringLiteral("Frame3"))->isVisible());
             EXPECT_EQ(s.f.text4(2)->text(), QStringLiteral("18"));
             // Every way to the panel is refused while the names roll and while the batch is unsaved.
             s.f.text4(2)->setText(QStringLiteral("5"));
             s.f.screen->applyParameters();
             EXPECT_EQ(s.f.dialogs.lastText(), QStringLiteral("正在摇号，不能修改参数！"));
             s.reveal();
             s.f.screen->unlockButtons();
             s.f.dialogs.clear();
             s.f.click(7);
             EXPECT_EQ(s.f.dialogs.shown.size(), 1);
             EXPECT_FALSE(s.f.template child<QWidget>(QStringLiteral("Frame3"))->isVisible());
             s.f.text4(2)->setText(QStringLiteral("5"));
             s.f.screen->applyParameters();
             EXPECT_EQ(s.f.session().drawCount(), 18);
             EXPECT_EQ(s.f.labelText(QStringLiteral("Label4")), QStringLiteral("18"));
             EXPECT_EQ(s.f.resultBox()->lines().size(), 18);
             s.f.click(0);
             s.f.click(8);
             // The next batch numbers on from the whole batch: 19 and up.
             EXPECT_EQ(s.f.session().startNumber(), 18);
             s.f.applyPanel(QStringLiteral("2"), QStringLiteral("18"), QStringLiteral("5"));
             s.batch();
             EXPECT_TRUE(s.f.resultBox()->lines().first().startsWith(QStringLiteral("19 ")));
             s.f.click(0);
         }},
        {"Caps Lock after the reveal, save first",
         [](S &s) {
             s.batch();
             s.f.dialogs.questionAnswers = {true};
             s.start();
             EXPECT_EQ(s.f.dialogs.lastText(), kRestart);
             EXPECT_EQ(s.f.session().drawState(), DrawSession::Ready) << "nothing started";
             EXPECT_TRUE(s.f.session().hasUnsavedBatch());
             EXPECT_EQ(enabledButtons(s.f.screen.get()), (QSet<int>{0, 2, 3, 4, 9}));
             s.f.click(0);
             s.f.click(8);
             s.batch();
             s.f.click(0);
         }},
        {"Caps Lock after the reveal, discard",
         [](S &s) {
             s.f.applyPanel(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("5"));
             s.batch();
             EXPECT_EQ(s.f.resultBox()->text(), s.f.shown(s.f.session().resultText()));
             const QStringList first = s.f.session().resultText().split(QStringLiteral("\r\n"));
             s.f.dialogs.questionAnswers = {false};
             s.start();
             EXPECT_EQ(s.f.dialogs.lastText(), kRestart);
             EXPECT_EQ(s.f.session().drawState(), DrawSession::Rolling) << "discarded, then started";
             QStringList recorded = linesOf(s.f.app, discardFile(kGroup));
             ASSERT_EQ(recorded.size(), 5);
             for (int i = 0; i < 5; ++i)
                 EXPECT_TRUE(recorded[i].startsWith(first[i] + QStringLiteral("  "))) << i;
             s.reveal();
             s.f.click(0);
         }},
        {"double click on 保存结果",
         [](S &s) {
             s.batch();
             // As the mouse delivers it: a click, then a second press that Qt reports as a double click.
             QPushButton *save = s.f.button(0);
             QTest::mousePress(save, Qt::LeftButton);
             QTest::mouseRelease(save, Qt::LeftButton);
             QTest::mousePress(save, Qt::LeftButton);
             QTest::mouseDClick(save, Qt::LeftButton);
             QTest::mouseRelease(save, Qt::LeftButton);
             EXPECT_EQ(enabledButtons(s.f.screen.get()).size(), 10) << "the second click lands on the band";
             EXPECT_TRUE(s.f.dialogs.shown.isEmpty()) << s.f.dialogs.lastText().toStdString();
             s.f.click(0);
             EXPECT_EQ(s.f.dialogs.lastText(), QStringLiteral("本组结果已经保存"));
         }},
        {"save twice after unlockButtons",
         [](S &s) {
             s.batch();
             s.f.click(0);
             s.f.screen->unlockButtons();
             s.f.click(0);
             EXPECT_EQ(s.f.dialogs.lastText(), QStringLiteral("本组结果已经保存"));
             s.f.click(8);
             s.batch();
             s.f.click(0);
             s.f.screen->unlockButtons();
             s.f.click(0);
             EXPECT_EQ(s.f.dialogs.shown.size(), 2);
         }},
        {"unlocked buttons while the names roll",
         [](S &s) {
             s.start();
             s.f.screen->unlockButtons();
             for (int button : {0, 1, 8}) {
                 s.f.dialogs.clear();
                 s.f.click(button);
                 EXPECT_EQ(s.f.dialogs.shown.size(), 1) << button;
                 EXPECT_EQ(s.f.session().drawState(), DrawSession::Rolling) << button;
             }
             EXPECT_EQ(s.f.screen->preview(), nullptr) << "no sheet of winners not yet shown";
             s.reveal();
             s.f.click(0);
         }},
        {"close while rolling, then after the reveal",
         [](S &s) {
             s.batch();
             s.f.click(0);
             s.f.click(8);
             s.start();
             s.f.screen->close();
             EXPECT_TRUE(s.f.screen->isVisible());
             EXPECT_EQ(s.f.dialogs.lastText(), QStringLiteral("正在摇号，请先按空格键显示结果！"));
             EXPECT_EQ(s.f.session().drawState(), DrawSession::Rolling);
             s.reveal();
             s.f.dialogs.questionAnswers = {true};
             s.f.screen->close();
             EXPECT_TRUE(s.f.screen->isVisible());
             EXPECT_EQ(s.f.dialogs.lastText(), kUnsaved);
             s.f.dialogs.questionAnswers = {false};
             s.f.screen->close();
             EXPECT_FALSE(s.f.screen->isVisible());
             EXPECT_EQ(linesOf(s.f.app, discardFile(kGroup)).size(), 18);
         }},
        {"下组摇号 discards, the discard file cannot be written",
         [](S &s) {
             s.batch();
             const QString folder = s.f.app.path(QStringLiteral("数据库/中签数据"));
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
             s.f.dialogs.questionAnswers = {false};
             s.f.click(8);
             EXPECT_EQ(s.f.dialogs.shown.last().icon, Dialogs::Icon::Warning);
             EXPECT_TRUE(s.f.dialogs.lastText().contains(QStringLiteral("作废记录没有写入")));
             EXPECT_TRUE(s.f.session().hasUnsavedBatch()) << "nothing was discarded";
             EXPECT_EQ(s.f.session().batchNumber(), 1);
             EXPECT_EQ(enabledButtons(s.f.screen.get()), (QSet<int>{0, 2, 3, 4, 8, 9}));
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             s.f.dialogs.questionAnswers = {false};
             s.f.click(8);
             EXPECT_EQ(s.f.session().batchNumber(), 2);
             s.batch();
             s.f.click(0);
         }},
        {"the reveal: the rows roll on while the record's line is written, the winners show once it is there",
         [](S &s) {
             s.start();
             const QString before = s.f.resultBox()->text();
             bool rolledOn = false;
             bool stillRolling = false;
             bool recordedEarly = true;
             HeldWork held(
                 QStringLiteral("正在记录摇号结果…"),
                 [&] {
                     rolledOn = s.f.resultBox()->text() != before;
                     stillRolling = s.f.session().drawState() == DrawSession::Rolling;
                     recordedEarly = lastRecordEvent(s.f.app) == DrawEvents::BatchRevealed;
                     s.f.key(Qt::Key_Space); // a second reveal key meanwhile records nothing more
                 },
                 [&] { return s.f.resultBox()->text() != before; });
             s.reveal();
             ASSERT_TRUE(held.acted());
             EXPECT_TRUE(rolledOn) << "the rows kept rolling";
             EXPECT_TRUE(stillRolling) << "no winner shown before the record holds them";
             EXPECT_FALSE(recordedEarly);
             EXPECT_EQ(lastRecordEvent(s.f.app), DrawEvents::BatchRevealed);
             EXPECT_EQ(s.f.session().batchPhase(), DrawSession::BatchPhase::Revealed);
             EXPECT_EQ(s.f.resultBox()->text(), s.f.shown(s.f.session().resultBoxText()));
             s.f.click(0);
         }},
        {"Esc, 退 出, Caps Lock and closing during the save",
         [](S &s) {
             s.batch();
             bool closed = true;
             QString caption;
             HeldWork held(
                 QStringLiteral("正在保存…"),
                 [&] {
                     caption = busyCaption(s.f.screen.get());
                     s.f.key(Qt::Key_Escape);
                     s.f.click(9);
                     s.f.key(Qt::Key_CapsLock);
                     s.f.key(Qt::Key_Space);
                     closed = s.f.screen->close();
                 },
                 [&] { return busyPanel(s.f.screen.get()) && busyPanel(s.f.screen.get())->isVisible(); });
             s.f.click(0);
             ASSERT_TRUE(held.acted());
             EXPECT_EQ(caption, QStringLiteral("正在保存…"));
             EXPECT_FALSE(closed);
             EXPECT_TRUE(s.f.screen->isVisible());
             EXPECT_EQ(busyPanel(s.f.screen.get()), nullptr);
             EXPECT_TRUE(s.f.dialogs.shown.isEmpty()) << s.f.dialogs.lastText().toStdString();
             EXPECT_EQ(s.f.session().batchPhase(), DrawSession::BatchPhase::Saved);
             EXPECT_EQ(s.f.session().drawState(), DrawSession::Ready) << "no batch was started";
             EXPECT_FALSE(s.f.button(0)->isEnabled());
             EXPECT_TRUE(s.f.button(8)->isEnabled());
         }},
        {"Caps Lock, space and closing while the screen opens",
         [](S &s) {
             s.f.screen->exitDraw();
             ASSERT_FALSE(s.f.screen->isVisible());
             bool closed = true;
             HeldWork held(QStringLiteral("正在打开摇号界面…"), [&] {
                 s.f.key(Qt::Key_CapsLock);
                 s.f.key(Qt::Key_Space);
                 closed = s.f.screen->close();
             });
             s.f.open(1);
             ASSERT_TRUE(held.acted());
             ASSERT_TRUE(s.f.loaded);
             EXPECT_FALSE(closed);
             EXPECT_TRUE(s.f.screen->isVisible());
             EXPECT_EQ(s.f.session().drawState(), DrawSession::Ready);
             EXPECT_EQ(s.f.session().batchPhase(), DrawSession::BatchPhase::Waiting);
             EXPECT_EQ(s.f.session().poolSize(), 40);
             s.batch();
             s.f.click(0);
         }},
        {"list files emptied by another program while the screen is open",
         [](S &s) {
             QProcess editor;
             editor.start(QStringLiteral("sh"),
                          {QStringLiteral("-c"), QStringLiteral("for f; do [ -e \"$f\" ] && : > \"$f\"; done; true"),
                           QStringLiteral("sh"), s.f.app.path(applicantFile(kGroup)), s.f.app.path(houseFile(kGroup))});
             ASSERT_TRUE(editor.waitForFinished(120000));
             ASSERT_EQ(editor.exitCode(), 0);
             ASSERT_TRUE(linesOf(s.f.app, applicantFile(kGroup)).isEmpty());
             // The draw goes on with the lists as the screen read them.
             s.batch();
             s.f.click(0);
             s.f.click(8);
             s.batch();
             s.f.click(0);
             EXPECT_EQ(linesOf(s.f.app, applicantFile(kGroup)).size(), 40 - 36);
         }},
    };
}

// A recorded step whose line is held on its worker: the event loop turns meanwhile, nothing of
// the step is shown or recorded early, pressing its key or button again adds nothing, and once
// the line is written the screen stands as after the step. close: the screen is closed meanwhile.
template <typename Screen> struct HeldStep
{
    const char *what;
    QString caption;
    QString event;
    std::function<void(Sequence<Screen> &)> before;
    std::function<void(Sequence<Screen> &)> step;
    std::function<bool(Sequence<Screen> &)> done; // whether the step's change shows
    bool closeMeanwhile = false;
    qsizetype asked = 0; // the step's own questions, asked once
    // What the step must not have done yet on the screen's thread while its work is held.
    bool (*untouched)(Sequence<Screen> &) = nullptr;
};

template <typename Screen> void reopenWithoutNumbers(Sequence<Screen> &s)
{
    s.f.screen->exitDraw();
    s.f.enterNotaryNumbers = false;
    s.f.open(1);
}

template <typename Screen> void confirmNumbers(Sequence<Screen> &s)
{
    s.f.dialogs.questionAnswers = {true};
    QTest::mouseClick(s.f.template child<QPushButton>(QStringLiteral("NotaryNumbersConfirm")), Qt::LeftButton);
}

template <typename Screen> QList<HeldStep<Screen>> heldSteps()
{
    using S = Sequence<Screen>;
    const auto click = [](const char *name) {
        return [name](S &s) {
            QTest::mouseClick(s.f.template child<QPushButton>(QString::fromLatin1(name)), Qt::LeftButton);
        };
    };
    const auto typeNumbers = [](S &s) {
        reopenWithoutNumbers(s);
        QTest::mouseClick(s.f.template child<QPushButton>(QStringLiteral("CommitmentShown")), Qt::LeftButton);
        s.f.template child<QLineEdit>(QStringLiteral("NotaryNumbers"))->setText(QStringLiteral("7 3 9 1 4 6"));
    };
    const auto setCount = [](S &s) {
        s.f.click(7);
        s.f.text4(2)->setText(QStringLiteral("5"));
    };
    const auto revealed = [](S &s) {
        s.batch();
        s.f.screen->printer()->setPageLayout(ResultReport::a4Portrait());
        s.f.screen->unlockButtons();
    };
    const auto saved = [](S &s) {
        s.batch();
        s.f.click(0);
    };
    return {
        {"the commitment declared shown", QStringLiteral("正在记录承诺值的公示…"), DrawEvents::CommitmentShown,
         [](S &s) { reopenWithoutNumbers(s); }, click("CommitmentShown"),
         [](S &s) { return s.f.screen->recordedDraw().commitmentShown(); }},
        {"the notice printed", QStringLiteral("正在记录公示单的打印…"), DrawEvents::NoticePrinted,
         [](S &s) {
             reopenWithoutNumbers(s);
             s.f.screen->printer()->setPageLayout(ResultReport::a4Portrait());
         },
         click("PrintNotice"), [](S &s) { return s.f.screen->preview() != nullptr; }},
        {"the notary's numbers", QStringLiteral("正在记录公证随机数…"), DrawEvents::NotaryNumbers, typeNumbers,
         [](S &s) { confirmNumbers(s); }, [](S &s) { return s.f.screen->recordedDraw().notaryNumbersFixed(); }, false,
         1},
        {"the parameters", QStringLiteral("正在记录摇号参数…"), DrawEvents::ParametersApplied, setCount,
         click("Command1"), [](S &s) { return s.f.session().drawCount() == 5; }},
        // The picks too are the worker's: nothing is drawn before it runs.
        {"the start key",
         QStringLiteral("正在记录本批开始…"),
         DrawEvents::BatchStarted,
         {},
         [](S &s) { s.start(); },
         [](S &s) { return s.f.screen->rollTimer()->isTicking(); },
         false,
         0,
         [](S &s) { return s.f.session().drawState() == DrawSession::Ready && s.f.session().winners().isEmpty(); }},
        {"the sheet printed", QStringLiteral("正在记录结果的打印…"), DrawEvents::SheetPrinted, revealed,
         [](S &s) { s.f.click(1); }, [](S &s) { return s.f.screen->preview() != nullptr; }},
        {"退 出", QStringLiteral("正在结束摇号记录…"), DrawEvents::Closed, saved, [](S &s) { s.f.click(9); },
         [](S &s) { return !s.f.screen->isVisible(); }},
        {"the parameters, the screen closed meanwhile", QStringLiteral("正在记录摇号参数…"),
         DrawEvents::ParametersApplied, setCount, click("Command1"),
         [](S &s) { return s.f.session().drawCount() == 5; }, true},
    };
}

template <typename Screen> void runHeldSteps()
{
    for (const HeldStep<Screen> &c : heldSteps<Screen>()) {
        SCOPED_TRACE(c.what);
        Sequence<Screen> s;
        ASSERT_TRUE(s.f.loaded);
        if (c.before)
            c.before(s);
        const QStringList before = recordEvents(s.f.app);
        const QString rows = s.f.resultBox()->text();
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        int ticksWhenHeld = -1;
        bool shownEarly = true;
        QStringList recordedMeanwhile;
        QString rowsMeanwhile;
        bool closedMeanwhile = true;
        bool untouchedMeanwhile = true;
        HeldWork held(c.caption, [&] {
            ticksWhenHeld = ticks;
            untouchedMeanwhile = !c.untouched || c.untouched(s);
            shownEarly = c.done(s);
            recordedMeanwhile = recordEvents(s.f.app);
            rowsMeanwhile = s.f.resultBox()->text();
            c.step(s); // pressed again: dropped
            s.f.key(Qt::Key_CapsLock);
            s.f.key(Qt::Key_Space);
            if (c.closeMeanwhile)
                closedMeanwhile = s.f.screen->close();
        });
        c.step(s);
        ASSERT_TRUE(held.acted());
        EXPECT_GT(ticksWhenHeld, 0) << "the event loop turned while the line was written";
        EXPECT_FALSE(shownEarly);
        EXPECT_TRUE(untouchedMeanwhile);
        EXPECT_EQ(recordedMeanwhile, before);
        EXPECT_EQ(rowsMeanwhile, rows) << "no rows shown before the record holds the step";
        EXPECT_TRUE(c.done(s));
        QStringList expected = before;
        expected.append(c.event);
        if (c.closeMeanwhile) {
            EXPECT_FALSE(closedMeanwhile);
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
            EXPECT_FALSE(s.f.screen->isVisible()) << "closed once the line was written";
            expected.append(DrawEvents::Closed);
        }
        EXPECT_EQ(recordEvents(s.f.app), expected);
        EXPECT_EQ(s.f.dialogs.shown.size(), c.asked) << s.f.dialogs.lastText().toStdString();
        if (s.f.screen->preview())
            s.f.screen->preview()->close();
        s.check(c.what);
    }
}

template <typename Screen> void runSequences()
{
    for (const Case<Screen> &c : cases<Screen>()) {
        SCOPED_TRACE(c.what);
        // Each sequence gets a fresh fixture, so files, messages and the session of one case do
        // not carry over into the next.
        Sequence<Screen> s;
        ASSERT_TRUE(s.f.loaded);
        c.run(s);
        // The check runs while the screen and its folder still exist, because it reads the session
        // and the result box besides the files.
        s.check(c.what);
    }
}

TEST(DrawSequences, ApplicantDraw)
{
    runSequences<DrawScreen>();
}

TEST(DrawSequences, HouseDraw)
{
    runSequences<HouseDrawScreen>();
}

} // namespace

namespace {

TEST(DrawSequences, RecordedStepsWaitForTheirLineWithTheScreenRunning)
{
    runHeldSteps<DrawScreen>();
    runHeldSteps<HouseDrawScreen>();
}

} // namespace
