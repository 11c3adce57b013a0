/*
 * Sets up and queries the pseudo-terminal the simulator serves on. The constructor opens the
 * master, grants and unlocks the terminal, learns its path, makes the master non-blocking and puts
 * the terminal in raw mode through a client-side descriptor. It then watches that path for opens.
 * Later queries open the client side afresh for each call.
 */
#include "sim/line/Pty.h"

#include "sim/line/SystemError.h"

#include <array>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace sim::line {

Pty::Pty() {
    const std::string multiplexer = "/dev/ptmx";
    master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master_.valid()) {
        throwSystemError("Cannot open " + multiplexer);
    }
    if (::grantpt(master_.get()) != 0) {
        throwSystemError("Cannot grant access to the terminal of " + multiplexer);
    }
    if (::unlockpt(master_.get()) != 0) {
        throwSystemError("Cannot unlock the terminal of " + multiplexer);
    }
    std::array<char, 256> name{};
    if (::ptsname_r(master_.get(), name.data(), name.size()) != 0) {
        throwSystemError("Cannot name the terminal of " + multiplexer);
    }
    path_ = name.data();
    const int flags = ::fcntl(master_.get(), F_GETFL);
    // Non-blocking, so the service's reads and writes on the master return at once when there is
    // nothing to read or no room to write.
    if (flags < 0 || ::fcntl(master_.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
        throwSystemError("Cannot make " + multiplexer + " non-blocking");
    }

    const FileDescriptor clientSide = openClientSide();
    if (!clientSide.valid()) {
        throwSystemError("Cannot open " + path_);
    }
    termios settings{};
    if (::tcgetattr(clientSide.get(), &settings) != 0) {
        throwSystemError("Cannot read the settings of " + path_);
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(clientSide.get(), TCSANOW, &settings) != 0) {
        throwSystemError("Cannot set raw mode on " + path_);
    }

    // Without inotify the service still works; it only notices a new client
    // at its next periodic look instead of at once.
    watch_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (watch_.valid() && ::inotify_add_watch(watch_.get(), path_.c_str(), IN_OPEN) < 0) {
        watch_.reset();
    }
}

FileDescriptor Pty::openClientSide() const {
    return FileDescriptor(::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

// Reads events until none are left, so the watch no longer polls readable; their contents are not
// needed. The opens made by openClientSide for discardUnread and unreadByClient also raise IN_OPEN
// and are drained here the same way.
void Pty::drainOpenWatch() {
    alignas(inotify_event) std::array<char, 4096> events{};
    while (watch_.valid() && ::read(watch_.get(), events.data(), events.size()) > 0) {
    }
}

// While no client side is open the master polls with POLLHUP, so its absence means someone has the
// device open.
bool Pty::clientPresent() const {
    if (!master_.valid()) {
        return false;
    }
    pollfd p{master_.get(), POLLIN, 0};
    ::poll(&p, 1, 0);
    return (p.revents & POLLHUP) == 0;
}

void Pty::discardUnread() const {
    const FileDescriptor clientSide = openClientSide();
    if (clientSide.valid()) {
        ::tcflush(clientSide.get(), TCIFLUSH);
    }
}

// FIONREAD on the client side counts the bytes still waiting for the client to read. Any failure
// counts as 0.
std::size_t Pty::unreadByClient() const {
    const FileDescriptor clientSide = openClientSide();
    int count = 0;
    if (!clientSide.valid() || ::ioctl(clientSide.get(), FIONREAD, &count) != 0 || count < 0) {
        return 0;
    }
    return static_cast<std::size_t>(count);
}

void Pty::hangUp() {
    watch_.reset();
    master_.reset();
}

} // namespace sim::line
