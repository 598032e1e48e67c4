// The parent run: for each size, the files, the children (each a fresh
// process) and cat/dd of the same bytes side by side, then the table and the
// targets as ratios.

#include "BenchCommands.h"

#include "BenchLines.h"
#include "ChildRun.h"
#include "DrawDataFiles.h"
#include "ImportRecord.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

// Paths relative to an application folder. The generated lists are laid out under the same
// relative paths, so makeAppFolder can use one constant for both source and target. kWinners names
// a folder, the other two name files.
const QString kApplicantList = QStringLiteral("数据库/摇号数据/一居室申购名单.txt");
const QString kHouseList = QStringLiteral("数据库/摇号数据/一居室房源编号.txt");
const QString kWinners = QStringLiteral("数据库/中签数据");
constexpr double kMiB = 1024.0 * 1024.0;

// Every figure of one size, by name.
struct Figures
{
    qsizetype rows = 0;
    QMap<QString, double> value;
    // A figure that was not measured reads as -1. number() prints that as a dash and target()
    // counts it as not met, so a missing figure cannot pass as a fast one.
    double operator[](const QString &key) const { return value.value(key, -1); }
    double operator[](const char *key) const { return value.value(QString::fromLatin1(key), -1); }
};

// How often each measured child runs, each time with its baselines; the median is shown.
constexpr int kRuns = 5;

// The time is the child's whole life from spawn to exit, and the data goes to /dev/null, so no
// write cost is mixed in.
double ddRead(const QString &path)
{
    return runChild(QStringLiteral("dd"), {QStringLiteral("if=") + path, QStringLiteral("of=/dev/null"),
                                           QStringLiteral("bs=1M"), QStringLiteral("status=none")})
        .wallMs;
}

// cat of the files, as one process; cpuMs (if given): its processor time.
double catRead(const QStringList &paths, double *cpuMs = nullptr)
{
    const ChildRun cat = runChild(
        QStringLiteral("sh"),
        QStringList{QStringLiteral("-c"), QStringLiteral("cat \"$@\" >/dev/null"), QStringLiteral("sh")} + paths);
    if (cpuMs)
        *cpuMs = cat.cpuMs;
    return cat.wallMs;
}

// The SHA-256 of the files by OpenSSL's own tool: the least a program that shows a fingerprint
// of every list it opens must spend on them. Its processor time, in ms.
double sha256Cpu(const QStringList &paths)
{
    return runChild(QStringLiteral("sh"),
                    QStringList{QStringLiteral("-c"), QStringLiteral("openssl dgst -sha256 \"$@\" >/dev/null"),
                                QStringLiteral("sh")} +
                        paths)
        .cpuMs;
}

// Writes the bytes of source to a new file and waits until they are on the disk.
double ddWriteFsync(const QString &source, const QString &target)
{
    // Removing an old target first makes dd create a new file, so the time of truncating an
    // existing one does not count.
    QFile::remove(target);
    // With conv=fsync dd flushes the file to the disk before it exits, so the wall time includes
    // the flush and not just the copy into the page cache.
    const double ms = runChild(QStringLiteral("dd"),
                               {QStringLiteral("if=") + source, QStringLiteral("of=") + target, QStringLiteral("bs=1M"),
                                QStringLiteral("conv=fsync"), QStringLiteral("status=none")})
                          .wallMs;
    // The copy has served its purpose once timed; removing it keeps large outputs from piling up
    // over the runs.
    QFile::remove(target);
    return ms;
}

