#include <QApplication>

#include <gtest/gtest.h>

// The window tests need one application object for the whole run, and no
// display: the toolkit's offscreen platform unless told otherwise.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
