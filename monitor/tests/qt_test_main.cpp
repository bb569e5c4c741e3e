// The Qt side's tests run inside an application object, on no display.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "log.h"

// The shared Qt library's messages, as the widget tests have them.
Q_LOGGING_CATEGORY(lcMonitor, "vx.monitor", QtWarningMsg)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
