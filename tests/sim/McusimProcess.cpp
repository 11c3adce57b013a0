/*
 * Runs the simulator executable at MCUSIM_PATH as a child process with its standard input, output
 * and error on pipes. Tests can read its first output line, send it a signal, wait for its exit
 * and collect its error output. The output and error buffers are kept across calls, so later calls
 * see everything read so far. The destructor kills and reaps a child whose exit has not been seen.
 */
#include "McusimProcess.h"

#include "sim/line/SystemError.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace sim::test {
namespace {

// Both ends are close-on-exec, so the child keeps only the ends that dup2 puts on its standard
// descriptors, since dup2 clears that flag.
std::array<line::FileDescriptor, 2> makePipe() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        line::throwSystemError("Cannot create a pipe");
    }
    return {line::FileDescriptor(fds[0]), line::FileDescriptor(fds[1])};
}

} // namespace

McusimProcess::McusimProcess(const std::vector<std::string>& args) {
    auto in = makePipe();
    auto out = makePipe();
    auto err = makePipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0].get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1].get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1].get(), STDERR_FILENO);

    // argv[0] is the program path; raw points into these strings, so argv must stay alive until
    // posix_spawn returns.
    std::vector<std::string> argv = {MCUSIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    // posix_spawn returns its error number instead of setting errno, so the number is passed on
    // explicitly.
    const int error = ::posix_spawn(&pid_, MCUSIM_PATH, &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        line::throwSystemError(std::string("Cannot start ") + MCUSIM_PATH, error);
    }
    // The parent keeps the write end of stdin and the read ends of stdout and stderr.
    stdin_ = std::move(in[1]);
    stdout_ = std::move(out[0]);
    // stderr is then made non-blocking, so errorOutput can drain it without waiting for the child.
    stderr_ = std::move(err[0]);
    ::fcntl(stderr_.get(), F_SETFL, O_NONBLOCK);
}

McusimProcess::~McusimProcess() {
    // Only a child whose exit waitForExit has not collected is killed and reaped.
    if (pid_ > 0 && !exitStatus_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::optional<std::string> McusimProcess::devicePath(std::chrono::milliseconds timeout) {
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    // Reads until a newline is buffered and returns the first line; later calls return that same
    // line without reading.
    while (stdoutBuffer_.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            giveUp - std::chrono::steady_clock::now());
        pollfd p{stdout_.get(), POLLIN, 0};
        // Gives up on timeout, on a poll error, or when nothing becomes readable in the time left.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        std::array<char, 256> chunk{};
        const ssize_t n = ::read(stdout_.get(), chunk.data(), chunk.size());
        // End of file or a read error before a full line gives nullopt.
        if (n <= 0) {
            return std::nullopt;
        }
        stdoutBuffer_.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return stdoutBuffer_.substr(0, stdoutBuffer_.find('\n'));
}

void McusimProcess::signal(int number) {
    ::kill(pid_, number);
}

std::optional<int> McusimProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    while (!exitStatus_) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A death by signal is reported as 128 plus the signal number, for example 137 for
            // SIGKILL (9).
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (std::chrono::steady_clock::now() >= giveUp) {
            return std::nullopt;
        } else {
            // Checks with WNOHANG every 5 ms so the timeout is kept.
            std::this_thread::sleep_for(std::chrono::milliseconds{5});
        }
    }
    return exitStatus_;
}

std::string McusimProcess::errorOutput() {
    std::array<char, 1024> chunk{};
    ssize_t n = 0;
    // Stops at the first read that returns 0 or -1, which on this non-blocking pipe includes
    // having nothing more to read yet.
    while ((n = ::read(stderr_.get(), chunk.data(), chunk.size())) > 0) {
        stderrBuffer_.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return stderrBuffer_;
}

} // namespace sim::test
