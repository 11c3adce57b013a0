// The serial class on a plain pseudo-terminal of the test's own: what the
// line holds when the port opens, and the settings it leaves on the device.
#include "device/SerialPort.h"

#include "device/PortProblem.h"
#include "support/TempFolder.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {
// A pseudo-terminal whose device end waits, raw, for the port to open it.
struct PseudoTerminal {
    // The test's end of the pair: bytes written here arrive as input on the device end that the
    // port opens by path.
    int master = -1;
    int device = -1;
    std::string path;

    // openpty fills both descriptors and writes the device end's path into the zeroed name buffer.
    PseudoTerminal() {
        char name[128] = {};
        if (::openpty(&master, &device, name, nullptr, nullptr) != 0) {
            throw std::runtime_error("Cannot make a pseudo-terminal");
        }
        path = name;
        // Raw mode lets the test bytes through unchanged; the settings test then overwrites these
        // settings with its own.
        termios raw{};
        ::tcgetattr(device, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(device, TCSANOW, &raw);
    }
    ~PseudoTerminal() {
        ::close(device);
        ::close(master);
    }
    // Bytes are written one at a time. A failed ASSERT_EQ returns only from this function, and the
    // test goes on.
    void unitSends(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes) {
            ASSERT_EQ(::write(master, &byte, 1), 1);
        }
    }
};

// Waits for the port's next byte, at most the receive time-out.
std::optional<std::uint8_t> NextByte(device::SerialPort& port) {
    // Up to 100 waits of 20 ms each, about 2 s in all, stopping as soon as a byte is buffered.
    for (int tries = 0; tries < 100 && port.InBufferCount() == 0; ++tries) {
        port.waitForData(std::chrono::milliseconds(20));
    }
    // An empty optional, rather than a read, when nothing arrived, so a silent line fails the
    // comparison visibly.
    if (port.InBufferCount() == 0) {
        return std::nullopt;
    }
    return port.Input();
}
} // namespace

// The three bytes sit unread on the line before open. The test passes only if opening drops them,
// so that 0x5A is the first byte read and nothing is left after it.
TEST(SerialPort, BytesOnTheLineBeforeThePortOpensAreNotTakenForAnAnswer) {
    PseudoTerminal line;
    // What a unit sent while no command listened: the end of an earlier
    // transfer, or noise.
    line.unitSends({0x11, 0x22, 0x33});
    // The port is built from a shown name and a system path, here the pseudo-terminal's device
    // end.
    device::SerialPort port({"COM1", line.path});
    const image::Status opened = port.open();
    ASSERT_TRUE(opened) << opened.reason();
    line.unitSends({0x5A});
    EXPECT_EQ(NextByte(port), std::optional<std::uint8_t>(0x5A));
    EXPECT_EQ(port.InBufferCount(), 0);
}

