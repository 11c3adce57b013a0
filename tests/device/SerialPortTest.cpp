// The serial class on a plain pseudo-terminal of the test's own: what the
// line holds when the port opens, and the settings it leaves on the device.
#include "device/SerialPort.h"

#include "support/TempFolder.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
// A pseudo-terminal whose device end waits, raw, for the port to open it.
struct PseudoTerminal {
    int master = -1;
    int device = -1;
    std::string path;

    PseudoTerminal() {
        char name[128] = {};
        if (::openpty(&master, &device, name, nullptr, nullptr) != 0) {
            throw std::runtime_error("Cannot make a pseudo-terminal");
        }
        path = name;
        termios raw{};
        ::tcgetattr(device, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(device, TCSANOW, &raw);
    }
    ~PseudoTerminal() {
        ::close(device);
        ::close(master);
    }
    void unitSends(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes) {
            ASSERT_EQ(::write(master, &byte, 1), 1);
        }
    }
};

// Waits for the port's next byte, at most the receive time-out.
std::optional<std::uint8_t> NextByte(device::SerialPort& port) {
    for (int tries = 0; tries < 100 && port.InBufferCount() == 0; ++tries) {
        port.waitForData(std::chrono::milliseconds(20));
    }
    if (port.InBufferCount() == 0) {
        return std::nullopt;
    }
    return port.Input();
}
} // namespace

TEST(SerialPort, BytesOnTheLineBeforeThePortOpensAreNotTakenForAnAnswer) {
    PseudoTerminal line;
    // What a unit sent while no command listened: the end of an earlier
    // transfer, or noise.
    line.unitSends({0x11, 0x22, 0x33});
    device::SerialPort port({"COM1", line.path});
    std::string reason;
    ASSERT_TRUE(port.open(reason)) << reason;
    line.unitSends({0x5A});
    EXPECT_EQ(NextByte(port), std::optional<std::uint8_t>(0x5A));
    EXPECT_EQ(port.InBufferCount(), 0);
}

TEST(SerialPort, OpensAt9600Baud8DataBitsNoParityOneStopBitNoFlowControl) {
    PseudoTerminal line;
    // Start from settings that differ in every respect the port must set.
    termios before{};
    ::tcgetattr(line.device, &before);
    ::cfsetispeed(&before, B19200);
    ::cfsetospeed(&before, B19200);
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
    before.c_iflag |= IXON | IXOFF;
    ::tcsetattr(line.device, TCSANOW, &before);

    device::SerialPort port({"COM1", line.path});
    std::string reason;
    ASSERT_TRUE(port.open(reason)) << reason;
    termios now{};
    ASSERT_EQ(::tcgetattr(line.device, &now), 0);
    EXPECT_EQ(::cfgetispeed(&now), B9600);
    EXPECT_EQ(::cfgetospeed(&now), B9600);
    EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(now.c_cflag & PARENB, 0u) << "no parity";
    EXPECT_EQ(now.c_cflag & CSTOPB, 0u) << "one stop bit";
    EXPECT_EQ(now.c_cflag & CRTSCTS, 0u) << "no hardware flow control";
    EXPECT_EQ(now.c_iflag & (IXON | IXOFF | IXANY), 0u) << "no software flow control";
    // Raw: no byte value is translated or taken as a signal.
    EXPECT_EQ(now.c_lflag & (ICANON | ISIG | ECHO), 0u);
    EXPECT_EQ(now.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(now.c_oflag & OPOST, 0u);
}
