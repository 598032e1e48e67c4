/*
 * Times the reading, shuffling and storing of a generated applicant list through ImportLists, and
 * the same job done by iconv and shuf in a shell. importLists writes one GB18030 source file,
 * which both contenders read in three rounds, and the median total of each side decides whether
 * the goal is met. The stored list is then read back and its lines counted, because a fast store
 * that drops lines must not pass. Last, a list view is filled with the same rows and timed until
 * it is painted. The source file has to be complete and the application folder created before the
 * first round starts.
 */
#include "Sections.h"

#include "AppFolder.h"
#include "DrawDataFiles.h"
#include "ImportListModel.h"
#include "ImportLists.h"
#include "ImportWidgets.h"
#include "RandomSource.h"
#include "TextFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <random>

// Import, shuffle and store of a 1,000,000-line applicant list against the
// Unix pipeline doing the same job on the same file.
namespace {

constexpr qsizetype kLines = 1000000;
// Each contender runs once per round, so this is also the number of values median() gets. An odd
// count gives it a true middle value.
constexpr int kRounds = 3;

QString sourceText(qsizetype lines)
{
    const QString surnames = QStringLiteral(
        "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟"
        "谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    const QString given = QStringLiteral(
        "明华强伟芳娜敏静丽军杰磊洋勇艳涛超秀英霞平刚桂兰玉梅建国志红金凤文斌飞鹏辉宇浩然欣怡子轩梓涵思远晨曦");
    const QString communities[] = {QStringLiteral("东门社区"), QStringLiteral("西关社区"),
                                   QStringLiteral("南湖社区"), QStringLiteral("北苑社区"),
                                   QStringLiteral("春晖社区"), QStringLiteral("文昌社区"),
                                   QStringLiteral("柳岸社区"), QStringLiteral("新华街道第三社区")};
    // The fixed seed makes the text the same on each run, so timings from different runs refer to
    // the same bytes.
    std::mt19937_64 engine(20240601);
    QString text;
    // A line takes 28 to 33 characters: a name of 2 or 3, two equals signs, 18 digits, a community
    // of 4 or 8, and CR LF. Reserving 32 per line avoids repeated regrowth of a very large string.
    text.reserve(lines * 32);
    for (qsizetype i = 0; i < lines; ++i) {
        text += surnames.at(engine() % surnames.size());
        // Gives 1 or 2, so with the surname a name has 2 or 3 characters.
        const int givenLength = 1 + engine() % 2;
        for (int k = 0; k < givenLength; ++k)
            text += given.at(engine() % given.size());
        text += u'=';
        // The random part stays below 10^15, so the sum lies between 110101190000000000 and
        // 111101189999999999 and has 18 digits in each case.
        text += QString::number(110101190000000000ULL + engine() % 1000000000000000ULL);
        text += u'=';
        text += communities[engine() % std::size(communities)];
        text += QLatin1String("\r\n");
    }
    return text;
}

struct OurTimes
{
    double read = 0;
    double shuffle = 0;
    double store = 0;
    double total() const { return read + shuffle + store; }
};

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Runs the three steps on a new ImportLists and times them separately; building the object is
// outside the timings. Returns false with a message on stderr if the import or the store fails,
// and then *stored is left untouched.
bool runOurs(const QString &source, const AppFolder &folder, OurTimes *times, qsizetype *stored)
{
    SystemRandomSource random;
    ImportLists lists(DrawDataFiles(folder), QStringLiteral("一居室"), ImportLists::Form::Applicants);
    QElapsedTimer timer;
    timer.start();
    const ImportLists::Append appended = lists.appendApplicantFile(source);
    times->read = seconds(timer);
    if (!appended.ok()) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(appended.error));
        return false;
    }
    timer.restart();
    lists.shuffle(random);
    times->shuffle = seconds(timer);
    timer.restart();
    QString error;
    // Keeps the row count from the last progress call. If store() reports no progress it stays 0,
    // and the caller's comparison with kLines fails.
    qsizetype lastProgress = 0;
    const bool ok = lists.store(&error, [&](qsizetype done, qsizetype) { lastProgress = done; });
    times->store = seconds(timer);
    if (!ok) {
        std::fprintf(stderr, "store failed: %s\n", qPrintable(error));
        return false;
    }
    *stored = lastProgress;
    return true;
}

