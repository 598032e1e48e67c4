#include <QApplication>

#include <gtest/gtest.h>

// Every test program gets a QApplication (offscreen in the test runs), so
// model and screen tests share one main.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
