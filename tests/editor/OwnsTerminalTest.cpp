/*
 * Checks editor::OwnsTerminal(input, output) in session layouts built with fork and setsid around
 * a fresh pseudo-terminal. Each probe runs in a child and hands its answer back in the exit
 * status: 1 for true, 0 for false, and 2 when the setup itself failed. The test then expects true
 * only for the foreground job whose input and output are both its own controlling terminal.
 */
#include "editor/EditorChoice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pseudo-terminal: what a terminal window or a login gives the programmer.
struct Pty {
    Pty() {
        // O_NOCTTY keeps the test process from taking the terminal as its controlling one.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        // The name stays empty when setup failed, and the test asserts on that.
        name = ::ptsname(master);
    }
    ~Pty() { ::close(master); }
    int master = -1;
    std::string name;
};

enum class Place { Foreground, ForegroundOutputToFile, BackgroundJob };

// OwnsTerminal as answered by a process that leads a new session with the
// terminal as its controlling one.
bool AnswerInSession(const Pty& pty, Place place) {
    // The leader starts a new session so that the pseudo-terminal can become its controlling
    // terminal.
    const pid_t leader = ::fork();
    if (leader == 0) {
        ::setsid();
        // The first terminal a session leader opens becomes its controlling one.
        const int terminal = ::open(pty.name.c_str(), O_RDWR);
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (terminal < 0 || devNull < 0) {
            ::_exit(2);
        }
        if (place == Place::Foreground) {
            ::_exit(editor::OwnsTerminal(terminal, terminal) ? 1 : 0);
        }
        if (place == Place::ForegroundOutputToFile) {
            ::_exit(editor::OwnsTerminal(terminal, devNull) ? 1 : 0);
        }
        // A grandchild in its own process group is not the terminal's foreground group, like a job
        // started with &.
        const pid_t job = ::fork();
        if (job == 0) {
            ::setpgid(0, 0);
            ::_exit(editor::OwnsTerminal(terminal, terminal) ? 1 : 0);
        }
        int status = 0;
        ::waitpid(job, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
    }
    int status = 0;
    ::waitpid(leader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the probe could not run";
    // Only exit status 1 counts as true. Statuses 0 and 2 both give false, and 2 has already
    // failed the EXPECT above.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(OwnsTerminal, OnlyTheForegroundJobOfItsOwnTerminalTakesItOver) {
    Pty pty;
    ASSERT_FALSE(pty.name.empty());
    EXPECT_TRUE(AnswerInSession(pty, Place::Foreground));
    EXPECT_FALSE(AnswerInSession(pty, Place::ForegroundOutputToFile));
    EXPECT_FALSE(AnswerInSession(pty, Place::BackgroundJob)) << "it would be stopped";

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Pipe ends stand for having no terminal at all.
    EXPECT_FALSE(editor::OwnsTerminal(pipeEnds[0], pipeEnds[1])) << "started from a desktop";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    // Opened from the test process, which is outside the probe sessions, so the terminal is not
    // this process's controlling one.
    const int notOurs = ::open(pty.name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(notOurs, 0);
    EXPECT_FALSE(editor::OwnsTerminal(notOurs, notOurs)) << "another session's terminal";
    ::close(notOurs);
}

} // namespace
