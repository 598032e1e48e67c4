#pragma once

#include <QString>

// The benchmark is one program; each part of the system adds a section here
// and main runs them in order, so one command prints every figure.

// Time taken by a piece of work: the thread's CPU time (what the work costs,
// whatever else runs on the machine) and the wall-clock time (what a user waits).
struct Timing
{
    double cpuMs = 0;
    double wallMs = 0;
};

class Stopwatch
{
public:
    Stopwatch() { restart(); }
    void restart();
    Timing elapsed() const;

private:
    double m_cpuStart = 0;
    double m_wallStart = 0;
};

// The faster of two timings (by CPU time), for best-of-n runs.
Timing fasterOf(const Timing &a, const Timing &b);
void printTiming(const QString &label, const Timing &timing, const QString &target = QString());

// Writes one figure as "label: value unit" (and the target, when there is one).
void printFigure(const QString &label, double value, const QString &unit, const QString &target = QString());
void printHeading(const QString &title);

// Peak resident memory of the process since the last reset, in MiB.
double peakMemoryMiB();
// Starts a new peak measurement (Linux: clears the high-water mark).
void resetPeakMemory();

// A folder for a section's generated files, removed when the program ends.
QString benchFolder();

// Sections
void runDrawSection();
