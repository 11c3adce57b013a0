/*
 * Wraps a terminal device as the PC end of a line for tests. The constructor opens it in raw mode;
 * send writes every byte, and receive reads up to 512 bytes at a time into a local queue and hands
 * them out one by one. Once a read reports end of file or an error, the hang-up sticks and no
 * further reads are tried. queued counts both the bytes still in the terminal and those already
 * read into the queue.
 */
#include "PtyClient.h"

#include "sim/line/SystemError.h"

#include <array>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim::test {

// O_NOCTTY keeps the terminal from becoming the test process's controlling terminal, and O_CLOEXEC
// keeps the descriptor out of child processes.
PtyClient::PtyClient(const std::string& path) : path_(path) {
    fd_.reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd_.valid()) {
        line::throwSystemError("Cannot open " + path);
    }
    // cfmakeraw turns off echo, line editing and character translation, so bytes such as 0x0A pass
    // through unchanged in both directions.
    termios settings{};
    if (::tcgetattr(fd_.get(), &settings) != 0) {
        line::throwSystemError("Cannot read the settings of " + path);
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(fd_.get(), TCSANOW, &settings) != 0) {
        line::throwSystemError("Cannot set raw mode on " + path);
    }
}

// Loops because write may take only part of the buffer, and retries when a signal interrupts it
// before anything is written.
void PtyClient::send(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            line::throwSystemError("Cannot write to " + path_);
        }
        done += static_cast<std::size_t>(n);
    }
}

// Polls only when the queue is empty and no hang-up was seen, waiting at most once for the
// timeout. Bytes already queued are still handed out after a hang-up, before HungUp is reported.
PtyClient::Received PtyClient::receive(std::chrono::milliseconds timeout) {
    if (buffered_.empty() && !sawHangUp_) {
        pollfd p{fd_.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
        if (ready > 0) {
            std::array<std::uint8_t, 512> chunk{};
            const ssize_t n = ::read(fd_.get(), chunk.data(), chunk.size());
            if (n > 0) {
                buffered_.insert(buffered_.end(), chunk.begin(), chunk.begin() + n);
            } else {
                // End of file or EIO: the other end has gone.
                sawHangUp_ = true;
            }
        }
    }
    if (!buffered_.empty()) {
        const std::uint8_t value = buffered_.front();
        buffered_.pop_front();
        return {Outcome::Byte, value};
    }
    return {sawHangUp_ ? Outcome::HungUp : Outcome::TimedOut};
}

// The timeout applies to each byte, so a slow but steady stream is read in full; the call stops at
// the first byte that times out or at a hang-up.
std::vector<std::uint8_t> PtyClient::receive(std::size_t count,
                                             std::chrono::milliseconds timeoutEach) {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        const Received r = receive(timeoutEach);
        if (r.outcome != Outcome::Byte) {
            break;
        }
        bytes.push_back(r.value);
    }
    return bytes;
}

// FIONREAD counts the bytes waiting in the terminal; adding the local queue makes zero mean
// nothing is pending anywhere.
std::size_t PtyClient::queued() const {
    int count = 0;
    if (::ioctl(fd_.get(), FIONREAD, &count) != 0) {
        line::throwSystemError("Cannot count the bytes waiting on " + path_);
    }
    return static_cast<std::size_t>(count) + buffered_.size();
}

} // namespace sim::test
