#include <QApplication>

#include "SheetReaderProcess.h"

#include <gtest/gtest.h>

// Report and screen tests get a QApplication (offscreen in the test runs).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The test programs live outside the application folder, where the workbooks' reader is built.
    SheetReaderProcess::setProgram(QStringLiteral(LOTTERY_APP_DIR "/lottery-sheet-reader"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
