#pragma once

namespace cli {

// A Write cut short leaves the unit half-written, so once its first byte
// that programs is about to go out, the signals that end a program from
// outside (SIGHUP when an SSH session drops, SIGTERM, SIGINT from Ctrl+C) are
// held: noted, and carried out once the Write has ended. Before that (at
// "Are you sure?", during the read that comes first) nothing is at stake, and
// a signal ends the program at once, as it would have. SIGPIPE is ignored
// while a write command runs, so a reader of the output that goes away
// cannot end it either. A second Ctrl+C still stops the program at once, for
// the user who means it; the write's interrupted-write note then stays
// behind.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();

    // The write's first byte that programs goes out next: from now on,
    // signals wait for its end.
    static void holdFromNow();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

    // The first signal held, or 0.
    static int held();
    // Ends the program by the held signal, as it would have ended when the
    // signal came; returns when none is held.
    static void carryOut();
};

} // namespace cli
