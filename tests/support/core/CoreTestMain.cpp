#include <QCoreApplication>

#include "SheetReaderProcess.h"

#include <gtest/gtest.h>

// Core tests run without a display: an event loop and the application's path
// are all they need, and a core that reached for Gui would not link here.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The test programs live outside the application folder, where the workbooks' reader is built.
    SheetReaderProcess::setProgram(QStringLiteral(LOTTERY_APP_DIR "/lottery-sheet-reader"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
