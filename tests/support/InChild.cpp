/*
 * Runs a function in a forked child and carries the text it returns back to the parent over a
 * pipe. The parent reads until the stream ends, then reaps the child. It replaces the text with a
 * description when the child was ended by a signal or exited nonzero. The child arms an alarm so
 * that a blocked body ends by SIGALRM, and a thrown std::exception becomes text.
 */
#include "support/InChild.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {
// Far beyond what any body needs when it works; only a blocked one gets here.
constexpr unsigned kHangGuardSeconds = 60;

// Loops until the whole string is written, retrying interrupted writes and carrying on after
// partial ones. It stops quietly on any other error or a zero-length write, so the parent then
// gets a shorter text.
void WriteText(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}
} // namespace

std::string InChild(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) {
        throw std::runtime_error(std::string("Cannot make a pipe: ") + std::strerror(errno));
    }
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error(std::string("Cannot fork: ") + std::strerror(errno));
    }
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(kHangGuardSeconds);
        std::string text;
        try {
            text = body();
        } catch (const std::exception& error) {
            text = std::string("<child threw: ") + error.what() + ">";
        }
        WriteText(channel[1], text);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    // Retries the wait when a signal interrupts it, so the status read is the child's own.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        return std::string("<child ended by signal: ") + ::strsignal(WTERMSIG(status)) + ">";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "<child exited with status " + std::to_string(WEXITSTATUS(status)) + ">";
    }
    return text;
}

} // namespace testing_support
