#include "sim/line/Signals.h"

#include "sim/line/SystemError.h"

#include <sys/signalfd.h>

namespace sim::line {

Signals::Signals() {
    sigset_t handled;
    sigemptyset(&handled);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
        sigaddset(&handled, s);
    }
    if (::sigprocmask(SIG_BLOCK, &handled, &previous_) != 0) {
        throwSystemError("Cannot block the stop signals");
    }
    fd_.reset(::signalfd(-1, &handled, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!fd_.valid()) {
        const int error = errno;
        ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
        throwSystemError("Cannot open a signal descriptor", error);
    }
    // A reader that went away must not kill the program mid-save.
    ::signal(SIGPIPE, SIG_IGN);
}

Signals::~Signals() {
    // Requests that came in too late are dropped rather than let loose with
    // their default action once the mask is back.
    while (take() != SignalRequest::None) {
    }
    fd_.reset();
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

SignalRequest Signals::take() {
    signalfd_siginfo info{};
    if (::read(fd_.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
        return SignalRequest::None;
    }
    switch (info.ssi_signo) {
    case SIGUSR1:
        return SignalRequest::Save;
    case SIGHUP:
        return SignalRequest::Reset;
    default:
        return SignalRequest::Stop;
    }
}

} // namespace sim::line
