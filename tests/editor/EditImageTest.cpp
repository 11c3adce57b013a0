#include "editor/EditImage.h"

#include "StandIns.h"
#include "files/SaveImage.h"
#include "support/FakeFileDialog.h"
#include "support/Recorder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const std::vector<std::string> kShown = {"show"};

// The Edit command on a real working image of 256 x 0xFF, with stand-in
// editors first on PATH. It runs the editor in the terminal (no window).
struct EditFixture {
    // The optional subfolder lets a test put spaces, quotes and $ into the working file's path.
    explicit EditFixture(const std::string& folderName = "") {
        if (!folderName.empty()) {
            std::filesystem::create_directory(folder / folderName);
        }
        // With an empty folderName the path is just the temp folder plus polo.tmp.
        work = std::make_unique<image::WorkImage>(folder.path() / folderName / "polo.tmp");
        work->create();
    }
    void edit(bool ownsTerminal = true) {
        // The same Recorder is passed for both window parameters. ChooseEditor decides from
        // ownsTerminal whether hexedit runs directly or inside xterm.
        editor::EditImage(*work, window, window, waiter, editor::ChooseEditor(ownsTerminal));
    }
    std::vector<std::uint8_t> file() const { return ReadFile(work->path()); }

    TempFolder folder;
    // StandInPath puts this folder first on PATH, so the scripts written through it win over any
    // installed program.
    StandInPath standIns{folder.path()};
    std::vector<std::string> log;
    Recorder window{log};
    BoundedWaiter waiter;
    std::unique_ptr<image::WorkImage> work;
};

std::vector<std::uint8_t> Fresh() {
    return std::vector<std::uint8_t>(256, 0xFF);
}