// Each setting starts out different from what the port must set: 19200 baud, 7 bits, parity, two
// stop bits, RTS/CTS and XON/XOFF. Each check after open therefore proves that the port changed
// it.
TEST(SerialPort, OpensAt9600Baud8DataBitsNoParityOneStopBitNoFlowControl) {
    PseudoTerminal line;
    // Start from settings that differ in every respect the port must set.
    termios before{};
    ::tcgetattr(line.device, &before);
    ::cfsetispeed(&before, B19200);
    ::cfsetospeed(&before, B19200);
    // CSIZE is cleared before CS7 is set because the character size is a multi-bit field.
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
    before.c_iflag |= IXON | IXOFF;
    ::tcsetattr(line.device, TCSANOW, &before);

    device::SerialPort port({"COM1", line.path});
    const image::Status opened = port.open();
    ASSERT_TRUE(opened) << opened.reason();
    termios now{};
    // The settings are read back through the test's own descriptor on the same device the port
    // configured.
    ASSERT_EQ(::tcgetattr(line.device, &now), 0);
    EXPECT_EQ(::cfgetispeed(&now), B9600);
    EXPECT_EQ(::cfgetospeed(&now), B9600);
    // The size field is masked and compared whole, because CS8 is a field value, not a flag.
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

TEST(SerialPort, APortTheUserMayNotOpenNamesTheGroupToJoin) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to hand the port to a group and drop into another user";
    }
    const group* dialout = ::getgrnam("dialout");
    const passwd* nobody = ::getpwnam("nobody");
    if (dialout == nullptr || nobody == nullptr) {
        GTEST_SKIP() << "no group dialout or no user nobody on this machine";
    }
    PseudoTerminal line;
    // As a serial port is on a workshop PC: owned by dialout, 0660.
    ASSERT_EQ(::chown(line.path.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(line.path.c_str(), 0660), 0);
    // The pipe carries the reason text from the child to the parent, where the comparison is made.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    // Child exit codes: 3 when dropping privileges failed, 1 when the port opened, 0 when it was
    // refused. The parent accepts only 0.
    if (child == 0) {
        // A user who is not in dialout: root would open anything.
        const gid_t none = nobody->pw_gid;
        // setgroups and setgid have to come before setuid, because once the uid is nobody the
        // group changes are no longer permitted.
        if (::setgroups(1, &none) != 0 || ::setgid(none) != 0 || ::setuid(nobody->pw_uid) != 0) {
            ::_exit(3);
        }
        device::SerialPort port({"COM1", line.path});
        const image::Status opened = port.open();
        const std::string& reason = opened.reason();
        [[maybe_unused]] const auto written = ::write(pipe[1], reason.data(), reason.size());
        ::_exit(opened ? 1 : 0);
    }
    ::close(pipe[1]);
    std::string reason;
    char buffer[512];
    // Reads until end of file, which comes once the child exits, because the parent closed its own
    // write end first.
    for (ssize_t n = 0; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        reason.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the port opened for a user outside its group";
    EXPECT_EQ(reason, "permission denied: to use the port your user must be in the group "
                      "\"dialout\" that owns the device. Join it with\n  sudo adduser $USER "
                      "dialout\nthen log out and in again.");
}

// ttyUSB9 is never created in the fresh folder, so the path names nothing. The shown name is
// empty.
TEST(SerialPort, AMissingDeviceSaysSoAndWhereToFindThePorts) {
    testing_support::TempFolder folder;
    device::SerialPort port({"", (folder / "ttyUSB9").string()});
    const image::Status opened = port.open();
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.reason(),
              "there is no such device. Check that the adapter is plugged in and choose a "
              "port that is there: the Setup menu lists them (torvenctl ports on the "
              "command line).");
}

// Three wordings: the user is outside the named group, the user is inside it but the device still
// refuses, and no group name is known.
TEST(PortProblem, PermissionWordsForEachCase) {
    EXPECT_EQ(device::PermissionDenied("uucp", false),
              "permission denied: to use the port your user must be in the group \"uucp\" that "
              "owns the device. Join it with\n  sudo adduser $USER uucp\nthen log out and in "
              "again.");
    EXPECT_EQ(device::PermissionDenied("dialout", true),
              "permission denied, although your user is in the group \"dialout\" that owns the "
              "device: the device allows that group no access. Ask an administrator to give the "
              "group read and write access to it.");
    EXPECT_EQ(device::PermissionDenied("", false),
              "permission denied: your user may not open this device.");
}

// A FIFO, a regular file, a directory and /dev/null, which is a device but no terminal. Each must
// be refused with a reason that names its kind.
TEST(SerialPort, AFileThatIsNoSerialDeviceIsSaidToBeNone) {
    testing_support::TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    testing_support::WriteFile(folder / "regular", {});
    const std::pair<std::string, std::string> cases[] = {
        {(folder / "fifo").string(), "a FIFO"},
        {(folder / "regular").string(), "a regular file"},
        {folder.path().string(), "a directory"},
        {"/dev/null", "a device that is no terminal"},
    };
    for (const auto& [path, what] : cases) {
        device::SerialPort port({"", path});
        const image::Status opened = port.open();
        EXPECT_FALSE(opened) << path;
        // Only the start of the reason is fixed, and text may follow the kind.
        EXPECT_TRUE(opened.reason().starts_with("it is not a serial device (" + what + ")"))
            << opened.reason();
    }
}

// Only a name without any slash gets /dev/ in front, so an absolute path and a "./" path are both
// kept as given.
TEST(SerialPort, ANameWithoutASlashIsADeviceInDev) {
    EXPECT_EQ(device::SystemLocation("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(device::SystemLocation("/dev/serial/by-id/usb-FTDI-if00"),
              "/dev/serial/by-id/usb-FTDI-if00");
    EXPECT_EQ(device::SystemLocation("./ttyFAKE"), "./ttyFAKE");
    // The bare name is read as /dev/no-such-tty-name, and the reason states that path.
    device::SerialPort port({"", "no-such-tty-name"});
    const image::Status opened = port.open();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(opened.reason().starts_with(
        "the name means /dev/no-such-tty-name, and there is no such device"))
        << opened.reason();
}
