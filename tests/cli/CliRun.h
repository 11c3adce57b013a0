#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct CliResult {
    int status = -1; // the exit status; -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

// Runs torvenctl as a technician's script would: standard input from
// /dev/null, standard output and error captured, and the data folder (both
// XDG_DATA_HOME and HOME) inside `folder`, so its backups land there.
CliResult RunCli(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

// Where RunCli's backups go for that folder.
std::filesystem::path CliBackupFolder(const std::filesystem::path& folder);
// The backup files kept there, oldest first.
std::vector<std::filesystem::path> KeptBackups(const std::filesystem::path& folder);

} // namespace testing_support