// Overwrites bytes starting at index `at` with `part`. The caller must keep `part` inside the
// vector.
std::vector<std::uint8_t> With(std::vector<std::uint8_t> bytes, std::size_t at,
                               std::vector<std::uint8_t> part) {
    std::copy(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

struct EditorCase {
    const char* name;
    const char* script; // the stand-in hexedit; $1 is the working file
    std::vector<std::uint8_t> left;
};

class WhatTheEditorLeft : public testing::TestWithParam<EditorCase> {};

// The log must be exactly one "show". The image must be open again, and both its bytes in memory
// and the file on disk must equal the case's `left`.
TEST_P(WhatTheEditorLeft, IsWhatTheImageHoldsAfterwards) {
    EditFixture f;
    f.standIns.write("hexedit", GetParam().script);
    f.edit();
    EXPECT_EQ(f.log, kShown) << "no status, progress or message; the view refreshed once";
    ASSERT_TRUE(f.work->isOpen());
    EXPECT_EQ(f.work->bytes(), GetParam().left);
    EXPECT_EQ(f.file(), GetParam().left);
}

// MakesItLonger appends 44 zero bytes to the 256 bytes of 0xFF, giving 300 bytes that start with
// the fresh image. DeletesIt must leave an open, empty image.
INSTANTIATE_TEST_SUITE_P(
    Editors, WhatTheEditorLeft,
    testing::Values(
        EditorCase{"ChangesBytesInPlace",
                   R"(printf '\101\102' | dd of="$1" bs=1 seek=16 conv=notrunc 2>/dev/null)",
                   With(Fresh(), 16, {0x41, 0x42})},
        EditorCase{"SavesByReplacingTheFile",
                   R"(head -c 256 /dev/zero > "$1.new" && mv "$1.new" "$1")",
                   std::vector<std::uint8_t>(256, 0x00)},
        EditorCase{"EndsWithoutSaving", "exit 3", Fresh()},
        EditorCase{"MakesItLonger", R"(head -c 44 /dev/zero >> "$1")",
                   With(std::vector<std::uint8_t>(300, 0x00), 0, Fresh())},
        EditorCase{"MakesItShorter", R"(truncate -s 100 "$1")",
                   std::vector<std::uint8_t>(100, 0xFF)},
        EditorCase{"DeletesIt", R"(rm -- "$1")", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder name holds quotes, a space, $HOME and an apostrophe. The script writes its argument
// count and then each argument followed by a bar, so "1|path|" proves the path arrived as one
// unexpanded argument.
TEST(EditImage, TheEditorGetsTheWorkingFilesPathAsItsOneArgument) {
    EditFixture f(R"(my "work" files $HOME it's)");
    f.standIns.write("hexedit", R"(printf '%s|' "$#" "$@" > "$1.args")");
    f.edit();
    EXPECT_EQ(ReadText(f.work->path().string() + ".args"), "1|" + f.work->path().string() + "|");
    EXPECT_EQ(f.log, kShown);
}

struct MissingCase {
    const char* name;
    bool ownsTerminal;
    std::vector<std::string> installed; // stand-ins left on PATH, nothing else
    std::string message;
};

void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << c.name;
}

class WhenAProgramIsMissing : public testing::TestWithParam<MissingCase> {};

TEST_P(WhenAProgramIsMissing, EditNamesItAndHowToInstallItThenRefreshesTheView) {
    EditFixture f;
    for (const auto& program : GetParam().installed) {
        f.standIns.write(program, "touch \"$1.ran\"");
    }
    f.standIns.hideTheRest();
    f.edit(GetParam().ownsTerminal);
    // waiter.calls stays 0, which shows that no program was started when one was missing.
    EXPECT_EQ(f.waiter.calls, 0) << "nothing was started";
    EXPECT_EQ(f.log, (std::vector<std::string>{
                         BoxEntry(seams::MsgStyle::Critical, "", GetParam().message), "show"}));
    ASSERT_TRUE(f.work->isOpen());
    EXPECT_EQ(f.work->bytes(), Fresh());
}

// With a terminal only hexedit is needed. Without one, xterm is needed as well. The message names
// whichever programs are missing, saying "it" for one and "them" for two.
INSTANTIATE_TEST_SUITE_P(
    Programs, WhenAProgramIsMissing,
    testing::Values(MissingCase{"TheEditorInTheTerminal",
                                true,
                                {"xterm"},
                                "Edit needs hexedit, which is not installed (not found on PATH).\n"
                                "On Debian, install it with: sudo apt install hexedit"},
                    MissingCase{
                        "BothForATerminalWindow",
                        false,
                        {},
                        "Edit needs hexedit and xterm, which are not installed (not found on "
                        "PATH).\nOn Debian, install them with: sudo apt install hexedit xterm"},
                    MissingCase{"TheEditorInsideATerminalWindow",
                                false,
                                {"xterm"},
                                "Edit needs hexedit, which is not installed (not found on PATH).\n"
                                "On Debian, install it with: sudo apt install hexedit"},
                    MissingCase{"TheTerminalWindow",
                                false,
                                {"hexedit"},
                                "Edit needs xterm, which is not installed (not found on PATH).\n"
                                "On Debian, install it with: sudo apt install xterm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditImage, AProgramThatHandsOnAndEndsIsNotWaitedFor) {
    EditFixture f;
    const auto pidFile = f.folder / "helper.pid";
    f.standIns.write("hexedit",
                     "sleep 30 </dev/null >/dev/null 2>&1 &\necho $! > '" + pidFile.string() + "'");
    f.edit();
    const pid_t helper = std::stoi(ReadText(pidFile));
    // Edit is back while the program the editor handed on to still runs.
    EXPECT_EQ(::kill(helper, 0), 0);
    ::kill(helper, SIGKILL);
    EXPECT_EQ(f.log, kShown);
    EXPECT_EQ(f.work->bytes(), Fresh());
}

// Replacing the file with a directory makes the reopen fail with the system's error text. The
// image is left closed and no refresh is logged.
TEST(EditImage, AFileThatCannotBeOpenedAgainIsReportedByName) {
    EditFixture f;
    f.standIns.write("hexedit", R"(rm -- "$1" && mkdir -- "$1")");
    f.edit();
    EXPECT_EQ(f.log, std::vector<std::string>{
                         BoxEntry(seams::MsgStyle::Critical, "",
                                  "Cannot open " + f.work->path().string() + ": Is a directory")});
    EXPECT_FALSE(f.work->isOpen());

    // Once the file is put right, Edit brings the image back.
    f.log.clear();
    // Removing the directory and writing 256 zero bytes lets the next Edit reopen the image.
    f.standIns.write("hexedit", R"(rmdir -- "$1" && head -c 256 /dev/zero > "$1")");
    f.edit();
    EXPECT_EQ(f.log, kShown);
    EXPECT_EQ(f.work->bytes(), std::vector<std::uint8_t>(256, 0x00));
}

TEST(EditImage, WithoutATerminalTheEditorRunsInATerminalWindow) {
    for (const bool ownsTerminal : {true, false}) {
        EditFixture f;
        const auto windowLog = f.folder / "window.log";
        f.standIns.write("xterm", "printf '%s|' \"$@\" > '" + windowLog.string() +
                                      "'\n[ \"$1\" = -e ] && shift && exec \"$@\"");
        // Writes 0x5A at offset 0 of the working file.
        f.standIns.write("hexedit", R"(printf '\132' | dd of="$1" conv=notrunc 2>/dev/null)");
        f.edit(ownsTerminal);
        EXPECT_EQ(f.work->bytes(), With(Fresh(), 0, {0x5A})) << ownsTerminal;
        EXPECT_EQ(ReadText(windowLog),
                  ownsTerminal ? "" : "-e|hexedit|" + f.work->path().string() + "|");
    }
}

} // namespace
