/*
 * Runs torvenctl as a forked child for the tests. Its standard input is /dev/null and its output
 * and error go to cli.out and cli.err in the outputs folder. XDG_DATA_HOME, XDG_STATE_HOME, HOME
 * and TMPDIR are pointed inside the test's folder. The CliProcess constructor starts the child,
 * signal() sends to it, and wait() reaps it and reads both files. If wait() never ran, the
 * destructor kills and reaps the child. RunCli is start plus wait. The path helpers build the
 * backup and note folders that lie under those redirected variables.
 */
#include "CliRun.h"

#include "support/TempFolder.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Returns empty for a missing file, so polling loops can call it before the program has written
// anything.
std::string Text(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return {};
    }
    const auto bytes = ReadFile(file);
    return {bytes.begin(), bytes.end()};
}

bool FolderIsEmpty(const std::filesystem::path& folder) {
    std::error_code error;
    return !std::filesystem::exists(folder, error) || std::filesystem::is_empty(folder, error);
}

std::filesystem::path CliBackupFolder(const std::filesystem::path& folder) {
    return folder / "data" / "torven-programmer" / "backups";
}

// With the error_code form, a backup folder that does not exist yet gives an empty list instead of
// throwing. Only .bin files count.
std::vector<std::filesystem::path> KeptBackups(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(CliBackupFolder(folder), error)) {
        if (entry.path().extension() == ".bin") {
            files.push_back(entry.path());
        }
    }
    // The names hold the time to the millisecond, so their order is the reads'.
    std::sort(files.begin(), files.end());
    return files;
}

std::filesystem::path CliNotesFolder(const std::filesystem::path& folder) {
    return folder / "state" / "torven-programmer" / "interrupted-writes";
}

CliProcess::CliProcess(const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments, std::filesystem::path outputs)
    : outputs_(outputs.empty() ? folder : std::move(outputs)) {
    const auto outFile = outputs_ / "cli.out";
    const auto errFile = outputs_ / "cli.err";
    std::vector<std::string> environment;
    // The four redirected variables are dropped from the inherited environment, so each one
    // appears exactly once with the test's value.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (!variable.starts_with("XDG_DATA_HOME=") && !variable.starts_with("XDG_STATE_HOME=") &&
            !variable.starts_with("HOME=") && !variable.starts_with("TMPDIR=")) {
            environment.push_back(variable);
        }
    }
    // Created before the fork, so the TMPDIR handed to the child already exists.
    std::filesystem::create_directories(outputs_ / "tmp");
    environment.push_back("XDG_DATA_HOME=" + (folder / "data").string());
    environment.push_back("XDG_STATE_HOME=" + (folder / "state").string());
    environment.push_back("HOME=" + (folder / "home").string());
    environment.push_back("TMPDIR=" + (outputs_ / "tmp").string());

    std::vector<std::string> words = {TORVENCTL_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers point into `words` and `environment`, which stay alive up to execve. Building
    // them before the fork means the child only opens files and calls exec.
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("Cannot start torvenctl");
    }
    // In the child, failing to open a file ends it with 126 and a failed exec with 127. wait()
    // reports either as the exit status. The output files are truncated on each start.
    if (pid_ == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) {
            ::_exit(126);
        }
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
}

// A process never waited for is killed and reaped, so a failed assertion leaves no child running.
CliProcess::~CliProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void CliProcess::signal(int number) {
    ::kill(pid_, number);
}

// Resets pid_ so the destructor skips the kill. The files are read only after the child has
// exited, so they are complete. An exit by signal gives status -1 and that signal.
CliResult CliProcess::wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    CliResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = Text(outputs_ / "cli.out");
    result.err = Text(outputs_ / "cli.err");
    return result;
}

// The temporary is waited for at once, and its output goes into `folder` itself.
CliResult RunCli(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    return CliProcess(folder, arguments).wait();
}

} // namespace testing_support
