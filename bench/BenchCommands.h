#pragma once

#include <QString>

// The benchmark's sub-commands. The parent run starts each measurement as a
// fresh child process of this program (first load, cold allocator), which
// prints its figures as "key=value" lines; work is the scratch folder, rows
// the size of the lists the parent prepared there.
namespace BenchCommands {

// The parent: prepares the files, runs the children and cat/dd, prints the table.
int runAll(const QString &program, bool withFiveMillion);

// Core steps without a screen.
int importSteps(const QString &work, qsizetype rows); // read, shuffle, store, close of a source
int drawSteps(const QString &work, qsizetype rows);   // load both lists, save a batch of 10,000, close

// The real screens, offscreen.
int drawScreenOpen(const QString &work); // menu command until the draw screen is shown, then close
// Import through the screens, appended to a stored list, then draw a batch of 10,000, save, next
// batch, then export, backup and clearing from the menu: the longest event-loop gap and the peak
// memory of each step. sameHousesTwice: the stored house list is imported again (a finding for
// every house), the report answered 返回修改 and the screen left.
int importThenDraw(const QString &work, bool sameHousesTwice);

} // namespace BenchCommands

namespace BenchSections {
bool drawScreenRolling(const QString &work); // one rolling tick on the screen with a pool of 1,000,000
}

// Prints one figure for the parent.
void printFigure(const char *key, double value);
double elapsedMs(qint64 startNs);
// Processor time of this process so far, all its threads, user and system.
double processCpuMs();
qint64 nowNs();
