#include "support/SimProcess.h"

#include "support/TempFolder.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace {
// Long enough for the busiest machine; only a simulator that hangs runs out
// of it, so a test never fails on the clock alone.
constexpr std::chrono::seconds kPatience{30};
constexpr std::chrono::milliseconds kLookInterval{5};

[[noreturn]] void Fail(const std::string& what, int error = errno) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

std::array<int, 2> MakePipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        Fail("Cannot make a pipe");
    }
    return ends;
}

// As a shell reports it: the program's own status, or 128 plus the signal.
int ExitStatus(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// mcusim with its standard input, output and error on the given descriptors.
pid_t Spawn(std::vector<std::string> options, int input, int output, int error) {
    options.insert(options.begin(), MCUSIM_PATH);
    std::vector<char*> argv;
    for (std::string& option : options) {
        argv.push_back(option.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (error >= 0) {
        posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
    }
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, MCUSIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        Fail(std::string("Cannot start ") + MCUSIM_PATH, failed);
    }
    return pid;
}

// Whatever arrives on fd, up to the first `end` or else up to the end of the
// stream; false when the wait ran out first.
bool ReadUntil(int fd, std::string& text, std::optional<char> end) {
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    std::array<char, 256> chunk{};
    while (!end || text.find(*end) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            giveUp - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return true;
        }
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return true;
}
} // namespace

bool WaitFor(const std::function<bool()>& holds) {
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(kLookInterval);
    }
    return true;
}

SimProcess::SimProcess(const std::filesystem::path& folder, std::vector<std::string> options)
    : eepromFile(folder / "eeprom-saved.bin") {
    options.insert(options.begin(), {"--save", eepromFile.string()});
    const std::array<int, 2> in = MakePipe();
    const std::array<int, 2> out = MakePipe();
    try {
        pid_ = Spawn(options, in[0], out[1], -1);
    } catch (...) {
        for (const int fd : {in[0], in[1], out[0], out[1]}) {
            ::close(fd);
        }
        throw;
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    // Nothing follows the device path on standard output, so the pipe can go
    // once that has come.
    std::string printed;
    ReadUntil(out[0], printed, '\n');
    ::close(out[0]);
    const std::size_t lineEnd = printed.find('\n');
    if (lineEnd == std::string::npos) {
        const int status = stop();
        ::close(input_);
        throw std::runtime_error("mcusim printed no device path (exit status " +
                                 std::to_string(status) + ")");
    }
    device_ = printed.substr(0, lineEnd);
}

SimProcess::~SimProcess() {
    if (pid_ > 0) {
        stop();
    }
    closeInput();
}

bool SimProcess::running() {
    if (exitStatus_) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitStatus_ = ExitStatus(status);
        return false;
    }
    return true;
}

std::optional<int> SimProcess::waitForExit() {
    WaitFor([this] { return !running(); });
    return exitStatus_;
}

int SimProcess::stop() {
    if (running()) {
        ::kill(pid_, SIGTERM);
        if (!waitForExit()) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exitStatus_ = ExitStatus(status);
        }
    }
    return *exitStatus_;
}

void SimProcess::closeInput() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

void SimProcess::sendSignal(int signalNumber) {
    if (running()) {
        ::kill(pid_, signalNumber);
    }
}

std::vector<std::uint8_t> SimProcess::eeprom() {
    // Written under another name, then renamed into place: a new file, so
    // complete once the name leads to another file than before. A simulator
    // that ends meanwhile (a line hung up as staged) saves on its way out,
    // perhaps before the signal; either save is the EEPROM as it ended.
    const auto fileNow = [this] {
        struct stat info {};
        return ::stat(eepromFile.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    if (running()) {
        const ino_t before = fileNow();
        ::kill(pid_, SIGUSR1);
        if (!WaitFor([&] { return fileNow() != before || !running(); })) {
            throw std::runtime_error("mcusim did not write its EEPROM to " + eepromFile.string());
        }
    }
    return ReadFile(eepromFile);
}

SimEnded RunSimToEnd(std::vector<std::string> options) {
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0) {
        Fail("Cannot open /dev/null");
    }
    const std::array<int, 2> err = MakePipe();
    pid_t pid = -1;
    try {
        pid = Spawn(std::move(options), nothing, nothing, err[1]);
    } catch (...) {
        for (const int fd : {nothing, err[0], err[1]}) {
            ::close(fd);
        }
        throw;
    }
    ::close(nothing);
    ::close(err[1]);
    SimEnded ended;
    // The end of its error output is the simulator's end, unless it serves on.
    if (!ReadUntil(err[0], ended.errorOutput, std::nullopt)) {
        ::kill(pid, SIGKILL);
    }
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ended.exitStatus = ExitStatus(status);
    return ended;
}

} // namespace testing_support
