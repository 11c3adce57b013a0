#pragma once

#include <sys/types.h>

namespace editor {

// How the caller waits for the editor to end. The window waits in its event
// loop so it keeps painting; anything without a window can simply block.
class ProcessWaiter {
public:
    virtual ~ProcessWaiter() = default;
    // Returns once the child `pid` has ended, and reaps it. No time limit:
    // the user may edit for as long as they like.
    virtual void waitForExit(pid_t pid) = 0;
};

// Blocks the calling thread until the child has ended.
class BlockingWaiter : public ProcessWaiter {
public:
    void waitForExit(pid_t pid) override;
};

} // namespace editor
