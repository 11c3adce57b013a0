/*
 * Drives SaveImage through a fake file dialog and a recording window that append to one shared
 * log, then checks the files on disk and the log entries. The extension of the chosen name picks
 * raw bytes or a record format. Raw saves copy the whole working file, while record formats write
 * exactly the first 256 bytes. A failed save must leave an existing file as it was and be reported
 * as a box entry; some cases save in a forked child under a file-size or address-space limit.
 */
#include "files/SaveImage.h"

#include "RecordText.h"
#include "files/OpenImage.h"
#include "files/RecordEncoder.h"
#include "support/FakeFileDialog.h"
#include "support/InChild.h"
#include "support/Recorder.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace {
// Each test gets a fresh folder with the working image polo.tmp created in it. Window and dialog
// write to the same log, so its entries show the order of dialogs and boxes. dialog.names answers
// each dialog in turn, and an empty name stands for Cancel.
struct SaveFixture {
    TempFolder folder;
    std::vector<std::string> log;
    Recorder window{log};
    FakeFileDialog dialog{log};
    image::WorkImage work{folder / "polo.tmp"};
    SaveFixture() { work.create(); }
    void save() { files::SaveImage(dialog, work, window); }
};
} // namespace

// A freshly created working image is 256 bytes of 0xFF, and a name without an extension is saved
// as raw bytes under exactly that name.
TEST(SaveImage, FreshImageSaves256FFUnderTheNameAsTyped) {
    SaveFixture f;
    const auto target = f.folder / "image";
    f.dialog.names = {target.string()};
    f.save();
    EXPECT_EQ(ReadFile(target), std::vector<std::uint8_t>(256, 0xFF));
    EXPECT_EQ(f.log, std::vector<std::string>{"save [Save as] {}"}) << "no filter before any Open";
}

// The open dialog takes the first name and the save dialog the second; the save dialog, the third
// log entry, offers the filter list the Open left.
TEST(SaveImage, ShowsTheFilterAnEarlierOpenLeft) {
    SaveFixture f;
    WriteFile(f.folder / "in.bin", Ramp(10));
    f.dialog.names = {(f.folder / "in.bin").string(), (f.folder / "out.bin").string()};
    files::OpenImage(f.dialog, f.work, f.window, f.window);
    f.save();
    ASSERT_EQ(f.log.size(), 3u);
    EXPECT_EQ(f.log[2], "save [Save as] {bin files (*.bin)|*.bin|All Files (*.*)|*.*|"
                        "Intel HEX and S-records (*.hex *.ihx *.s19 *.srec *.mot *.s28 *.s37)|"
                        "*.hex;*.ihx;*.s19;*.srec;*.mot;*.s28;*.s37}");
    auto expected = Ramp(10);
    expected.resize(256, 0xFF);
    EXPECT_EQ(ReadFile(f.folder / "out.bin"), expected);
}

// The 1000-byte old file must end up exactly 256 bytes long.
TEST(SaveImage, ALongerExistingFileIsReplacedWhole) {
    SaveFixture f;
    const auto target = f.folder / "old.bin";
    WriteFile(target, std::vector<std::uint8_t>(1000, 0x55));
    f.dialog.names = {target.string()};
    f.save();
    EXPECT_EQ(ReadFile(target), std::vector<std::uint8_t>(256, 0xFF))
        << "no stale bytes of the old file remain at its end";
}

// polo.tmp is rewritten to 300 bytes while closed, and a raw save copies all 300, not just 256.
TEST(SaveImage, WritesTheWorkingFilesWholeLength) {
    SaveFixture f;
    f.work.close();
    WriteFile(f.folder / "polo.tmp", Ramp(300));
    f.work.reopen();
    f.dialog.names = {(f.folder / "out.bin").string()};
    f.save();
    EXPECT_EQ(ReadFile(f.folder / "out.bin"), Ramp(300));
}

// An empty name is Cancel, so nothing may appear beside polo.tmp.
TEST(SaveImage, CancelWritesNothing) {
    SaveFixture f;
    f.dialog.names = {""};
    f.save();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(f.folder.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"polo.tmp"});
}

