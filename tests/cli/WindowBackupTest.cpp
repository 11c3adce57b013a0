// The window's own Read, through the real serial class against the simulated
// microcontroller, keeps its backup in the user's data folder; the
// command-line program writes that backup back.
#include "CliRun.h"
#include "TextLines.h"
#include "files/ReadBackup.h"
#include "files/Sha256.h"
#include "support/Recorder.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"
#include "support/WindowOnLine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

using namespace testing_support;
using seams::MsgStyle;

namespace {
// Points the user's data folder at the test's own, for this process only.
class DataFolder {
public:
    // Keeps the variable's former value, if it had one, before pointing it at the test folder's
    // "data" subfolder, so the destructor can put it back.
    explicit DataFolder(const std::filesystem::path& folder) {
        if (const char* old = ::getenv("XDG_DATA_HOME")) {
            old_ = old;
        }
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    }
    // Restores or removes the variable so that later tests in this process do not write into a
    // temporary folder that no longer exists.
    ~DataFolder() {
        if (old_) {
            ::setenv("XDG_DATA_HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

private:
    // Empty when the variable was not set beforehand; the destructor then unsets it instead of
    // setting it.
    std::optional<std::string> old_;
};
} // namespace

TEST(WindowBackup, TheWindowsReadIsKeptAndTheCommandLineWritesItBack) {
    TempFolder folder;
    // Made before the window reads, so the backup is kept under the test's folder and not in the
    // real user's data folder.
    DataFolder data(folder.path());
    const auto unit = Ramp(256, 0xA0);
    WriteFile(folder / "device.bin", unit);
    WriteFile(folder / "blank.bin", std::vector<std::uint8_t>(256, 0x00));
    SimProcess sim(folder.path(),
                   {"--speed", kWritingSpeed, "--image", (folder / "device.bin").string()});

    WindowOnLine w(sim.device(), folder / "polo.tmp");
    w.window->bootUnit();
    w.window->readUnit();
    // Only the prefix is checked because the backup's path follows "A copy is kept in ".
    ASSERT_TRUE(w.log.back().starts_with(
        BoxEntry(MsgStyle::Information, "Read", "Reading is finished\nA copy is kept in ")))
        << w.log.back();

    const auto backups = CliBackupFolder(folder.path());
    const auto kept = KeptBackups(folder.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), unit);
    // The index gets one line per kept backup, so a single Read gives exactly one line.
    const auto index = TextLines(backups / files::kBackupIndexName);
    ASSERT_EQ(index.size(), 1u);
    // The line ends with tab-separated fields: the port as "COM1 (device)", the SHA-256 of the
    // content read, and the backup's file name. Whatever comes before the port field is not
    // checked.
    EXPECT_TRUE(index[0].ends_with("\tCOM1 (" + sim.device() + ")\t" + files::Sha256Hex(unit) +
                                   "\t" + kept[0].filename().string()))
        << index[0];
    // Closed before the command-line program opens the same device.
    w.window->close();

    // Overwriting with zeros first means the restore below can only pass by writing the backup's
    // bytes back.
    const auto overwrite = RunCli(folder.path(), {"--port", sim.device(), "write", "--yes",
                                                  "--no-backup", (folder / "blank.bin").string()});
    ASSERT_EQ(overwrite.status, 0) << overwrite.err;
    // This is an ASSERT so that the restore is never checked against an EEPROM that was left
    // unchanged.
    ASSERT_EQ(sim.eeprom(), std::vector<std::uint8_t>(256, 0x00));
    const auto restore = RunCli(
        folder.path(), {"--port", sim.device(), "write", "--yes", "--no-backup", kept[0].string()});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(sim.eeprom(), unit);
}
