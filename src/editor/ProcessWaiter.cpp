#include "editor/ProcessWaiter.h"

#include <cerrno>
#include <sys/wait.h>

namespace editor {

void BlockingWaiter::waitForExit(pid_t pid) {
    // A signal delivered to the caller must not end the wait early; any other
    // failure means there is no such child left to wait for.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace editor
