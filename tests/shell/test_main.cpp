// The widget tests' entry point: one QApplication for the whole run. The tests run on Qt's
// offscreen platform unless the environment chooses another (CTest's discovery of the tests runs
// this program without the tests' environment, so the default matters there too).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
