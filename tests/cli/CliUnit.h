#pragma once

#include "CliRun.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A simulated unit holding kCliUnit on a pseudo-terminal of its own, with
// new.bin (kCliNew) beside it, and torvenctl run against its port with the
// data and state folders in the same temporary folder.
inline const std::vector<std::uint8_t> kCliUnit = Ramp(256, 0x30);
inline const std::vector<std::uint8_t> kCliNew = Ramp(256, 0x90);

struct CliUnit {
    TempFolder folder;
    std::unique_ptr<SimProcess> sim;

    explicit CliUnit(std::vector<std::string> options) {
        WriteFile(folder / "unit.bin", kCliUnit);
        WriteFile(folder / "new.bin", kCliNew);
        options.insert(options.end(), {"--image", (folder / "unit.bin").string()});
        sim = std::make_unique<SimProcess>(folder.path(), options);
    }

    std::vector<std::string> words(std::vector<std::string> more) {
        more.insert(more.begin(), {"--port", sim->device()});
        return more;
    }
    CliResult run(const std::vector<std::string>& more) {
        return RunCli(folder.path(), words(more));
    }
    std::string path(const char* name) { return (folder / name).string(); }
    // An interrupted-write note stands.
    bool noted() { return !FolderIsEmpty(CliNotesFolder(folder.path())); }
};

} // namespace testing_support
