#include "editor/RunAndWait.h"

#include <csignal>
#include <spawn.h>
#include <vector>

extern char** environ;

namespace ShellWait {

namespace {
// The editor starts as it would from a shell, whatever the programmer or its
// toolkit has blocked or ignored for itself.
class CleanSignals {
public:
    CleanSignals() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigset_t all;
        ::sigemptyset(&none);
        ::sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~CleanSignals() { ::posix_spawnattr_destroy(&attributes_); }
    CleanSignals(const CleanSignals&) = delete;
    CleanSignals& operator=(const CleanSignals&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};
} // namespace

void RunAndWait(const std::vector<std::string>& words, editor::ProcessWaiter& waiter) {
    if (words.empty()) {
        return;
    }
    // posix_spawnp takes the words as they stand; it only wants them mutable.
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    for (auto& word : copies) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const CleanSignals signals;
    pid_t pid = 0;
    // Not finding or not being able to run the program is reported by the
    // result itself (the exec happens before posix_spawnp returns).
    if (::posix_spawnp(&pid, argv[0], nullptr, signals.get(), argv.data(), environ) != 0) {
        return;
    }
    waiter.waitForExit(pid);
}

} // namespace ShellWait
