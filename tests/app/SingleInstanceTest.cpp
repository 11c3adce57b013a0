#include "app/SingleInstance.h"

#include "support/TempFolder.h"

#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using Result = app::SingleInstance::Result;

namespace {

// A user's name and ids, kept: the system's own record is overwritten by
// the next look-up.
struct User {
    uid_t uid;
    gid_t gid;
};

std::optional<User> FindUser(const char* name) {
    const passwd* entry = ::getpwnam(name);
    if (entry == nullptr) {
        return std::nullopt;
    }
    return User{entry->pw_uid, entry->pw_gid};
}

// Runs `body` in a child process as `user`; what it returned comes back.
// With `hold`, a pipe, the child then stays until the test closes the
// pipe's write end, a copy that keeps running; the test then reaps it.
struct Child {
    pid_t pid;
    std::string said;
};

Child AsUser(const User& user, const std::function<std::string()>& body,
             const int* hold = nullptr) {
    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
            ::_exit(1);
        }
        const std::string said = body();
        [[maybe_unused]] auto written = ::write(out[1], said.data(), said.size());
        ::close(out[1]);
        if (hold != nullptr) {
            ::close(hold[1]);
            char ignored = 0;
            while (::read(hold[0], &ignored, 1) > 0) {
            }
        }
        // Ends without unlocking or cleaning anything up, as a crash would.
        ::_exit(0);
    }
    ::close(out[1]);
    Child child{pid, {}};
    char c = 0;
    while (::read(out[0], &c, 1) == 1) {
        child.said += c;
    }
    ::close(out[0]);
    if (hold == nullptr) {
        ::waitpid(pid, nullptr, 0);
    }
    return child;
}

std::string Outcome(Result result, const std::string& failure) {
    switch (result) {
    case Result::Acquired:
        return "acquired";
    case Result::AlreadyRunning:
        return "already running";
    case Result::LeftBehind:
        return "left behind: " + failure;
    case Result::Failed:
        return "failed: " + failure;
    }
    return "?";
}

struct LockCase {
    const char* name;
    bool ownerRuns;
    const char* checker; // the user who starts the programmer now
    std::string expected;
};

void PrintTo(const LockCase& c, std::ostream* out) {
    *out << c.name;
}

class ALockOfAnotherUser : public testing::TestWithParam<LockCase> {};

// The shared /tmp: a sticky folder where only a file's owner (or root) may
// remove it. Root ignores that rule, so the programmer is started as an
// unprivileged user to see what a technician sees; the lock belongs to a
// third user. Making files of other users needs root.
TEST_P(ALockOfAnotherUser, IsTakenOverOrExplainedAsItsOwnerStillRunsOrNot) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to leave a lock as one user and look at it as another";
    }
    const auto owner = FindUser("daemon");
    const auto technician = FindUser(GetParam().checker);
    ASSERT_TRUE(owner && technician);

    TempFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    const auto shared = folder / "tmp";
    std::filesystem::create_directory(shared);
    std::filesystem::permissions(shared, std::filesystem::perms(01777));
    const auto workFile = shared / "polo.tmp";
    const std::string lockFile = workFile.string() + ".lock";

    int hold[2] = {-1, -1};
    ASSERT_EQ(::pipe(hold), 0);
    const auto leaveLock = [&lockFile] {
        // Taken as the programmer takes it, and never given back: the child
        // process ends without running the lock's destructor.
        auto* lock = new QLockFile(QString::fromStdString(lockFile));
        lock->setStaleLockTime(0);
        return std::string(lock->tryLock(0) ? "locked" : "not locked");
    };
    const Child copy = AsUser(*owner, leaveLock, GetParam().ownerRuns ? hold : nullptr);
    const std::string outcome = AsUser(*technician, [&workFile] {
                                    app::SingleInstance instance(workFile);
                                    const Result result = instance.acquire();
                                    return Outcome(result, instance.failure());
                                }).said;
    ::close(hold[1]);
    ::close(hold[0]);
    ::waitpid(copy.pid, nullptr, 0);
    ASSERT_EQ(copy.said, "locked");
    std::string expected = GetParam().expected;
    if (const auto at = expected.find("LOCK"); at != std::string::npos) {
        expected.replace(at, 4, lockFile);
    }
    EXPECT_EQ(outcome, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, ALockOfAnotherUser,
    testing::Values(
        LockCase{"CrashedAndCannotBeTakenOver", false, "nobody",
                 "left behind: The programmer that daemon started is not running any more, but "
                 "its lock file LOCK is still there and cannot be taken over.\nTo clear it, "
                 "remove that file as daemon or as an administrator, or start the programmer "
                 "with TMPDIR set to a folder of your own."},
        LockCase{"StillRunning", true, "nobody", "already running"},
        LockCase{"CrashedAndTakenOverByAnAdministrator", false, "root", "acquired"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