// An application folder with the settings (摇号形式 drawForm) and, if given, the group's two lists.
bool makeAppFolder(const QString &path, int drawForm, const QString &listsFrom)
{
    // Starts from nothing, so winners, records or lists left by an earlier run cannot affect the
    // next one. It also matters for QFile::copy below, which refuses to overwrite an existing
    // file.
    QDir(path).removeRecursively();
    QDir root(path);
    root.mkpath(QStringLiteral("数据库/摇号数据"));
    root.mkpath(kWinners);
    root.mkpath(QStringLiteral("LOOG"));
    QString error;
    const QString settings =
        QStringLiteral("滚动字幕=\r\n摇号形式=%1\r\n分组类型=2\r\n第一组名称=一居室\r\n第二组名称=二居室\r\n"
                       "第三组名称=三居室\r\n摇号名称=经济适用住房\r\n")
            .arg(drawForm);
    if (!TextFile::writeText(root.filePath(QStringLiteral("Parameter.ini")), settings, &error))
        return false;
    // The import and session runs pass no list folder: they start without lists and store their
    // own.
    if (listsFrom.isEmpty())
        return true;
    if (!QFile::copy(QDir(listsFrom).filePath(kApplicantList), root.filePath(kApplicantList)) ||
        !QFile::copy(QDir(listsFrom).filePath(kHouseList), root.filePath(kHouseList)))
        return false;
    // As on a lottery day the lists came through the import screen, whose store records them
    // and keeps their copies, so the draw screen finds its copies already there.
    const QStringList files{root.filePath(kApplicantList), root.filePath(kHouseList)};
    // counts runs parallel to files: the entry at an index is the number of lines read from the
    // file at the same index.
    QList<qsizetype> counts;
    for (const QString &file : files)
        counts.append(DrawDataFiles::readList(file).lines.size());
    // An empty result from recordStore is treated as failure, so the folder counts as ready only
    // when a record came back.
    return !ImportRecord::recordStore(AppFolder(path), QStringLiteral("一居室"), files, counts, &error).isEmpty();
}

// The bytes a save wrote (both lists and the winners file) in one file, for dd to write again.
bool joinSavedFiles(const QString &appFolder, const QString &target)
{
    // out is closed when the function returns, so the joined bytes are flushed before the caller
    // has dd read them.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QString written[] = {kApplicantList, kHouseList, kWinners + QStringLiteral("/一居室中签名单.txt")};
    for (const QString &file : written) {
        QFile in(QDir(appFolder).filePath(file));
        if (!in.open(QIODevice::ReadOnly) || out.write(in.readAll()) < 0)
            return false;
    }
    return true;
}

