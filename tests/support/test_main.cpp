#include "ui/accessible_interfaces.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test executable runs with one offscreen QApplication, with the
// application's own accessible interfaces.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installAccessibleInterfaces();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
