/*
 * Reads the serial link for the loaders. receive takes one byte or reports a time-out or a failed
 * line, staysQuiet watches for silence without taking bytes, and drain throws bytes away until
 * such silence comes. Each loop sleeps in waitForData no longer than its own deadline.
 */
#include "device/LoaderLine.h"

namespace device {

Received LoaderLine::receive(std::chrono::microseconds patience) {
    const auto start = clock_.now();
    const auto deadline = start + patience;
    const long long pollLimit = patience / kPollInterval;
    for (;;) {
        // A waiting byte is returned before the line's failure is checked, so bytes that arrived
        // before a hang-up are still taken.
        if (link_.InBufferCount() >= 1) {
            return {Received::Status::Byte, link_.Input()};
        }
        if (link_.lineFailed()) {
            return {Received::Status::LineFailed, 0};
        }
        const auto now = clock_.now();
        // Elapsed time in whole 4 µs polls: a 2 s patience ends once 2,000,000 µs have passed, and
        // a patience of zero times out at the first empty check.
        const long long emptyPolls = (now - start) / kPollInterval + 1;
        if (emptyPolls > pollLimit) {
            return {Received::Status::TimedOut, 0};
        }
        link_.waitForData(std::chrono::duration_cast<std::chrono::microseconds>(deadline - now));
    }
}

bool LoaderLine::staysQuiet(std::chrono::microseconds quiet) {
    const auto deadline = clock_.now() + quiet;
    for (;;) {
        if (link_.InBufferCount() > 0) {
            return false;
        }
        const auto now = clock_.now();
        if (link_.lineFailed() || now >= deadline) {
            return true;
        }
        link_.waitForData(std::chrono::duration_cast<std::chrono::microseconds>(deadline - now));
    }
}

void LoaderLine::drain(std::chrono::microseconds quiet) {
    const auto giveUp = clock_.now() + kReceiveTimeout;
    // Since the give-up time is only checked after a quiet test, a babbling line holds drain for
    // at most about one receive time-out plus one `quiet`.
    while (!staysQuiet(quiet) && clock_.now() < giveUp) {
        link_.discardInput();
    }
}

} // namespace device
