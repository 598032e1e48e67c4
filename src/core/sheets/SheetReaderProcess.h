#pragma once

#include "SheetTable.h"

#include <QString>

// Reads a workbook in a child process (lottery-sheet-reader, beside the running executable), so a
// fault in a spreadsheet library on a hostile file ends that process, never the program. The
// child is held to a time, memory and processor-time limit; a crash, a limit or a timeout comes
// back as a table whose error names the file and what happened.
class SheetReaderProcess
{
public:
    struct Limits
    {
        int timeoutMs = 60'000;
        qint64 memoryBytes = qint64(4) << 30; // address space: a million-row sheet fits
        int cpuSeconds = 60;
    };

    static constexpr int kExitOutOfMemory = 3;

    // The child's path: lottery-sheet-reader beside the running executable, unless set.
    static QString program();
    // For programs that are not in the application folder (the tests); set before any read.
    static void setProgram(const QString &path);

    static SheetTable read(const QString &path, int sheetIndex);
    // The same with a given child and limits.
    static SheetTable run(const QString &program, const QString &path, int sheetIndex, const Limits &limits);
};
