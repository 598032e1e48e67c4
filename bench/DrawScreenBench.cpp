// The draw screen with a pool of a million applicants: how long one rolling
// tick takes on the screen (the rows of the tick, the result box's text and
// its painting at 1920 x 1080), against the 20 ms between two ticks.

#include "BenchCommands.h"

#include "AppFolder.h"
#include "Dialogs.h"
#include "DrawScreen.h"
#include "HouseDrawScreen.h"
#include "Globals.h"
#include "RandomSource.h"
#include "RowBox.h"
#include "TextFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPool = 1000000;
constexpr int kTicks = 500;

class NoDialogs : public Dialogs
{
public:
    void message(QWidget *, const QString &, const QString &text, Icon) override
    {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    }
    // Only the confirmation of the notary's numbers is answered Yes: the pictures need a draw.
    bool question(QWidget *, const QString &, const QString &text, Answer) override
    {
        return text.startsWith(QStringLiteral("公证随机数"));
    }
    QString openFileName(QWidget *) override { return QString(); }
    QString saveFileName(QWidget *) override { return QString(); }
    bool printerSetup(QWidget *, QPrinter *) override { return false; }
    bool chooseSheetColumns(QWidget *, const QString &, const SheetTable &, bool, SheetColumns *) override
    {
        return false;
    }
    bool confirmListCheck(QWidget *, const QString &, const ListCheck::Report &) override { return false; }
    int chooseItem(QWidget *, const QString &, const QStringList &, int current) override { return current; }
};

QStringList applicants()
{
    const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹");
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰红梅建国");
    QStringList lines;
    lines.reserve(kPool);
    for (int i = 0; i < kPool; ++i) {
        // The different divisors vary the names, and each third row gets only two characters. The
        // index in the ID number keeps the lines distinct: i = 12 gives
        // 马芳=420102197000000012=东门社区.
        QString name = surnames.at(i % surnames.size());
        name += given.at((i / 7) % given.size());
        if (i % 3)
            name += given.at((i / 11) % given.size());
        lines.append(name + QStringLiteral("=4201021970%1=东门社区").arg(i, 8, 10, QLatin1Char('0')));
    }
    return lines;
}

QStringList houses()
{
    QStringList lines;
    lines.reserve(kPool);
    for (int i = 0; i < kPool; ++i)
        lines.append(QStringLiteral("%1栋%2").arg(1 + i / 1000).arg(101 + i % 1000));
    return lines;
}

// The tick runs every 20 ms; finishing within half of that leaves the other
// half to the keys and the screen, so the rolling stays smooth.
constexpr double kTickGoalMs = 10.0;

struct TickTimes
{
    double median = 0;
    double worst = 0;
};

TickTimes timeTicks(DrawScreen &screen, bool paint)
{
    auto *box = screen.findChild<RowBox *>(QStringLiteral("RichTextBox1"));
    std::vector<double> times;
    times.reserve(kTicks);
    QElapsedTimer clock;
    for (int i = 0; i < kTicks; ++i) {
        clock.start();
        screen.rollTick();
        if (paint)
            box->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

bool measure(DrawScreen &screen, const char *what)
{
    globals().MenuChoice = 1;
    QElapsedTimer clock;
    clock.start();
    if (!screen.load()) {
        std::fprintf(stderr, "%s: the screen did not load\n", what);
        return false;
    }
    std::printf("%s: screen load %.3f s\n", what, double(clock.elapsed()) / 1000.0);
    screen.setGeometry(0, 0, 1920, 1080);
    screen.show();
    QApplication::processEvents();
    screen.declareCommitmentShown();
    screen.typeNotaryNumbers(QStringLiteral("3 5 1 6 2 4"));
    screen.startDraw();
    const TickTimes rows = timeTicks(screen, false);
    const TickTimes painted = timeTicks(screen, true);
    screen.revealDraw();
    std::printf("%s: rolling tick (14 rows, result box text): median %.3f ms, slowest %.3f ms of %d\n", what,
                rows.median, rows.worst, kTicks);
    std::printf("%s: rolling tick painted at 1920x1080:       median %.3f ms, slowest %.3f ms of %d\n", what,
                painted.median, painted.worst, kTicks);
    const bool met = painted.median < kTickGoalMs;
    std::printf("goal (painted tick under %.0f ms of the 20 ms interval): %s\n", kTickGoalMs, met ? "met" : "MISSED");
    return met;
}

} // namespace

namespace BenchSections {

bool drawScreenRolling(const QString &work)
{
    std::printf("\n== Draw screen rolling with a pool of %d applicants (and houses)\n", kPool);
    const AppFolder folder(work + QStringLiteral("/drawscreen"));
    QDir().mkpath(folder.drawDataFolder());
    QDir().mkpath(folder.winnersFolder());
    QString error;
    if (!TextFile::writeLines(folder.drawDataFolder() + QStringLiteral("/一居室申购名单.txt"), applicants(), &error) ||
        !TextFile::writeLines(folder.drawDataFolder() + QStringLiteral("/一居室房源编号.txt"), houses(), &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return false;
    }
    // The screens read these shared settings, so they are filled before a screen is built. The
    // group name is the one that begins both file names above.
    Globals &g = globals();
    g.DrawTitle = QStringLiteral("Velmora经济适用住房");
    g.GroupName1 = QStringLiteral("一居室");

    NoDialogs dialogs;
    SystemRandomSource random;
    const AppServices services{folder, &dialogs, &random};
    bool met = true;
    {
        // Each screen has its own block, so the first is destroyed before the second is built.
        DrawScreen screen(services);
        met = measure(screen, "applicant draw") && met;
    }
    {
        HouseDrawScreen screen(services);
        // measure comes before met in the condition, so this screen is measured even when the
        // first one missed the goal.
        met = measure(screen, "house draw") && met;
    }
    return met;
}

} // namespace BenchSections
