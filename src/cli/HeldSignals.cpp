/*
 * Defers the signals that end the program while a write programs the unit. The constructor
 * installs Hold for SIGHUP, SIGINT and SIGTERM, ignores SIGPIPE, and saves the previous actions
 * for the destructor to put back. holdFromNow sets the shared holding flag; after that, Hold only
 * records the first signal, and carryOut later raises it again with the default action.
 */
#include "cli/HeldSignals.h"

#include <csignal>
#include <unistd.h>

namespace cli {

namespace {
constexpr int kHeld[] = {SIGHUP, SIGINT, SIGTERM};
volatile std::sig_atomic_t heldSignal = 0;
volatile std::sig_atomic_t interrupts = 0;
volatile std::sig_atomic_t holding = 0;
struct sigaction previous[sizeof kHeld / sizeof kHeld[0]];
struct sigaction previousPipe;

extern "C" void Hold(int signal) {
    if (holding == 0) {
        // Nothing that programs has gone out: ending now costs nothing.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    if (signal == SIGINT) {
        interrupts = interrupts + 1;
    }
    // Only SIGINT is counted: a second Ctrl+C while holding ends the program at once, while
    // repeated SIGTERM or SIGHUP are only noted.
    if (signal == SIGINT && interrupts >= 2) {
        ::signal(SIGINT, SIG_DFL);
        ::raise(SIGINT);
        return;
    }
    if (heldSignal == 0) {
        heldSignal = signal;
    }
    // Said on every signal, for the log of whoever sent it; a terminal that
    // has gone away just does not show it.
    static const char kNote[] =
        "\ntorvenctl: the write goes on to its end, so that the unit is not left half-written; "
        "press Ctrl+C again to stop it at once\n";
    [[maybe_unused]] const auto ignored = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
}
} // namespace

HeldSignals::HeldSignals() {
    struct sigaction action {};
    action.sa_handler = Hold;
    // All three signals are blocked while Hold runs, so one of them cannot interrupt another's
    // update of the flags.
    sigemptyset(&action.sa_mask);
    for (int signal : kHeld) {
        sigaddset(&action.sa_mask, signal);
    }
    // With SA_RESTART, a system call interrupted by a held signal resumes instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < sizeof kHeld / sizeof kHeld[0]; ++i) {
        ::sigaction(kHeld[i], &action, &previous[i]);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previousPipe);
}

void HeldSignals::holdFromNow() {
    holding = 1;
}

HeldSignals::~HeldSignals() {
    holding = 0;
    for (std::size_t i = 0; i < sizeof kHeld / sizeof kHeld[0]; ++i) {
        ::sigaction(kHeld[i], &previous[i], nullptr);
    }
    ::sigaction(SIGPIPE, &previousPipe, nullptr);
    // Cleared so that a later HeldSignals object starts counting Ctrl+C from zero.
    interrupts = 0;
}

int HeldSignals::held() {
    return heldSignal;
}

void HeldSignals::carryOut() {
    const int signal = heldSignal;
    if (signal == 0) {
        return;
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace cli
