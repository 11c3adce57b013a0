#pragma once

namespace cli {

// What torvenctl returns. Scripts branch on these numbers, so a meaning once
// given is never changed.
enum class ExitStatus : int {
    Ok = 0,
    NoAnswer = 1,   // the device did not answer Boot, Read or Write, or sent bytes too many
    BadUsage = 2,   // bad arguments, or a file, port or backup folder that cannot be used
    BadBytes = 3,   // cells that did not program, differences found by verify, unstable bytes
    Cancelled = 4,  // "Are you sure?" was answered no; nothing was written
    Unfinished = 5, // an earlier write on the port did not finish; nothing was sent
    // diff's own 1, as with diff and cmp: a write of FILE would change bytes.
    // Returned only when a diff ends the call; a diff reports a device that
    // did not answer as BadUsage, so that its 1 has this one meaning.
    Differ = 1,
};

} // namespace cli