// The 100-byte limit lies below the 256 bytes to write, so the save fails partway through.
TEST(SaveImage, AFailingWriteLeavesTheOldFileAsItWasAndSaysWhy) {
    SaveFixture f;
    const auto target = f.folder / "old.bin";
    const auto old = Ramp(200, 0x20);
    WriteFile(target, old);
    f.dialog.names = {target.string()};
    // A file size limit stands in for a full disk, and holds for root too.
    // The child saves under the limit and reports through its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // child by signal.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        f.save();
        // Two entries mean the save dialog and one box; rfind at position 0 checks only that the
        // box text starts with this prefix, whatever error text follows.
        const bool told =
            f.log.size() == 2 &&
            f.log[1].rfind("box 16 [Save as] Cannot save " + target.string() + ": ", 0) == 0;
        ::_exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not reported as a critical box";
    // The child's save ran in its own memory; here the parent checks that the old file still holds
    // its 200 bytes and that the folder holds only polo.tmp and old.bin.
    EXPECT_EQ(ReadFile(target), old);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(f.folder.path())) {
        ++files;
    }
    EXPECT_EQ(files, 2u) << "no half-written file is left beside the target";
}

// A target in a folder that does not exist cannot be written, and the box names its full path.
TEST(SaveImage, AFolderThatDoesNotExistIsReported) {
    SaveFixture f;
    const auto target = f.folder / "missing" / "out.bin";
    f.dialog.names = {target.string()};
    f.save();
    ASSERT_EQ(f.log.size(), 2u);
    EXPECT_EQ(f.log[1].rfind("box 16 [Save as] Cannot save " + target.string() + ": ", 0), 0u)
        << f.log[1];
}

// The link itself stays a link, while the file it points to receives the new 256 bytes of 0xFF.
TEST(SaveImage, SavingThroughALinkReplacesTheFileItNames) {
    SaveFixture f;
    WriteFile(f.folder / "real.bin", Ramp(256));
    std::filesystem::create_symlink("real.bin", f.folder / "link.bin");
    f.dialog.names = {(f.folder / "link.bin").string()};
    f.save();
    EXPECT_TRUE(std::filesystem::is_symlink(f.folder / "link.bin"));
    EXPECT_EQ(ReadFile(f.folder / "real.bin"), std::vector<std::uint8_t>(256, 0xFF));
}

namespace {
// The address space the process holds now, from /proc/self/statm.
rlim_t AddressSpaceInUse() {
    // The first field of statm is the total program size in pages, so multiplying by the page size
    // gives bytes.
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}
} // namespace

// The working file is 96 MiB but the child may grow by only 32 MiB of address space, so the save
// cannot succeed by holding the whole file in memory.
TEST(SaveImage, AWorkingFileLargerThanTheMemoryLeftIsSavedWhole) {
    SaveFixture f;
    // Sparse, so it costs no disk until the save writes it out; marked at
    // both ends so a copy that stops short or shifts shows.
    constexpr off_t kLength = 96 * 1024 * 1024;
    constexpr rlim_t kHeadroom = 32 * 1024 * 1024;
    f.work.close();
    {
        const int fd = ::open((f.folder / "polo.tmp").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kLength), 0);
        ASSERT_EQ(::pwrite(fd, "\x11", 1, 0), 1);
        ASSERT_EQ(::pwrite(fd, "\x22", 1, kLength - 1), 1);
        ::close(fd);
    }
    f.work.reopen();
    const auto target = f.folder / "out.bin";
    f.dialog.names = {target.string()};
    // The limit applies only inside the child; the lambda returns the last log entry for the check
    // below.
    const std::string told = InChild([&] {
        const rlim_t limit = AddressSpaceInUse() + kHeadroom;
        const rlimit space{limit, limit};
        ::setrlimit(RLIMIT_AS, &space);
        f.save();
        return f.log.back();
    });
    // The last entry being the save dialog means no box came after it.
    EXPECT_EQ(told, "save [Save as] {}") << "no box: the save went through";
    EXPECT_EQ(std::filesystem::file_size(target), static_cast<std::uintmax_t>(kLength));
    std::ifstream out(target, std::ios::binary);
    char first = 0;
    char last = 0;
    out.get(first);
    out.seekg(kLength - 1);
    out.get(last);
    EXPECT_EQ(first, '\x11');
    EXPECT_EQ(last, '\x22');
}

TEST(SaveImage, NamesUpToTheLongestTheFolderTakesAreSaved) {
    // 248 is the first length at which a temporary name built from the
    // target's own would pass the 255-character limit.
    for (const std::size_t length : {248u, 255u}) {
        SaveFixture f;
        const auto target = f.folder / std::string(length, 'n');
        // Two names for two saves to the same target: the first creates the file, the second
        // replaces an existing one.
        f.dialog.names = {target.string(), target.string()};
        f.save();
        auto expected = std::vector<std::uint8_t>(256, 0xFF);
        // Setting the first byte to 0x01 makes the second save's content differ from the first, so
        // the read-back shows it was written.
        expected[0] = 0x01;
        f.work.replace(expected);
        f.save();
        // Two log entries are the two save dialogs; any box would make a third.
        EXPECT_EQ(f.log.size(), 2u) << "no box for a name of " << length << ": " << f.log.back();
        EXPECT_EQ(ReadFile(target), expected) << "saved anew and then over itself";
    }
}

