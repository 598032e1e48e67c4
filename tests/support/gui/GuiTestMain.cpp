#include <QApplication>

#include <gtest/gtest.h>

// Report and screen tests get a QApplication (offscreen in the test runs).
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
