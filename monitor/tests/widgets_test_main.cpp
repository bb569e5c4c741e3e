// The Qt side's menus and windows run inside an application object, on no display.
#include <gtest/gtest.h>

#include <QApplication>

#include "log.h"

Q_LOGGING_CATEGORY(lcMonitor, "vx.monitor", QtWarningMsg)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
