#pragma once

namespace cli {

// A Write cut short leaves the unit half-written, so while one runs the
// signals that end a program from outside (SIGHUP when an SSH session drops,
// SIGTERM, SIGINT from Ctrl+C) are held: noted, and carried out once the
// Write has ended. SIGPIPE is ignored meanwhile, so a reader of the output
// that goes away cannot end it either. A second Ctrl+C still stops the
// program at once, for the user who means it; the write's interrupted-write
// note then stays behind.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

    // The first signal held, or 0.
    static int held();
    // Ends the program by the held signal, as it would have ended when the
    // signal came; returns when none is held.
    static void carryOut();
};

} // namespace cli
