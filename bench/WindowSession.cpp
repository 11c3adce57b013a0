/*
 * Drives the real programmer through a whole session in an X window, once per run, and times it
 * from outside. Each run gets a fresh folder and a simulated device loaded with the device image.
 * It watches the window appear and its hex dump paint, clicks buttons with xdotool and answers
 * each box with Return. The work file and the EEPROM are checked after Read and Write, then a
 * close is requested and the exit timed. Any failed check throws and ends the benchmark.
 */
#include "bench/WindowSession.h"

#include "app/Layout.h"
#include "bench/Child.h"
#include "bench/XWatch.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace bench {

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::ReadFile;
using testing_support::TempFolder;

constexpr auto kAppearLimit = 20s;
// A write of 256 cells at the benchmark's clock, with room to spare.
constexpr auto kCommandLimit = 60s;
// How often the screen is looked at while the window paints: fine enough for
// a start-up of a few hundred milliseconds, light enough not to slow it.
constexpr auto kPaintLook = 2ms;

void Expect(bool holds, const std::string& what) {
    if (!holds) {
        throw std::runtime_error("window session: " + what);
    }
}

XWatch::Area Inside(const app::Twips& twips, int menuBarPixels) {
    // Clear of the box's one-pixel frame and its own margin.
    constexpr int kInset = 3;
    // Layout twips become pixels, and y moves down by the menu bar, because the window's
    // coordinates include the bar above the client area.
    return {app::Pixels(twips.left) + kInset, app::Pixels(twips.top) + menuBarPixels + kInset,
            app::Pixels(twips.width) - 2 * kInset, app::Pixels(twips.height) - 2 * kInset};
}

void Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunToEnd(argv, 10s);
}

long PeakKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // VmHWM's value follows the field name in kB; stol skips the leading blanks and stops
            // at the unit.
            return std::stol(line.substr(6));
        }
    }
    throw std::runtime_error("no VmHWM for process " + std::to_string(pid));
}

void OverwriteInPlace(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The programmer keeps the file open and reads it afresh for each
    // command, as it does after the hex editor: same file, new content.
    const int fd = ::open(path.c_str(), O_WRONLY);
    Expect(fd >= 0, "cannot open " + path.string());
    // Written at offset 0 without truncating, so the file stays the same file; bytes of the same
    // length replace its content exactly.
    const auto written = ::pwrite(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    Expect(written == static_cast<ssize_t>(bytes.size()), "cannot write " + path.string());
}

class Session {
public:
    Session(XWatch& watch, pid_t pid, XWatch::WindowId window, int menuBarPixels)
        : watch_(watch), pid_(pid), window_(window), menuBar_(menuBarPixels) {}

    void click(const app::Twips& button) {
        // Moves the pointer to the button's centre, in window coordinates that include the menu
        // bar, and clicks the left button.
        Xdotool({"mousemove", "--window", std::to_string(window_),
                 std::to_string(app::Pixels(button.left + button.width / 2)),
                 std::to_string(app::Pixels(button.top + button.height / 2) + menuBar_), "click",
                 "1"});
    }

    // Waits for the next message box and answers it with Return (OK).
    void answerBox(const std::string& after) {
        // XWatch hands out each newly mapped window of the process once, so consecutive calls see
        // consecutive boxes.
        const XWatch::WindowId box = watch_.awaitWindow(pid_, Clock::now() + kCommandLimit);
        Expect(box != 0, "no message box after " + after);
        Xdotool({"windowfocus", "--sync", std::to_string(box), "key", "Return"});
        Expect(watch_.awaitGone(box, Clock::now() + kAppearLimit),
               "the message box after " + after + " stayed");
    }

private:
    XWatch& watch_;
    pid_t pid_;
    XWatch::WindowId window_;
    int menuBar_;
};

SessionFigures OneSession(XWatch& watch, const Settings& settings, const Images& images) {
    TempFolder folder;
    testing_support::WriteFile(folder / "device.bin", images.device);
    std::vector<std::string> options = settings.device.options();
    options.insert(options.end(), {"--image", (folder / "device.bin").string()});
    testing_support::SimProcess sim(folder.path(), options);
    const auto work = folder / "polo.tmp";

    SessionFigures figures{};
    const auto started = Clock::now();
    Child programmer({settings.programmer.string(), "--com1", sim.device(), "--com2", "/dev/null"},
                     {"TMPDIR=" + folder.path().string(),
                      "XDG_DATA_HOME=" + (folder / "data").string(),
                      "XDG_STATE_HOME=" + (folder / "state").string()},
                     {"QT_QPA_PLATFORM"});
    const XWatch::WindowId window = watch.awaitWindow(programmer.pid(), started + kAppearLimit);
    Expect(window != 0, "the window did not appear");
    // The menu bar's height is whatever the window has beyond the layout's client area.
    const int menuBar = watch.height(window) - app::Pixels(app::kClientArea.height);
    const XWatch::Area dump = Inside(app::kHexView, menuBar);
    // Looks every kPaintLook until the dump area shows dark text on a light ground, which an
    // unpainted window does not.
    while (!watch.showsText(window, dump)) {
        Expect(Clock::now() < started + kAppearLimit, "the hex dump was never painted");
        std::this_thread::sleep_for(kPaintLook);
    }
    const auto shown = Clock::now();
    figures.startUp = std::chrono::duration_cast<std::chrono::microseconds>(shown - started);
    // Before any command has run, the work file must already hold 256 bytes of FF.
    Expect(ReadFile(work) == std::vector<std::uint8_t>(256, 0xFF),
           "polo.tmp does not hold 256 x FF at start-up");

    Session session(watch, programmer.pid(), window, menuBar);
    session.click(app::kBootButton);
    session.answerBox("BOOT");
    session.click(app::kReadButton);
    session.answerBox("READ");
    Expect(ReadFile(work) == images.device, "READ did not bring the device's bytes");
    // The new image goes into the file the programmer holds open, in place of an edit.
    OverwriteInPlace(work, images.written);
    session.click(app::kWriteButton);
    // Write first asks for confirmation and then reports its end, so two boxes come in that order.
    session.answerBox("WRITE (Are you sure?)");
    session.answerBox("WRITE");
    // Read while the process still runs, after Boot, Read and Write are all done.
    figures.peakMegabytes = static_cast<double>(PeakKilobytes(programmer.pid())) / 1024.0;
    Expect(sim.eeprom() == images.written, "WRITE did not program the device");

    const auto closing = Clock::now();
    watch.requestClose(window);
    // Empty when the deadline passes first; shutDown runs from the request to the process's end.
    const std::optional<int> status = programmer.wait(closing + kAppearLimit);
    const auto ended = Clock::now();
    Expect(status.has_value(), "the programmer did not end on a close request");
    Expect(*status == 0, "the programmer ended with status " + std::to_string(*status));
    // Closing must remove the work file.
    Expect(!std::filesystem::exists(work), "polo.tmp is left after closing");
    figures.shutDown = std::chrono::duration_cast<std::chrono::microseconds>(ended - closing);
    return figures;
}
} // namespace

// One XWatch serves every run over a single display connection, while each session has its own
// folder, device and programmer.
std::vector<SessionFigures> RunWindowSessions(const Settings& settings, const Images& images) {
    XWatch watch;
    std::vector<SessionFigures> figures;
    for (int run = 0; run < settings.runs; ++run) {
        figures.push_back(OneSession(watch, settings, images));
    }
    return figures;
}

} // namespace bench