namespace {
// One Save As case: the file name typed and the exact bytes the 256-byte ramp must be saved as.
struct SavedAs {
    const char* name;
    std::vector<std::uint8_t> content; // of the ramp image saved under that name
};

// gtest prints this name for a failing parameter instead of dumping its byte vector.
void PrintTo(const SavedAs& c, std::ostream* out) {
    *out << c.name;
}
} // namespace

class SaveImageAs : public testing::TestWithParam<SavedAs> {};

// The extension picks the format regardless of case (UNIT.IHX, unit.S37), and .srec and .mot give
// the same text as .s19. Only the last extension counts, so unit.hex.bin is raw, as are no
// extension and .bin.
TEST_P(SaveImageAs, WritesTheFormatTheExtensionAsksFor) {
    SaveFixture f;
    f.work.replace(Ramp(256));
    const auto target = f.folder / GetParam().name;
    f.dialog.names = {target.string()};
    f.save();
    EXPECT_EQ(f.log, std::vector<std::string>{"save [Save as] {}"}) << "no box";
    EXPECT_EQ(ReadFile(target), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveImageAs,
                         testing::Values(SavedAs{"unit.hex", DataFile("ramp.hex")},
                                         SavedAs{"UNIT.IHX", DataFile("ramp.hex")},
                                         SavedAs{"unit.s19", DataFile("ramp.s19")},
                                         SavedAs{"unit.srec", DataFile("ramp.s19")},
                                         SavedAs{"unit.mot", DataFile("ramp.s19")},
                                         SavedAs{"unit.s28", DataFile("ramp.s28")},
                                         SavedAs{"unit.S37", DataFile("ramp.s37")},
                                         SavedAs{"unit.bin", Ramp(256)}, SavedAs{"unit", Ramp(256)},
                                         SavedAs{"unit.hex.bin", Ramp(256)}),
                         [](const auto& info) {
                             // Test names cannot hold '.', so "unit.hex" becomes "unit_hex".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// A text format holds the EEPROM, whatever length an editor left the working
// file: the offsets a shortened one lacks are written as 0xFF, the bytes a
// longer one has past 256 not at all.
TEST(SaveImage, ATextFormatHoldsExactlyTheFirst256Bytes) {
    // Lengths 0, 100 and 300 cover an empty, a short and a long working file.
    for (const std::size_t length : {0u, 100u, 300u}) {
        SaveFixture f;
        f.work.close();
        WriteFile(f.folder / "polo.tmp", Ramp(length));
        f.work.reopen();
        const auto target = f.folder / "unit.hex";
        f.dialog.names = {target.string()};
        f.save();
        // For 300 bytes the expected image is cut to Ramp(256); for 0 it is all 0xFF, Ramp(0)
        // padded to 256.
        auto image = Ramp(std::min<std::size_t>(length, 256));
        image.resize(256, 0xFF);
        EXPECT_EQ(ReadFile(target), files::EncodeRecordImage(image, files::SaveFormat::IntelHex))
            << "a working file of " << length << " bytes";
        EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), Ramp(length)) << "the working file stays";
    }
}

// Through the link, the 5000-byte real.hex must become exactly the shorter ramp.hex text. The
// second save, to a FIFO named .s19, must be refused with a critical box, and the FIFO must stay
// in place.
TEST(SaveImage, ATextFormatReplacesTheFileAtTheEndOfALinkAndRefusesAFifo) {
    SaveFixture f;
    f.work.replace(Ramp(256));
    WriteFile(f.folder / "real.hex", std::vector<std::uint8_t>(5000, 'x'));
    std::filesystem::create_symlink("real.hex", f.folder / "link.hex");
    MakeFifo(f.folder / "fifo.s19");
    f.dialog.names = {(f.folder / "link.hex").string(), (f.folder / "fifo.s19").string()};
    f.save();
    f.save();
    EXPECT_TRUE(std::filesystem::is_symlink(f.folder / "link.hex"));
    EXPECT_EQ(ReadFile(f.folder / "real.hex"), DataFile("ramp.hex"));
    // Three entries: the two save dialogs and the box for the FIFO.
    ASSERT_EQ(f.log.size(), 3u);
    EXPECT_EQ(f.log[2], BoxEntry(seams::MsgStyle::Critical, "Save as",
                                 "Cannot save " + (f.folder / "fifo.s19").string() +
                                     ": it is not a regular file (a FIFO)"));
    EXPECT_TRUE(std::filesystem::is_fifo(f.folder / "fifo.s19"));
}
