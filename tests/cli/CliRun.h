#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct CliResult {
    int status = -1; // the exit status; -1 when the program did not exit by itself
    int signal = 0;  // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Runs torvenctl as a technician's script would: standard input from
// /dev/null, standard output and error captured, and the data and state
// folders (XDG_DATA_HOME, XDG_STATE_HOME and HOME) inside `folder`, so its
// backups and notes land there.
CliResult RunCli(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

// The same, started in the background: signal it, then wait for its result.
class CliProcess {
public:
    // Its data, state and home folders in `folder`; its output and temporary
    // files in `outputs` (default: `folder` too), so two calls can share
    // the former and keep their output apart.
    CliProcess(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
               std::filesystem::path outputs = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    void signal(int number);
    CliResult wait();

private:
    std::filesystem::path outputs_;
    int pid_ = -1;
};

// Small helpers of the tests that watch a running torvenctl.
bool Contains(const std::string& text, const std::string& part);
// A file's content; empty when it is not there (yet).
std::string Text(const std::filesystem::path& file);
// True for a folder that is empty or not there.
bool FolderIsEmpty(const std::filesystem::path& folder);

// Where RunCli's interrupted-write notes go for that folder.
std::filesystem::path CliNotesFolder(const std::filesystem::path& folder);

// Where RunCli's backups go for that folder.
std::filesystem::path CliBackupFolder(const std::filesystem::path& folder);
// The backup files kept there, oldest first.
std::vector<std::filesystem::path> KeptBackups(const std::filesystem::path& folder);

} // namespace testing_support
