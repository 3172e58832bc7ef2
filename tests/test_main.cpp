// Entry point shared by every test executable: a QApplication on the
// offscreen platform, so that window tests and plain tests run alike.
#include <gtest/gtest.h>
#include <QApplication>
#include <cstdlib>

#include "platform/CNumbers.h"

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // As the program starts: Qt has set the C library's locale from the
    // environment, its numbers go back to the decimal point.
    KeepCNumbers();
    return RUN_ALL_TESTS();
}
