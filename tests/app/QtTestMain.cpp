#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The window tests need one application object for the whole run, and no
// display: the toolkit's offscreen platform unless told otherwise.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A completed Read keeps a backup in the user's data folder: in tests that
    // is a folder of the run's own.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    // Likewise a Write's note of itself, in the user's state folder.
    QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
