#pragma once

#include "StandIns.h"
#include "app/WindowFixture.h"

#include <QPlainTextEdit>

namespace testing_support {

// The real window, loaded, with stand-ins for the editor and for the terminal
// window it may be run in (the window decides which from how the test was
// started, so both are there; this "xterm" only runs what it is given).
struct EditWindow : WindowFixture {
    EditWindow() {
        standIns.write("xterm", R"([ "$1" = -e ] && shift && exec "$@")");
        window->start();
        log.clear();
    }
    // One line of the hex view as the user reads it.
    std::string line(int index) const {
        return window->hexView->toPlainText().split('\n').value(index).toStdString();
    }

    StandInPath standIns{folder.path()};
};

} // namespace testing_support
