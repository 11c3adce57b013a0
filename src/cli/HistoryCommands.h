#pragma once

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalMessages.h"

#include <filesystem>
#include <string>

namespace cli {

// history and show: the record of commands sent to units, read from the
// history beside the backups folder. Neither touches a port.
class HistoryCommands {
public:
    HistoryCommands(const Arguments& arguments, std::filesystem::path backupFolder,
                    Console& console, TerminalMessages& messages);

    // The entries newest first, one a line under a heading, or as JSON; with
    // --prune, the backups the keeping rule lets go are removed instead.
    ExitStatus history();
    // One entry in full and, while its backup is kept, its image.
    ExitStatus show(const std::string& id);

private:
    ExitStatus prune();

    const Arguments& arguments_;
    std::filesystem::path backupFolder_;
    Console& console_;
    TerminalMessages& messages_;
};

} // namespace cli
