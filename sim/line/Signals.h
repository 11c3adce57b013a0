#pragma once

#include "sim/line/FileDescriptor.h"

#include <signal.h>

namespace sim::line {

// SIGINT and SIGTERM stop, SIGUSR1 saves, SIGHUP resets the device.
enum class SignalRequest { None, Stop, Save, Reset };

// Takes SIGINT, SIGTERM, SIGHUP and SIGUSR1 out of asynchronous delivery and
// hands them over through a descriptor the serve loop polls, so no handler
// and no shared flag are needed. The old mask comes back on destruction.
class Signals {
public:
    Signals();
    ~Signals();
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;

    [[nodiscard]] int fd() const { return fd_.get(); }
    // The oldest pending request, None when there is none.
    SignalRequest take();

private:
    sigset_t previous_{};
    FileDescriptor fd_;
};

} // namespace sim::line
