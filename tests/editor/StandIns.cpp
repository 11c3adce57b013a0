/*
 * Supplies the editor tests' helpers: StandInPath makes a bin folder of shell scripts and puts it
 * before the saved PATH, restoring that PATH when destroyed; BoundedWaiter polls the child until
 * it exits or a deadline passes; ShellQuoted and ReadText quote a word and read a whole file.
 */
#include "StandIns.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace testing_support {

StandInPath::StandInPath(const std::filesystem::path& folder) : bin_(folder / "bin") {
    std::filesystem::create_directories(bin_);
    const char* path = std::getenv("PATH");
    // With no PATH at all, a default is saved, so the destructor always sets PATH to something.
    savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
    ::setenv("PATH", (bin_.string() + ":" + savedPath_).c_str(), 1);
}

StandInPath::~StandInPath() {
    ::setenv("PATH", savedPath_.c_str(), 1);
}

void StandInPath::write(const std::string& name, const std::string& body) const {
    const auto script = bin_ / name;
    {
        // The inner scope closes the file before its permissions change and before anything runs
        // it.
        std::ofstream out(script, std::ios::trunc);
        out << "#!/bin/sh\n" << body << "\n";
    }
    // owner_all replaces the mode: read, write and execute for the owner only.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

void StandInPath::hideTheRest() const {
    ::setenv("PATH", bin_.c_str(), 1);
}

void BoundedWaiter::waitForExit(pid_t pid) {
    ++calls;
    const auto deadline = std::chrono::steady_clock::now() + limit_;
    // WNOHANG gives 0 while the child still runs; its pid or an error of -1 ends the loop, and the
    // exit status is not kept.
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            ADD_FAILURE() << "the child " << pid << " was still running after " << limit_.count()
                          << " ms";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return;
        }
        // Polls every 10 ms, so the exit is seen at most about that late.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        // For example, it's becomes 'it'\''s': close the quote, an escaped quote, then reopen.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testing_support