// Returns the seconds from before the shell is started until it has exited, so process start-up
// counts as part of the pipeline's time. A failure gives -1, which the caller tests as a negative
// time.
double runPipeline(const QString &source, const QString &output)
{
    QProcess shell;
    const QString command =
        QStringLiteral("iconv -f GB18030 -t UTF-8 < \"$1\" | shuf | iconv -f UTF-8 -t GB18030 > \"$2\"");
    QElapsedTimer timer;
    timer.start();
    // The second "sh" becomes $0, so source and output arrive as $1 and $2. Passed this way,
    // spaces or quotes in the paths need no escaping.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command, QStringLiteral("sh"), source, output});
    // -1 waits without a time limit; the default limit of 30 seconds could cut off a slow run.
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        std::fprintf(stderr, "pipeline failed: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return seconds(timer);
}

// Works on its own copy, so the caller's list keeps its order. The list must not be empty; with
// three values the index is 3 / 2 = 1, the middle one.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Time from handing a million rows to the list until they are painted.
double showMillionRows(const QString &source, const AppFolder &folder)
{
    ImportLists lists(DrawDataFiles(folder), QStringLiteral("一居室"), ImportLists::Form::Applicants);
    if (!lists.appendApplicantFile(source).ok())
        return -1;
    QWidget window;
    window.resize(400, 480);
    ImportListModel model(lists, ImportListModel::Kind::Applicants);
    QListView *view = ImportWidgets::listView(&window, QStringLiteral("List1"), nullptr, QRect(10, 10, 377, 434));
    // The empty window is shown and painted before the clock starts, so creating it is not counted
    // as list time.
    window.show();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    view->setModel(&model);
    model.refresh();
    view->scrollToBottom();
    // repaint() paints at once instead of queueing an update, so the painting falls inside the
    // measured time.
    view->repaint();
    QApplication::processEvents();
    return seconds(timer);
}

} // namespace

namespace BenchSections {

bool importLists(const QString &work)
{
    std::printf("== Import, shuffle and store of %lld applicant lines\n", static_cast<long long>(kLines));
    const QString source = QDir(work).filePath(QStringLiteral("source.txt"));
    {
        // The inner block closes the file, and so flushes it, before the import or the pipeline
        // opens it by name.
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(TextFile::encode(sourceText(kLines))) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
            return false;
        }
        std::printf("source file: %.1f MB GB18030, CR LF\n", file.size() / 1e6);
    }
    const AppFolder folder(QDir(work).filePath(QStringLiteral("app")));
    QDir().mkpath(folder.drawDataFolder());
    const QString pipelineOutput = QDir(work).filePath(QStringLiteral("pipeline.txt"));

    QList<double> ours;
    QList<double> pipeline;
    OurTimes best;
    for (int round = 0; round < kRounds; ++round) {
        // Alternate who goes first so the page cache favours neither.
        for (int turn = 0; turn < 2; ++turn) {
            // Round 0 starts with the program, round 1 with the pipeline and round 2 with the
            // program again; in each round both sides run once.
            if ((round + turn) % 2 == 0) {
                OurTimes times;
                qsizetype stored = 0;
                if (!runOurs(source, folder, &times, &stored) || stored != kLines)
                    return false;
                ours.append(times.total());
                // best starts with zero times, which no real run could beat, so round 0 is taken
                // without comparing.
                if (round == 0 || times.total() < best.total())
                    best = times;
            } else {
                const double time = runPipeline(source, pipelineOutput);
                if (time < 0)
                    return false;
                pipeline.append(time);
            }
        }
    }
    const TextFile::ReadResult check =
        DrawDataFiles::readLines(DrawDataFiles(folder).applicantListPath(QStringLiteral("一居室")));
    if (!check.ok() || check.lines.size() != kLines) {
        std::fprintf(stderr, "stored list does not hold every line\n");
        return false;
    }

    const double oursMedian = median(ours);
    const double pipelineMedian = median(pipeline);
    std::printf("program (read + check, shuffle, store):  median %.3f s over %d runs\n", oursMedian, kRounds);
    std::printf("   best run: read %.3f s, shuffle %.3f s, store %.3f s\n", best.read, best.shuffle, best.store);
    std::printf("iconv | shuf | iconv pipeline:          median %.3f s over %d runs\n", pipelineMedian, kRounds);
    // A tie counts as met. With medians of 1.2 s and 1.5 s the printed factor is 0.80x.
    const bool fastEnough = oursMedian <= pipelineMedian;
    std::printf("goal (no slower than the pipeline): %s (%.2fx the pipeline's time)\n", fastEnough ? "met" : "MISSED",
                oursMedian / pipelineMedian);

    const double show = showMillionRows(source, folder);
    std::printf("showing %lld rows in the list: %.3f s\n", static_cast<long long>(kLines), show);
    // The display time has no limit of its own; only the -1 of a failed load turns the result to
    // false.
    return fastEnough && show >= 0;
}

} // namespace BenchSections
