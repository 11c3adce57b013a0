#pragma once

#include "sim/line/FileDescriptor.h"

#include <cstddef>
#include <string>

namespace sim::line {

// The pseudo-terminal the device is served on.
//
// The terminal is put in raw mode once, through a short-lived descriptor of
// its own; the setting stays with it while the master is open, so every byte
// passes unchanged and nothing is echoed. No descriptor of the client side is
// kept open here: that way the master reports a hang-up exactly while no
// client has the device open, which is how the service knows whether anyone
// is listening.
class Pty {
public:
    Pty();

    [[nodiscard]] const std::string& devicePath() const { return path_; }
    [[nodiscard]] int master() const { return master_.get(); }
    // Readable once a client opens the device; -1 if opens cannot be watched.
    [[nodiscard]] int openWatch() const { return watch_.get(); }
    void drainOpenWatch();

    [[nodiscard]] bool clientPresent() const;
    // Drops whatever the device sent that no client has read.
    void discardUnread() const;
    [[nodiscard]] std::size_t unreadByClient() const;

    // Drops the line: clients see a hang-up.
    void hangUp();

private:
    [[nodiscard]] FileDescriptor openClientSide() const;

    FileDescriptor master_;
    FileDescriptor watch_;
    std::string path_;
};

} // namespace sim::line
