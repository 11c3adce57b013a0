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

// A running core is brought level with the wall clock this often; bytes it
// sends are at most this late.
constexpr std::chrono::milliseconds kCoreSliceMs{1};
// When the simulation falls behind, it catches up in steps of this much wall
// time so that the line and the signals are still looked after.
constexpr std::chrono::milliseconds kCatchUpStepMs{20};
constexpr std::chrono::milliseconds kIdlePollMs{500};
// How often to look for a client when its arrival cannot be watched.
constexpr std::chrono::nanoseconds kAbsentClientLookNs = std::chrono::milliseconds{100};
// How long a hang-up waits for the client to read what got through first.
constexpr std::chrono::milliseconds kHangUpGraceMs{2000};
constexpr std::chrono::milliseconds kHangUpCheckMs{5};

} // namespace

Server::Server(Mcu& mcu, Pty& pty, Signals& signals, ServeSettings settings, std::ostream& log)
    : mcu_(mcu), pty_(pty), signals_(signals), settings_(std::move(settings)), log_(log),
      start_(WallClock::now()), startSimulated_(mcu.now()) {}

Picoseconds Server::simulatedNow() const {
    const std::chrono::duration<double> wall = WallClock::now() - start_;
    return startSimulated_ + toPicoseconds(wall * settings_.speed);
}

void Server::catchUp() {
    const Picoseconds target = simulatedNow();
    // An idle device costs nothing to bring level at once. Stepping it like
    // a running core would leave its clock behind the wall clock after every
    // quiet spell, and the next exchange would then race through the line
    // faster than the baud rate until it had caught up.
    if (mcu_.idle()) {
        mcu_.runUntil(target);
        return;
    }
    const Picoseconds step =
        toPicoseconds(std::chrono::duration<double>(kCatchUpStepMs) * settings_.speed);
    mcu_.runUntil(std::min(target, mcu_.now() + step));
}

void Server::takeFromClient() {
    std::array<std::uint8_t, 512> buffer{};
    for (;;) {
        const ssize_t n = ::read(pty_.master(), buffer.data(), buffer.size());
        if (n > 0) {
            // The bytes arrive now, not whenever the device last ran.
            catchUp();
            mcu_.receive(std::span(buffer.data(), static_cast<std::size_t>(n)));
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

std::chrono::nanoseconds Server::pollTimeoutNs() const {
    const Picoseconds wake = mcu_.nextWake();
    if (wake == kNever) {
        return kIdlePollMs;
    }
    const Picoseconds now = simulatedNow();
    if (wake <= mcu_.now()) {
        // The core is running: another slice soon, at once if it lags.
        return mcu_.now() + toPicoseconds(kCoreSliceMs) * settings_.speed < now
                   ? std::chrono::nanoseconds{0}
                   : std::chrono::nanoseconds{kCoreSliceMs};
    }
    if (wake <= now) {
        return std::chrono::nanoseconds{0};
    }
    const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double, std::pico>((wake - now).count() / settings_.speed));
    return std::min<std::chrono::nanoseconds>(wall, kIdlePollMs);
}

ServeEnd Server::run() {
    for (;;) {
        followClient();
        takeFromClient();
        catchUp();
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
        const std::chrono::nanoseconds timeout =
            clientPresent_ ? pollTimeoutNs() : std::min(pollTimeoutNs(), kAbsentClientLookNs);
        const timespec wait{static_cast<time_t>(timeout.count() / 1'000'000'000),
                            static_cast<long>(timeout.count() % 1'000'000'000)};
        ::ppoll(fds.data(), count, &wait, nullptr);

        for (SignalRequest r = signals_.take(); r != SignalRequest::None; r = signals_.take()) {
            if (r == SignalRequest::Stop) {
                return ServeEnd::Stopped;
            }
            if (!save("SIGUSR1")) {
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
