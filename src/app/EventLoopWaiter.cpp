#include "app/EventLoopWaiter.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <sys/syscall.h>
#include <unistd.h>

namespace app {

void EventLoopWaiter::waitForExit(pid_t pid) {
    // Called directly: the C library's wrapper is not declared for C++ here.
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor >= 0) {
        QEventLoop loop;
        QSocketNotifier ended(descriptor, QSocketNotifier::Read);
        QObject::connect(&ended, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        // A child that has already ended makes the descriptor readable at
        // once, so nothing is missed between the start and here.
        loop.exec();
        ended.setEnabled(false);
        ::close(descriptor);
    }
    // Reaps the child; after the loop above it has ended and this returns at once.
    editor::BlockingWaiter().waitForExit(pid);
}

} // namespace app