bool measure(const QString &program, const QString &work, Figures *f)
{
    const qsizetype rows = f->rows;
    const QString count = QString::number(rows);
    auto put = [f](const QString &prefix, const ChildRun &child) {
        for (auto it = child.figures.cbegin(); it != child.figures.cend(); ++it)
            f->value.insert(prefix + it.key(), it.value());
        // A child that notes the peak of each step resets the one wait4 sees, and reports its own.
        f->value.insert(prefix + QStringLiteral("rss_mib"),
                        std::max(child.maxRssMiB, child.figures.value(QStringLiteral("peak_mib"), 0)));
        f->value.insert(prefix + QStringLiteral("process_ms"), child.wallMs);
        f->value.insert(prefix + QStringLiteral("process_cpu_ms"), child.cpuMs);
        return child.ok;
    };
    // A step of the program varies from run to run as much as cat and dd do (the machine's other
    // work, the disk's writeback, the host of a virtual machine): each measured child runs
    // kRuns times, in a folder prepared afresh, and each run is followed at once by the cat and
    // dd runs it is compared with, so both meet the machine in the same state. The median of
    // each figure is kept.
    using Runs = QMap<QString, std::vector<double>>;
    // The ratio of a step to its baseline in the same run: the targets are judged on their medians.
    const auto pushRatio = [](Runs &runs, const char *ratio, const char *step, const char *baseline) {
        runs[QLatin1String(ratio)].push_back(runs[QLatin1String(step)].back() / runs[QLatin1String(baseline)].back());
    };
    auto putMedian = [f](const QString &prefix, const std::function<bool()> &prepare, const QString &program,
                         const QStringList &arguments, const std::function<bool(Runs &)> &baselines) {
        Runs runs;
        for (int run = 0; run < kRuns; ++run) {
            if (!prepare())
                return false;
            const ChildRun child = runChild(program, arguments);
            if (!child.ok)
                return false;
            for (auto it = child.figures.cbegin(); it != child.figures.cend(); ++it)
                runs[prefix + it.key()].push_back(it.value());
            runs[prefix + QStringLiteral("rss_mib")].push_back(child.maxRssMiB);
            runs[prefix + QStringLiteral("process_ms")].push_back(child.wallMs);
            runs[prefix + QStringLiteral("process_cpu_ms")].push_back(child.cpuMs);
            if (!baselines(runs))
                return false;
        }
        for (auto it = runs.begin(); it != runs.end(); ++it) {
            std::sort(it->begin(), it->end());
            f->value.insert(it.key(), (*it)[it->size() / 2]);
        }
        return true;
    };
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    const QString source = QDir(work).filePath(QStringLiteral("source.txt"));
    const QString lists = QDir(work).filePath(QStringLiteral("lists"));
    QDir(lists).mkpath(QStringLiteral("数据库/摇号数据"));
    if (!BenchLines::writeSource(source, rows, 20240601 + quint64(rows)) ||
        !BenchLines::writeDrawLists(QDir(lists).filePath(kApplicantList), QDir(lists).filePath(kHouseList), rows,
                                    20240611 + quint64(rows)))
        return false;
    const QString applicants = QDir(lists).filePath(kApplicantList);
    const QString houses = QDir(lists).filePath(kHouseList);
    f->value[QStringLiteral("source_mb")] = double(QFileInfo(source).size()) / 1e6;
    f->value[QStringLiteral("lists_mb")] = double(QFileInfo(applicants).size() + QFileInfo(houses).size()) / 1e6;

    // Import of the source in the core; then the same bytes read by dd and cat, and the stored
    // list written again by dd.
    const QString stored = QDir(work).filePath(QStringLiteral("import/") + kApplicantList);
    const QString ddOut = QDir(work).filePath(QStringLiteral("dd.out"));
    if (!putMedian(
            QStringLiteral("import."),
            [&] { return makeAppFolder(QDir(work).filePath(QStringLiteral("import")), 0, QString()); }, program,
            {QStringLiteral("import"), work, count},
            [&](Runs &runs) {
                runs[QStringLiteral("dd_source")].push_back(ddRead(source));
                double catCpu = 0;
                runs[QStringLiteral("cat_source")].push_back(catRead({source}, &catCpu));
                runs[QStringLiteral("cat_source_cpu")].push_back(catCpu);
                runs[QStringLiteral("dd_store")].push_back(ddWriteFsync(stored, ddOut));
                pushRatio(runs, "ratio_read", "import.read_ms", "dd_source");
                pushRatio(runs, "ratio_read_cat", "import.read_ms", "cat_source");
                pushRatio(runs, "ratio_import_cpu", "import.process_cpu_ms", "cat_source_cpu");
                pushRatio(runs, "ratio_store", "import.store_ms", "dd_store");
                pushRatio(runs, "ratio_store_at_once", "import.store_at_once_ms", "dd_store");
                return true;
            }))
        return false;

    // Load of both lists and a saved batch in the core; then the bytes the save wrote (both
    // lists and the winners file), written again by dd.
    const QString saved = QDir(work).filePath(QStringLiteral("saved.bin"));
    if (!putMedian(
            QStringLiteral("draw."),
            [&] { return makeAppFolder(QDir(work).filePath(QStringLiteral("draw")), 1, lists); }, program,
            {QStringLiteral("draw"), work, count},
            [&](Runs &runs) {
                if (!joinSavedFiles(QDir(work).filePath(QStringLiteral("draw")), saved))
                    return false;
                runs[QStringLiteral("save_file_bytes")].push_back(double(QFileInfo(saved).size()));
                runs[QStringLiteral("dd_save")].push_back(ddWriteFsync(saved, ddOut));
                pushRatio(runs, "ratio_save", "draw.save_ms", "dd_save");
                pushRatio(runs, "ratio_save_at_once", "draw.save_at_once_ms", "dd_save");
                QFile::remove(saved);
                return true;
            }))
        return false;

    // The real screens.
    const QString screenWork = QDir(work).filePath(QStringLiteral("draw-screen"));
    if (!putMedian(
            QStringLiteral("screen."),
            [&] { return makeAppFolder(QDir(screenWork).filePath(QStringLiteral("screens")), 1, lists); }, program,
            {QStringLiteral("draw-screen"), screenWork},
            [&](Runs &runs) {
                runs[QStringLiteral("dd_lists")].push_back(ddRead(applicants) + ddRead(houses));
                double catCpu = 0;
                runs[QStringLiteral("cat_lists")].push_back(catRead({applicants, houses}, &catCpu));
                runs[QStringLiteral("cat_lists_cpu")].push_back(catCpu);
                pushRatio(runs, "ratio_open", "screen.open_ms", "dd_lists");
                pushRatio(runs, "ratio_open_cat", "screen.open_ms", "cat_lists");
                pushRatio(runs, "ratio_open_cpu", "screen.process_cpu_ms", "cat_lists_cpu");
                runs[QStringLiteral("sha256_lists_cpu")].push_back(sha256Cpu({applicants, houses}));
                // The floor of the opening's processor time: reading the lists, their fingerprints
                // and the program's start (until its main window shows).
                runs[QStringLiteral("floor_open_cpu")].push_back(runs[QStringLiteral("cat_lists_cpu")].back() +
                                                                 runs[QStringLiteral("sha256_lists_cpu")].back() +
                                                                 runs[QStringLiteral("screen.started_cpu_ms")].back());
                pushRatio(runs, "ratio_open_cpu_floor", "screen.process_cpu_ms", "floor_open_cpu");
                return true;
            }))
        return false;
    // The sessions through the screens, each appending the source to the group's stored lists:
    // with new houses and then a draw, and with the stored house list imported again.
    const auto session = [&](const char *name, const char *command) {
        const QString sessionWork = QDir(work).filePath(QString::fromLatin1(name));
        return makeAppFolder(QDir(sessionWork).filePath(QStringLiteral("screens")), 1, lists) &&
               QFile::link(source, QDir(sessionWork).filePath(QStringLiteral("source.txt"))) &&
               BenchLines::writeHouseSource(QDir(sessionWork).filePath(QStringLiteral("houses.txt")), rows, rows) &&
               put(QString::fromLatin1(name) + u'.', runChild(program, {QString::fromLatin1(command), sessionWork}));
    };
    if (!session("session", "import-then-draw") || !session("twice", "import-twice"))
        return false;
    if (qEnvironmentVariableIsEmpty("LOTTERY_BENCH_KEEP"))
        QDir(work).removeRecursively();
    return true;
}

