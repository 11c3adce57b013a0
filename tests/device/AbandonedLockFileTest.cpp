// The toolkit's lock file left empty by a programmer killed while it opened
// the port: found, waited out and removed, while a lock file that names its
// taker is left alone.
#include "device/AbandonedLockFile.h"

#include "device/SerialPort.h"
#include "support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testing_support::TempFolder;

namespace {
void MakeLockFile(const std::filesystem::path& path, const std::string& content,
                  std::chrono::milliseconds age) {
    std::ofstream(path) << content;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}
} // namespace

TEST(AbandonedLockFile, NamedAsTheToolkitNamesIt) {
    EXPECT_EQ(device::LockFileName("/dev/pts/3"), "LCK..pts_3");
    EXPECT_EQ(device::LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
    EXPECT_EQ(device::LockFileName("/dev/serial/by-id/usb-A-if00"), "LCK..serial_by-id_usb-A-if00");
}

TEST(AbandonedLockFile, OnlyAnEmptyOneOlderThanItsGraceIsRemoved) {
    struct Case {
        const char* what;
        std::string content;
        std::chrono::milliseconds age;
        bool removed;
    };
    const Case cases[] = {
        {"empty, long ago", "", 5s, true},
        {"empty, just made: its taker may be writing", "", 0ms, true},
        {"naming its taker", "     4242\nmcusim\nbench\n", 5s, false},
    };
    for (const Case& c : cases) {
        TempFolder lockFolder;
        TempFolder other;
        const auto file = lockFolder / "LCK..ttyUSB7";
        MakeLockFile(file, c.content, c.age);
        EXPECT_EQ(device::RemoveAbandonedLockFile("/dev/ttyUSB7", {other.path(), lockFolder.path()}),
                  c.removed)
            << c.what;
        EXPECT_EQ(std::filesystem::exists(file), !c.removed) << c.what;
    }
    TempFolder none;
    EXPECT_FALSE(device::RemoveAbandonedLockFile("/dev/ttyUSB7", {none.path()}));
}

TEST(SerialPort, OpensAPortWhoseLockFileAKilledProgrammerLeftEmpty) {
    int master = -1;
    int device = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &device, name, nullptr, nullptr), 0);
    // Where the toolkit makes its lock file: the first of its folders this
    // user may write to.
    std::filesystem::path folder;
    for (const auto& candidate : device::SerialLockFolders()) {
        if (::access(candidate.c_str(), W_OK) == 0) {
            folder = candidate;
            break;
        }
    }
    ASSERT_FALSE(folder.empty());
    const auto lockFile = folder / device::LockFileName(name);
    // The terminal is new, so a lock file of its name that is there already
    // was a former one's; it is replaced.
    MakeLockFile(lockFile, "", 5s);

    {
        device::SerialPort port({"COM1", name});
        const image::Status opened = port.open();
        EXPECT_TRUE(opened) << opened.reason();
    }
    std::error_code ignored;
    std::filesystem::remove(lockFile, ignored);
    ::close(device);
    ::close(master);
}
