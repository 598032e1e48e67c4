// lottery-sheet-reader: reads one workbook with the spreadsheet libraries and writes the sheet's
// rows to standard output (SheetTableStream). The program runs it as a child process with time
// and memory limits, so a fault in a library on a hostile file ends this process only.
//
//   lottery-sheet-reader --sheet <index, -1 for the first with a header row> -- <file>

#include "SheetReaderProcess.h"
#include "SheetTableStream.h"
#include "SpreadsheetReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <new>

int main(int argc, char **argv)
{
    try {
        QCoreApplication app(argc, argv);
        const QStringList arguments = app.arguments();
        bool indexOk = false;
        const int sheet = arguments.size() == 5 ? arguments.at(2).toInt(&indexOk) : 0;
        if (!indexOk || arguments.at(1) != u"--sheet" || arguments.at(3) != u"--") {
            std::fputs("usage: lottery-sheet-reader --sheet <index> -- <file>\n", stderr);
            return 2;
        }
        const QByteArray bytes = SheetTableStream::encode(SpreadsheetReader::readInThisProcess(arguments.at(4), sheet));
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            return 1;
        return 0;
    } catch (const std::bad_alloc &) {
        return SheetReaderProcess::kExitOutOfMemory;
    }
}
