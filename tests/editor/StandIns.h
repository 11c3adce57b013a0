#pragma once

#include "editor/ProcessWaiter.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace testing_support {

// A folder of stand-in programs put first on PATH for one test; PATH is
// given back when it goes.
class StandInPath {
public:
    explicit StandInPath(const std::filesystem::path& folder);
    ~StandInPath();
    StandInPath(const StandInPath&) = delete;
    StandInPath& operator=(const StandInPath&) = delete;

    // An executable shell script `name` running `body`.
    void write(const std::string& name, const std::string& body) const;
    // Leaves only the stand-ins on PATH, so the real programs are not found.
    void hideTheRest() const;
    const std::filesystem::path& folder() const { return bin_; }

private:
    std::filesystem::path bin_;
    std::string savedPath_;
};

// Waits for a child with a time limit, so a stand-in that hangs fails the
// test instead of holding up the run: a child still running then is killed.
class BoundedWaiter : public editor::ProcessWaiter {
public:
    explicit BoundedWaiter(std::chrono::milliseconds limit = std::chrono::seconds(10))
        : limit_(limit) {}
    void waitForExit(pid_t pid) override;

    int calls = 0;
    bool timedOut = false;

private:
    std::chrono::milliseconds limit_;
};

// The word in single quotes for a shell script, each ' written as '\''.
std::string ShellQuoted(const std::string& word);

// Reads a whole text file ("" when it is missing).
std::string ReadText(const std::filesystem::path& path);

} // namespace testing_support
