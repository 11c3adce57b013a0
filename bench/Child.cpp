/*
 * Starts a program through posix_spawnp with an environment derived from the current process's
 * environment, and lets the caller await its end with a deadline. Names listed in `unset`, and
 * names that `set` assigns, are dropped from the inherited environment, and the `set` assignments
 * are then appended. A pidfd opened right after the spawn lets wait sleep in poll until the child
 * ends. The destructor kills and reaps a child that wait has not yet reaped. RunToEnd combines
 * both steps for a program that must exit 0 in time.
 */
#include "bench/Child.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

namespace {
// With no '=' the whole string is the name, because find returns npos and substr then takes
// everything.
std::string NameOf(const std::string& assignment) {
    return assignment.substr(0, assignment.find('='));
}

// A name assigned in `set` replaces the inherited entry, so it is never present twice; duplicates
// within `set` itself are all kept.
std::vector<std::string> Environment(const std::vector<std::string>& set,
                                     const std::vector<std::string>& unset) {
    std::vector<std::string> names = unset;
    for (const std::string& assignment : set) {
        names.push_back(NameOf(assignment));
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::find(names.begin(), names.end(), NameOf(*entry)) == names.end()) {
            environment.emplace_back(*entry);
        }
    }
    environment.insert(environment.end(), set.begin(), set.end());
    return environment;
}

// The pointers point into `strings`, so that vector must outlive them and stay unchanged; the
// trailing null ends the list, as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Rounding up keeps poll from waking just before the deadline (0.3 ms left gives 1), and a
// deadline already past gives 0.
int MillisUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}
} // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& set,
             const std::vector<std::string>& unset) {
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = Environment(set, unset);
    std::vector<char*> args = Pointers(arguments);
    std::vector<char*> env = Pointers(environment);
    // posix_spawnp returns the error number itself rather than setting errno, so strerror is given
    // that value.
    if (const int error = ::posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), env.data());
        error != 0) {
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    }
    // This is -1 if the pidfd cannot be opened; wait then falls back to one-millisecond polling.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

Child::~Child() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) {
        ::close(pidfd_);
    }
}

std::optional<int> Child::wait(std::chrono::steady_clock::time_point deadline) {
    if (pid_ <= 0) {
        throw std::logic_error("the child was already awaited");
    }
    for (;;) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child is still running, so only a return equal
        // to pid_ counts as its end.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A death by signal is reported the way shells report it, so SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        // The process descriptor turns readable the moment the child ends;
        // without one, look again every millisecond.
        pollfd ended{pidfd_, POLLIN, 0};
        ::poll(&ended, pidfd_ >= 0 ? 1 : 0, pidfd_ >= 0 ? MillisUntil(deadline) : 1);
    }
}

void RunToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    Child child(argv);
    const std::optional<int> status = child.wait(std::chrono::steady_clock::now() + limit);
    // A nullopt also compares unequal to 0, so a timeout lands here as well and is reported as
    // "did not end".
    if (status != 0) {
        throw std::runtime_error(argv[0] + (status ? " failed" : " did not end"));
    }
}

} // namespace bench
