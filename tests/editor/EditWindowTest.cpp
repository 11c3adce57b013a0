#include "EditWindow.h"

#include "app/EventLoopWaiter.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace testing_support;

namespace {

const std::string kUnchanged = "0410: FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF";
const std::string kEdited = "0410: 41 42 FF FF FF FF FF FF FF FF FF FF FF FF FF FF";
const char* kEditAt0410 = R"(printf '\101\102' | dd of="$1" bs=1 seek=16 conv=notrunc 2>/dev/null)";

TEST(EditWindow, TheEditShowsInTheViewAndInSaveAs) {
    EditWindow w;
    w.standIns.write("hexedit", kEditAt0410);
    ASSERT_EQ(w.line(1), kUnchanged);
    w.window->editImage();
    EXPECT_EQ(w.line(1), kEdited);

    const auto saved = w.folder / "saved.bin";
    w.dialog.names = {saved.string()};
    w.window->saveImageAs();
    auto expected = std::vector<std::uint8_t>(256, 0xFF);
    expected[16] = 0x41;
    expected[17] = 0x42;
    EXPECT_EQ(ReadFile(saved), expected);
    EXPECT_EQ(w.log, std::vector<std::string>{"save [Save as] {}"}) << "Edit showed nothing";
}

TEST(EditWindow, AShortFileShowsWhatItLacksAsDashes) {
    EditWindow w;
    w.standIns.write("hexedit", R"(truncate -s 20 "$1")");
    w.window->editImage();
    EXPECT_EQ(w.line(1), "0410: FF FF FF FF -- -- -- -- -- -- -- -- -- -- -- --");
    EXPECT_EQ(w.line(15), "04F0: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --");
}

// The stand-in edits only once the test, from inside the window's event
// loop, says "go": an edit that arrives proves the loop ran during the wait.
TEST(EditWindow, TheWindowStaysAliveButTakesNoCommandWhileTheEditorRuns) {
    EditWindow w;
    const auto go = w.folder / "go";
    w.standIns.write("hexedit", "i=0; while [ ! -e '" + go.string() +
                                    "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n" +
                                    "[ -e '" + go.string() + "' ] && " + kEditAt0410);
    w.window->show();
    bool busyMeanwhile = false;
    QTimer::singleShot(100, w.window.get(), [&] {
        busyMeanwhile = w.window->busy();
        QTest::mouseClick(w.window->bootButton, Qt::LeftButton);
        w.window->close();
        EXPECT_TRUE(w.window->isVisible()) << "the close waits for the editor";
        std::ofstream(go).put('x');
    });
    w.window->editImage();

    EXPECT_TRUE(busyMeanwhile);
    EXPECT_EQ(w.line(1), kEdited) << "the view was refreshed before the window closed";
    EXPECT_EQ(w.link.opens, 0) << "the click on BOOT was dropped, not kept for later";
    EXPECT_FALSE(w.window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(w.workFile())) << "the deferred close ran its shut-down";
}

pid_t Spawn(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// Waits through app::EventLoopWaiter, with a safety net that kills the
// child should the wait not end by itself. Counts the event loop's turns;
// the third creates `release`, if given.
int TicksWhileWaiting(pid_t pid, const std::string& release = {}) {
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks == 3 && !release.empty()) {
            std::ofstream{release};
        }
    });
    tick.start(20);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [pid] {
        ADD_FAILURE() << "the wait did not end";
        ::kill(pid, SIGKILL);
    });
    safety.start(10000);
    app::EventLoopWaiter().waitForExit(pid);
    return ticks;
}

TEST(EventLoopWaiter, RunsTheEventLoopUntilTheChildEndsAndReapsIt) {
    // The child ends only once the event loop has turned three times: a wait
    // that blocked the loop would never see it end.
    testing_support::TempFolder folder;
    const std::string release = (folder / "release").string();
    const pid_t pid = Spawn({"sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done", release});
    EXPECT_GE(TicksWhileWaiting(pid, release), 3);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1) << "no child left behind";
}

TEST(EventLoopWaiter, AChildThatEndedBeforeTheWaitIsNotMissed) {
    const pid_t pid = Spawn({"true"});
    // Until it has ended, without reaping it.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    TicksWhileWaiting(pid);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
}

} // namespace
