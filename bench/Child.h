#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

// A program started with a changed environment, whose end can be awaited
// with a time limit.
class Child {
public:
    // Starts argv[0] (looked up on PATH when it has no slash) with the
    // benchmark's environment plus `set` (NAME=value) and without `unset`.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& set = {},
          const std::vector<std::string>& unset = {});
    ~Child(); // a child still running is killed
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Its exit status once it has ended, or nothing if it is still running
    // at the deadline. Returns as soon as it ends, not at the next look.
    std::optional<int> wait(std::chrono::steady_clock::time_point deadline);

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

// Runs a program to its end; throws unless it exits 0 within the time given.
void RunToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

} // namespace bench
