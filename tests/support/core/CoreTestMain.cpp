#include <QCoreApplication>

#include <gtest/gtest.h>

// Core tests run without a display: an event loop and the application's path
// are all they need, and a core that reached for Gui would not link here.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