QString number(double value)
{
    if (value < 0)
        return QStringLiteral("-");
    // Small values keep more decimals: 3.14159 becomes 3.14, 12.34 becomes 12.3 and 2048.3 becomes
    // 2048. The choice is made before rounding, so 9.999 is shown as 10.00.
    return QString::number(value, 'f', value < 10 ? 2 : (value < 1000 ? 1 : 0));
}

void print(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    // Flushing keeps the report in step with the progress lines on stderr when stdout is a pipe or
    // a file and therefore buffered.
    std::fflush(stdout);
}

QString sizeName(qsizetype rows)
{
    // Whole-number division: 10000 gives 10k and 5000000 gives 5M. The result names both the work
    // folder and the table column of a size.
    return rows >= 1000000 ? QStringLiteral("%1M").arg(rows / 1000000) : QStringLiteral("%1k").arg(rows / 1000);
}

// One target line: the figure, what it is measured against, met or not.
bool target(const QString &what, double value, double limit, const QString &against)
{
    // The limit itself still passes. The test for a negative value is needed because a missing
    // figure is -1 and would otherwise lie below any limit.
    const bool met = value >= 0 && value <= limit;
    print(QStringLiteral("  %1 %2: %3  [%4]")
              .arg(met ? QStringLiteral("met    ") : QStringLiteral("NOT met"), what, number(value), against));
    return met;
}

} // namespace

