#include "Sections.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <time.h>

namespace {

QTemporaryDir *g_folder = nullptr;

} // namespace

namespace {

double clockMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

void Stopwatch::restart()
{
    m_cpuStart = clockMs(CLOCK_THREAD_CPUTIME_ID);
    m_wallStart = clockMs(CLOCK_MONOTONIC);
}

Timing Stopwatch::elapsed() const
{
    return {clockMs(CLOCK_THREAD_CPUTIME_ID) - m_cpuStart, clockMs(CLOCK_MONOTONIC) - m_wallStart};
}

Timing fasterOf(const Timing &a, const Timing &b)
{
    return a.cpuMs <= b.cpuMs ? a : b;
}

void printTiming(const QString &label, const Timing &timing, const QString &target)
{
    QString line = QStringLiteral("  %1: %2 ms CPU (%3 ms wall)")
                       .arg(label)
                       .arg(timing.cpuMs, 0, 'f', timing.cpuMs < 10 ? 3 : 1)
                       .arg(timing.wallMs, 0, 'f', timing.wallMs < 10 ? 3 : 1);
    if (!target.isEmpty())
        line += QStringLiteral("   [target %1]").arg(target);
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void printHeading(const QString &title)
{
    std::printf("\n== %s ==\n", title.toUtf8().constData());
    std::fflush(stdout);
}

void printFigure(const QString &label, double value, const QString &unit, const QString &target)
{
    QString line = QStringLiteral("  %1: %2 %3").arg(label).arg(value, 0, 'f', value < 10 ? 3 : 1).arg(unit);
    if (!target.isEmpty())
        line += QStringLiteral("   [target %1]").arg(target);
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

void resetPeakMemory()
{
    // "5" resets the peak resident size to the present one (Linux 4.0 and later).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QString benchFolder()
{
    return g_folder->path();
}

int main(int argc, char **argv)
{
    // Sections may paint (reports, screens): no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    g_folder = &folder;

    runDrawSection();
    return 0;
}
