#include "BenchCommands.h"
#include "LargeAllocations.h"

#include <QApplication>

#include <cstdio>
#include <sys/resource.h>
#include <time.h>

void printFigure(const char *key, double value)
{
    std::printf("%s=%.3f\n", key, value);
    std::fflush(stdout);
}

qint64 nowNs()
{
    timespec now{};
    // The monotonic clock does not jump when the system time is set; only differences between two
    // readings mean anything.
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so the product is 64-bit whatever the width of tv_sec.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double elapsedMs(qint64 startNs)
{
    return double(nowNs() - startNs) / 1e6;
}

double processCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Without a sub-command: the whole benchmark (--5m adds 5,000,000 rows).
// With one: a single measurement in this fresh process, for the parent.
int main(int argc, char **argv)
{
    LargeAllocations::returnToSystemWhenFreed(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const qsizetype rows = argc > 3 ? QString::fromLocal8Bit(argv[3]).toLongLong() : 0;
    if (command == QLatin1String("import") || command == QLatin1String("draw")) {
        QCoreApplication app(argc, argv); // the database driver needs one; no windows
        return command == QLatin1String("import") ? BenchCommands::importSteps(work, rows)
                                                  : BenchCommands::drawSteps(work, rows);
    }
    QApplication app(argc, argv);
    if (command == QLatin1String("draw-screen"))
        return BenchCommands::drawScreenOpen(work);
    if (command == QLatin1String("import-then-draw") || command == QLatin1String("import-twice"))
        return BenchCommands::importThenDraw(work, command == QLatin1String("import-twice"));
    if (command == QLatin1String("rolling"))
        return BenchSections::drawScreenRolling(work) ? 0 : 3;
    if (!command.isEmpty() && command != QLatin1String("--5m")) {
        std::fprintf(stderr, "usage: lottery_bench [--5m]\n");
        return 2;
    }
    return BenchCommands::runAll(QCoreApplication::applicationFilePath(), command == QLatin1String("--5m"));
}