int BenchCommands::runAll(const QString &program, bool withFiveMillion)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    // LOTTERY_BENCH_KEEP=1 keeps the generated lists and folders for a profiler.
    if (!qEnvironmentVariableIsEmpty("LOTTERY_BENCH_KEEP")) {
        scratch.setAutoRemove(false);
        print(QStringLiteral("work folder kept: %1\n").arg(scratch.path()));
    }
    std::vector<qsizetype> sizes{10000, 100000, 1000000};
    if (withFiveMillion)
        sizes.push_back(5000000);
    print(QStringLiteral(
        "Large-list benchmark. Every figure comes from a fresh process of this program (first load, cold allocator),\n"
        "timed by the child's own clock around the step; cat and dd run as child processes on the same bytes and are\n"
        "timed from spawn to exit. The import, the draw and the draw screen each run five times, each run followed\n"
        "at once by the cat and dd runs it is compared with: the median of each figure is shown, and each target\n"
        "ratio is the median of the five runs' own ratios (the session through the screens runs once). Times in\n"
        "ms, memory is the child's peak resident size (wait4).\n"));
    const qint64 start = nowNs();
    std::vector<Figures> all;
    for (const qsizetype rows : sizes) {
        Figures f;
        f.rows = rows;
        if (!measure(program, scratch.filePath(sizeName(rows)), &f)) {
            print(QStringLiteral("the run at %1 rows failed").arg(rows));
            return 2;
        }
        all.push_back(f);
        std::fprintf(stderr, "%s rows done after %.0f s\n", qPrintable(sizeName(rows)), elapsedMs(start) / 1000);
    }

    struct Row
    {
        const char *label;
        const char *key;
    };
    const Row rows[] = {
        {"source file (MB, GB18030)", "source_mb"},
        {"both list files (MB)", "lists_mb"},
        {"dd read of the source", "dd_source"},
        {"cat of the source", "cat_source"},
        {"cat of the source, processor time", "cat_source_cpu"},
        {"dd read of both lists", "dd_lists"},
        {"cat of both lists", "cat_lists"},
        {"cat of both lists, processor time", "cat_lists_cpu"},
        {"openssl dgst -sha256 of both lists, processor time", "sha256_lists_cpu"},
        {"import: read the source", "import.read_ms"},
        {"import: list check of the source", "import.check_ms"},
        {"import: shuffle", "import.shuffle_ms"},
        {"import: store with its record, key 300 ms after", "import.store_ms"},
        {"dd conv=fsync of the stored list", "dd_store"},
        {"import: shuffled again and stored at once", "import.store_at_once_ms"},
        {"import: free the lists", "import.close_ms"},
        {"import: whole process", "import.process_ms"},
        {"import: whole process, processor time", "import.process_cpu_ms"},
        {"import: peak memory (MiB)", "import.rss_mib"},
        {"draw: load both lists", "draw.load_ms"},
        {"draw: pick a batch of 10,000", "draw.pick_ms"},
        {"draw: save, key pressed 300 ms after the reveal", "draw.save_ms"},
        {"dd conv=fsync of the saved bytes", "dd_save"},
        {"draw: second batch saved the moment it shows", "draw.save_at_once_ms"},
        {"draw: free the session", "draw.close_ms"},
        {"draw: peak memory (MiB)", "draw.rss_mib"},
        {"screen: menu command to draw screen shown", "screen.open_ms"},
        {"screen: close the draw screen", "screen.close_ms"},
        {"screen: whole process, processor time", "screen.process_cpu_ms"},
        {"screen: processor time until the main window is shown", "screen.started_cpu_ms"},
        {"screen: processor time until the draw screen is shown", "screen.opened_cpu_ms"},
        {"screen: peak memory (MiB)", "screen.rss_mib"},
        {"session: append, check, store, draw 10,000, save", "session.process_ms"},
        {"session: list check findings", "session.findings"},
        {"session: peak memory (MiB)", "session.rss_mib"},
        {"houses twice: append, check, report, 返回修改", "twice.process_ms"},
        {"houses twice: list check findings", "twice.findings"},
        {"houses twice: peak memory (MiB)", "twice.rss_mib"},
    };
    QString header = QStringLiteral("%1").arg(QString(), -52);
    for (const Figures &f : all)
        header += QStringLiteral("%1").arg(sizeName(f.rows), 10);
    print(header);
    auto line = [&](const QString &label, const QString &key) {
        QString text = QStringLiteral("%1").arg(label, -52);
        for (const Figures &f : all)
            text += QStringLiteral("%1").arg(number(f[key]), 10);
        print(text);
    };
    for (const Row &row : rows)
        line(QString::fromUtf8(row.label), QString::fromLatin1(row.key));
    // The figures of each step of the sessions through the screens, by their prefix.
    const auto stepKeys = [&all](const QString &prefix) {
        QStringList keys;
        for (const QString &key : all.back().value.keys()) {
            if (key.startsWith(prefix))
                keys.append(key);
        }
        return keys;
    };
    const QStringList gapKeys = stepKeys(QStringLiteral("session.gap ")) + stepKeys(QStringLiteral("twice.gap "));
    const QStringList peakKeys = stepKeys(QStringLiteral("session.peak ")) + stepKeys(QStringLiteral("twice.peak "));
    const auto stepName = [](const QString &key) {
        const qsizetype space = key.indexOf(u' ');
        return (key.startsWith(QLatin1String("twice.")) ? QStringLiteral("[twice] ") : QString()) + key.mid(space + 1);
    };
    print(QStringLiteral("longest event-loop gap (ms) in each step through the screens:"));
    for (const QString &key : gapKeys)
        line(QStringLiteral("  ") + stepName(key), key);
    print(QStringLiteral("peak memory (MiB) in each step through the screens:"));
    for (const QString &key : peakKeys)
        line(QStringLiteral("  ") + stepName(key), key);

    // The targets, judged at 1,000,000 rows.
    const Figures &m = all[2];
    print(QStringLiteral("\nTargets at 1,000,000 rows (each ratio the median of the runs' own ratios):"));
    bool met = true;
    met = target(QStringLiteral("open the draw screen / dd read of both lists"), m["ratio_open"], 10,
                 QStringLiteral("at most 10x")) &&
          met;
    met = target(QStringLiteral("open the draw screen / cat of both lists"), m["ratio_open_cat"], 10,
                 QStringLiteral("at most 10x")) &&
          met;
    met = target(QStringLiteral("open the draw screen, processor time / cat's"), m["ratio_open_cpu"], 10,
                 QStringLiteral("at most 10x")) &&
          met;
    std::printf("  (info) open the draw screen, processor time / the floor (cat, openssl's SHA-256 of both lists "
                "and the program's start to its main window): %.2f\n",
                m["ratio_open_cpu_floor"]);
    met = target(QStringLiteral("open the draw screen (ms)"), m["screen.open_ms"], 500,
                 QStringLiteral("at most 500 ms")) &&
          met;
    met = target(QStringLiteral("import read / dd read of the source"), m["ratio_read"], 10,
                 QStringLiteral("at most 10x")) &&
          met;
    met = target(QStringLiteral("import read / cat of the source"), m["ratio_read_cat"], 10,
                 QStringLiteral("at most 10x")) &&
          met;
    std::printf("  (info) a whole import's processor time / cat's of its source: %.1f\n", m["ratio_import_cpu"]);
    met = target(QStringLiteral("shuffle of 1M rows (ms)"), m["import.shuffle_ms"], 50,
                 QStringLiteral("at most 50 ms")) &&
          met;
    met = target(QStringLiteral("store with its record / dd conv=fsync of the stored list"), m["ratio_store"], 1.5,
                 QStringLiteral("at most 1.5x")) &&
          met;
    met = target(QStringLiteral("save of 10,000 from 1M / dd conv=fsync of its bytes"), m["ratio_save"], 1.5,
                 QStringLiteral("at most 1.5x")) &&
          met;
    // Not targets: no operator stores a list the moment it is shuffled, or saves a batch the
    // moment it shows (see importSteps and drawSteps).
    std::printf("  (info) the list shuffled again and stored at once / the same dd: %.2f\n", m["ratio_store_at_once"]);
    std::printf("  (info) the second batch saved the moment it shows / the same dd: %.2f\n", m["ratio_save_at_once"]);
    const QStringList closes = {QStringLiteral("import.close_ms"), QStringLiteral("draw.close_ms"),
                                QStringLiteral("screen.close_ms")};
    for (const QString &key : closes)
        met = target(QStringLiteral("closing: ") + key + QStringLiteral(" (ms)"), m[key], 50,
                     QStringLiteral("under 50 ms")) &&
              met;
    for (const QString &key : gapKeys)
        met = target(QStringLiteral("event loop blocked, ") + stepName(key) + QStringLiteral(" (ms)"), m[key], 100,
                     QStringLiteral("at most 100 ms")) &&
              met;
    const double filesMiB = m["lists_mb"] * 1e6 / kMiB;
    met =
        target(
            QStringLiteral("peak memory of the draw screen (MiB)"), m["screen.rss_mib"], 1.5 * filesMiB + 60e6 / kMiB,
            QStringLiteral("at most 1.5x the files + 60 MB = %1 MiB").arg(number(1.5 * filesMiB + 60 * 1e6 / kMiB))) &&
        met;
    met = target(QStringLiteral("peak memory of the session appending 1M, then drawing (MiB)"), m["session.rss_mib"], 300,
                 QStringLiteral("at most 300 MiB")) &&
          met;
    met = target(QStringLiteral("peak memory of the session importing the houses twice (MiB)"), m["twice.rss_mib"], 300,
                 QStringLiteral("at most 300 MiB")) &&
          met;
    if (all.size() > 3) {
        const Figures &big = all[3];
        print(QStringLiteral("\nLinear growth, 5M / 1M:"));
        const QStringList keys = {QStringLiteral("screen.open_ms"),    QStringLiteral("import.read_ms"),
                                  QStringLiteral("import.check_ms"),
                                  QStringLiteral("import.shuffle_ms"), QStringLiteral("import.store_ms"),
                                  QStringLiteral("draw.load_ms"),      QStringLiteral("draw.save_ms"),
                                  QStringLiteral("import.close_ms"),   QStringLiteral("screen.close_ms")};
        for (const QString &key : keys) {
            // A step that takes under a millisecond even at 5M (freeing the lists) is judged by its
            // own target: a ratio of two such figures is the allocator's and the clock's noise.
            if (big[key] < 1.0) {
                std::printf("  (info) %s: %.2f (%.2f ms at 5M, judged by its own target)\n", qPrintable(key),
                            big[key] / m[key], big[key]);
                continue;
            }
            met = target(key, big[key] / m[key], 6, QStringLiteral("at most 6x")) && met;
        }
        met = target(QStringLiteral("5M store with its record / dd conv=fsync"), big["ratio_store"], 1.5,
                     QStringLiteral("at most 1.5x")) &&
              met;
        std::printf("  (info) 5M session peak memory: %.0f MiB, with the houses twice %.0f MiB\n",
                    big["session.rss_mib"], big["twice.rss_mib"]);
        for (const QString &key : gapKeys)
            met = target(QStringLiteral("5M event loop blocked, ") + stepName(key) + QStringLiteral(" (ms)"), big[key],
                         100, QStringLiteral("at most 100 ms")) &&
                  met;
        // The disk's own growth for the same bytes, beside the steps bound by it.
        print(QStringLiteral("  (the same bytes: dd read of the source %1x, of both lists %2x; dd conv=fsync of the "
                             "stored list %3x, of the saved bytes %4x)")
                  .arg(number(big["dd_source"] / m["dd_source"]), number(big["dd_lists"] / m["dd_lists"]),
                       number(big["dd_store"] / m["dd_store"]), number(big["dd_save"] / m["dd_save"])));
    } else {
        print(QStringLiteral("\nLinear growth (5M / 1M at most 6x): not measured, run with --5m"));
    }

    print(QStringLiteral("\nRolling on the draw screen, pool of 1,000,000 (fresh process):"));
    const ChildRun rolling =
        runChild(program, {QStringLiteral("rolling"), scratch.filePath(QStringLiteral("rolling"))});
    std::printf("%s", rolling.output.constData());
    met = rolling.ok && met;

    print(QStringLiteral("\nwhole run: %1 s\n%2")
              .arg(number(elapsedMs(start) / 1000),
                   met ? QStringLiteral("all targets met") : QStringLiteral("SOME TARGETS NOT MET")));
    return met ? 0 : 1;
}
