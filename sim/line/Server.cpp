#include "sim/line/Server.h"

#include "sim/line/ImageFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sim::line {
namespace {

// How often to look for a client when its arrival cannot be watched.
constexpr std::chrono::nanoseconds kAbsentClientLookNs = std::chrono::milliseconds{100};
// How long a hang-up waits for the client to read what got through first.
constexpr std::chrono::milliseconds kHangUpGraceMs{2000};
constexpr std::chrono::milliseconds kHangUpCheckMs{5};

} // namespace

Server::Server(Mcu& mcu, Pty& pty, Signals& signals, ServeSettings settings, std::ostream& log)
    : mcu_(mcu), pty_(pty), signals_(signals), settings_(std::move(settings)), log_(log),
      pacing_(mcu, settings_.speed, WallClock::now()) {}

void Server::takeFromClient() {
    std::array<std::uint8_t, 512> buffer{};
    for (;;) {
        const ssize_t n = ::read(pty_.master(), buffer.data(), buffer.size());
        if (n > 0) {
            pacing_.receive(std::span(buffer.data(), static_cast<std::size_t>(n)),
                            WallClock::now());
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return;
    }
}

void Server::deliverToClient() {
    const std::vector<SentByte> sent = mcu_.takeSent();
    // Asked afresh: a client may have opened the device and sent its first
    // bytes since the loop last looked.
    if (sent.empty() || !pty_.clientPresent()) {
        return;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(sent.size());
    for (const SentByte& b : sent) {
        bytes.push_back(b.value);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(pty_.master(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // The terminal's queue is full because the client does not read
            // it: like a PC whose receive queue overflows, the bytes are gone.
            if (!reportedLostBytes_) {
                log_ << "mcusim: the client does not read " << pty_.devicePath()
                     << "; the device's bytes are being lost\n";
                reportedLostBytes_ = true;
            }
            return;
        }
    }
}

ServeEnd Server::run() {
    for (;;) {
        followClient();
        takeFromClient();
        pacing_.catchUp(WallClock::now());
        deliverToClient();
        if (mcu_.hungUp()) {
            hangUpWhenRead();
            return ServeEnd::HungUp;
        }

        std::array<pollfd, 4> fds{};
        nfds_t count = 0;
        // With no client the master reports a hang-up all the time; the open
        // watch says when one arrives.
        fds[count++] = {clientPresent_ ? pty_.master() : -1, POLLIN, 0};
        fds[count++] = {signals_.fd(), POLLIN, 0};
        if (pty_.openWatch() >= 0) {
            fds[count++] = {pty_.openWatch(), POLLIN, 0};
        }
        const nfds_t stdinSlot = count;
        if (settings_.exitOnStdinEof) {
            fds[count++] = {STDIN_FILENO, POLLIN, 0};
        }
        const std::chrono::nanoseconds deviceWait = pacing_.waitAfter(WallClock::now());
        const std::chrono::nanoseconds timeout =
            clientPresent_ ? deviceWait : std::min(deviceWait, kAbsentClientLookNs);
        const timespec wait{static_cast<time_t>(timeout.count() / 1'000'000'000),
                            static_cast<long>(timeout.count() % 1'000'000'000)};
        ::ppoll(fds.data(), count, &wait, nullptr);

        for (SignalRequest r = signals_.take(); r != SignalRequest::None; r = signals_.take()) {
            if (r == SignalRequest::Stop) {
                return ServeEnd::Stopped;
            }
            if (r == SignalRequest::Reset) {
                powerOnReset();
            } else if (!save("SIGUSR1")) {
                log_ << "mcusim: SIGUSR1 but no --save file: nothing written\n";
            }
        }
        if (settings_.exitOnStdinEof && fds[stdinSlot].revents != 0) {
            std::array<char, 256> discard{};
            if (::read(STDIN_FILENO, discard.data(), discard.size()) <= 0) {
                return ServeEnd::StdinClosed;
            }
        }
    }
}

void Server::followClient() {
    pty_.drainOpenWatch();
    const bool present = pty_.clientPresent();
    if (clientPresent_ && !present) {
        // Closing a port throws away what it had received but not read.
        pty_.discardUnread();
    }
    clientPresent_ = present;
}

// What the client sent and what reached it up to now still count; what is
// on its way when the power goes is lost with the device's state.
void Server::powerOnReset() {
    takeFromClient();
    pacing_.catchUp(WallClock::now());
    deliverToClient();
    mcu_.powerOn();
    log_ << "mcusim: power-on reset (SIGHUP)\n";
}

bool Server::save(std::string_view reason) {
    if (!settings_.savePath) {
        return false;
    }
    try {
        saveImage(*settings_.savePath, mcu_.eeprom());
        log_ << "mcusim: EEPROM written to " << *settings_.savePath << " (" << reason << ")\n";
    } catch (const std::exception& e) {
        log_ << "mcusim: " << e.what() << '\n';
    }
    return true;
}

void Server::hangUpWhenRead() {
    const auto giveUp = WallClock::now() + kHangUpGraceMs;
    // The last bytes may still be on their way into the terminal's queue.
    std::this_thread::sleep_for(kHangUpCheckMs * 2);
    while (pty_.clientPresent() && pty_.unreadByClient() > 0 && WallClock::now() < giveUp) {
        std::this_thread::sleep_for(kHangUpCheckMs);
    }
    pty_.hangUp();
}

} // namespace sim::line
