#include "editor/RunAndWait.h"

#include "StandIns.h"
#include "support/TempFolder.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace testing_support;

namespace {

struct RunAndWaitFixture : testing::Test {
    TempFolder folder;
    // Built after folder, because members are built in declaration order, and destroyed before it,
    // so PATH is given back while the scripts still exist.
    StandInPath standIns{folder.path()};
    BoundedWaiter waiter;
    std::string out = (folder / "out").string();
};

TEST_F(RunAndWaitFixture, GivesTheProgramItsWordsWithNoShellInBetween) {
    // Writes the argument count and then each argument, each followed by '|', to the file named by
    // $OUT.
    standIns.write("args", "printf '%s|' \"$#\" \"$@\" > \"$OUT\"");
    ::setenv("OUT", out.c_str(), 1);
    // Spaces, quotes, a variable name, a separator, a redirect, a glob and an empty word would all
    // change the count or the text if a shell read them; after the program name there are eight
    // words.
    ShellWait::RunAndWait({"args", "a b", "c'd", "$HOME", ";x", ">y", "*", "", "\"q\\"}, waiter);
    ::unsetenv("OUT");
    EXPECT_EQ(waiter.calls, 1);
    // "8" is $#, then each word verbatim; the empty word shows as "||".
    EXPECT_EQ(ReadText(out), "8|a b|c'd|$HOME|;x|>y|*||\"q\\|");
    // Had a shell taken ">y" as a redirect, a file y would now stand in the current folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "y"));
}

TEST_F(RunAndWaitFixture, TheProgramGetsTheCallersEnvironmentFolderAndOutput) {
    // Prints the probe variable and the working folder, so both inherited values show in one line.
    standIns.write("where", "printf '%s %s\\n' \"$EDIT_PROBE\" \"$(pwd)\"");
    const auto before = std::filesystem::current_path();
    // The working folder is moved to the temporary folder so the pwd output can be predicted.
    std::filesystem::current_path(folder.path());
    ::setenv("EDIT_PROBE", "probe-value", 1);
    // The program's standard output is the caller's: point ours at a file.
    const int saved = ::dup(STDOUT_FILENO);
    // Created or truncated with owner-only access; the dup2 below makes it file descriptor 1,
    // which the child then inherits.
    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDOUT_FILENO);
    ShellWait::RunAndWait({"where"}, waiter);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(file);
    ::unsetenv("EDIT_PROBE");
    // Put back before the fixture deletes the folder it pointed at.
    std::filesystem::current_path(before);
    EXPECT_EQ(ReadText(out), "probe-value " + folder.path().string() + "\n");
}

TEST_F(RunAndWaitFixture, ReturnsOnlyWhenTheProgramHasEnded) {
    // The script sleeps before writing, so a call that returned early would find the file missing
    // or empty.
    standIns.write("slow", "sleep 0.3; echo done > \"$1\"");
    // The blocking waiter replaces the polling one, so this test depends on it alone to hold the
    // call until the exit.
    editor::BlockingWaiter blocking;
    ShellWait::RunAndWait({"slow", out}, blocking);
    // ReadText gives "" for a missing file, so an early return fails here rather than throwing.
    EXPECT_EQ(ReadText(out), "done\n");
}

TEST_F(RunAndWaitFixture, TheProgramStartsWithNoSignalBlockedOrIgnored) {
    // grep reads its own status: the shell itself blocks signals while it waits.
    standIns.write("signals", "exec grep -E '^Sig(Blk|Ign)' /proc/self/status > \"$1\"");
    // SIGUSR1 is blocked and SIGINT ignored in the test process; both the mask and ignored
    // handlers survive fork and exec, so the child only starts clean if RunAndWait resets them.
    sigset_t block;
    sigset_t saved;
    ::sigemptyset(&block);
    ::sigaddset(&block, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &block, &saved);
    const auto oldInt = ::signal(SIGINT, SIG_IGN);
    ShellWait::RunAndWait({"signals", out}, waiter);
    ::signal(SIGINT, oldInt);
    ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    // "SigBlk:\t<hex mask>\nSigIgn:\t<hex mask>\n", bit n-1 for signal n.
    std::istringstream status(ReadText(out));
    std::string label;
    std::string blocked;
    std::string ignored;
    // Whitespace splits the two status lines into label, mask, label, mask.
    status >> label >> blocked >> label >> ignored;
    // Stops here because std::stoull would throw on an empty string.
    ASSERT_FALSE(ignored.empty()) << "no status was written";
    // Signal n is bit n-1 of the mask, so SIGINT (2) would show as bit 1.
    EXPECT_EQ(std::stoull(blocked, nullptr, 16) & (1ull << (SIGUSR1 - 1)), 0u);
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGINT - 1)), 0u);
}

TEST_F(RunAndWaitFixture, WordsThatStartNothingReturnAtOnce) {
    // Would create the file if it were ever run; "editor " + out below is a single word containing
    // a space, which names no program.
    standIns.write("editor", "touch \"$1\"");
    // A folder given as the program.
    std::filesystem::create_directory(folder / "not-a-program");
    // Written with the stream's default permissions, so it lacks the execute bit that write()
    // gives.
    std::ofstream(standIns.folder() / "not-executable") << "#!/bin/sh\ntouch \"$1\"\n";
    standIns.hideTheRest();
    // Five cases: an unknown name, a script that cannot execute, a folder, one word with a space,
    // and no words at all.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"hexedit", out},
                                                  {"not-executable", out},
                                                  {(folder / "not-a-program").string()},
                                                  {"editor " + out},
                                                  {}}) {
        ShellWait::RunAndWait(words, waiter);
        // The streamed text names the case that failed.
        EXPECT_EQ(waiter.calls, 0) << (words.empty() ? "(no words)" : words.front());
        // None of the cases reached a program, so nothing created the file.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
