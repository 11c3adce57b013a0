#include "EditWindow.h"
#include "editor/EditorChoice.h"

#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// A private tmux server for one test, on a socket in the test's folder. The
// server goes with the test, whatever state the editor in it is left in.
class Tmux {
public:
    explicit Tmux(std::filesystem::path socket)
        : socket_(std::move(socket)), prefix_("tmux -S " + ShellQuoted(socket_.string()) + " ") {}
    ~Tmux() { run("kill-server 2>/dev/null"); }
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    const std::filesystem::path& socket() const { return socket_; }

    std::string run(const std::string& arguments) const {
        std::string output;
        if (FILE* pipe = ::popen((prefix_ + arguments).c_str(), "r")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
                output.append(buffer, n);
            }
            ::pclose(pipe);
        }
        return output;
    }

private:
    std::filesystem::path socket_;
    std::string prefix_;
};

// The programmer as started from a desktop: no terminal to hand over, even
// when the test itself was run from one.
class NoTerminal {
public:
    NoTerminal() : saved_(::dup(STDIN_FILENO)) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
    }
    ~NoTerminal() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }

private:
    int saved_;
};

// Debian's own hexedit, run by the window the way a desktop start runs it:
// in a terminal window, here a detached tmux session that the stand-in
// "xterm" lasts as long as. The test types into that session from inside the
// window's event loop while Edit waits: overwrite offset 0 with 41, leave with
// Ctrl+X and answer the save question with y.
TEST(RealHexedit, AByteChangedAndSavedThereShowsInTheView) {
    EditWindow w;
    const Tmux tmux(w.folder / "tmux.sock");
    // The window lasts as long as the session, but 30 seconds at most, so
    // that a wait that never lets the test type cannot hold up the run.
    w.standIns.write("xterm", "sock=" + ShellQuoted(tmux.socket().string()) + R"(
[ "$1" = -e ] && shift
unset TMUX
tmux -f /dev/null -S "$sock" new-session -d -x 120 -y 40 "$@" || exit 1
i=0
while tmux -S "$sock" has-session 2>/dev/null && [ $i -lt 600 ]; do
    sleep 0.05; i=$((i+1))
done
tmux -S "$sock" kill-server 2>/dev/null
exit 0)");
    const NoTerminal desktop;
    ASSERT_FALSE(editor::OwnsTerminal());

    enum class Step { WaitForScreen, WaitForSaveQuestion, Answered } step = Step::WaitForScreen;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        const std::string screen = tmux.run("capture-pane -p 2>/dev/null");
        if (step == Step::WaitForScreen && screen.find("polo.tmp") != std::string::npos) {
            tmux.run("send-keys 4 1 C-x");
            step = Step::WaitForSaveQuestion;
        } else if (step == Step::WaitForSaveQuestion &&
                   screen.find("Save changes") != std::string::npos) {
            tmux.run("send-keys y");
            step = Step::Answered;
        }
    });
    typist.start(50);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        ADD_FAILURE() << "hexedit did not finish; last screen:\n"
                      << tmux.run("capture-pane -p 2>/dev/null");
        tmux.run("kill-server");
    });
    giveUp.start(20000);

    const auto start = std::chrono::steady_clock::now();
    w.window->editImage();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    RecordProperty("edit_ms", static_cast<int>(took.count()));

    EXPECT_EQ(step, Step::Answered) << "hexedit never showed its screen (is it installed?)";
    EXPECT_EQ(w.line(0), "0400: 41 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(w.line(1), "0410: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(ReadFile(w.workFile()).size(), 256u);
    EXPECT_TRUE(w.log.empty()) << "no message";
}

} // namespace
