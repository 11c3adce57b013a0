#pragma once

#include "editor/ProcessWaiter.h"

namespace app {

// Waits for the editor inside a local event loop, so the window keeps
// painting while the editor runs (what the user clicks or types meanwhile is
// the command guard's business). The loop sleeps in the system until the
// child ends: a process descriptor becomes readable then.
//
// On a kernel without process descriptors it blocks instead, and the window
// stays frozen until the editor ends.
class EventLoopWaiter : public editor::ProcessWaiter {
public:
    void waitForExit(pid_t pid) override;
};

} // namespace app
