/*
 * Tests of OpenImage as a user meets it: a FakeFileDialog hands out the chosen names, a Recorder
 * writes the window's calls into the same log, and each test checks that log and the working file
 * polo.tmp. A successful open logs the dialog and then "show", and it fills the 256-byte image
 * from a raw, Intel HEX or S-record file. Cancelling, or a file that is missing, not regular, or
 * holds refused records, leaves the image as it was, and any error is shown in a critical box. One
 * test also runs SaveImage after the open, on the same dialog.
 */
#include "files/OpenImage.h"

#include "RecordText.h"
#include "files/SaveImage.h"
#include "support/FakeFileDialog.h"
#include "support/InChild.h"
#include "support/Recorder.h"
#include "support/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {
// The filter as the fake dialog logs it; every expected "open" entry below is built from it, so a
// change to the offered filters changes them all.
const std::string kFilterSeen =
    "{bin files (*.bin)|*.bin|All Files (*.*)|*.*|"
    "Intel HEX and S-records (*.hex *.ihx *.s19 *.srec *.mot *.s28 *.s37)|"
    "*.hex;*.ihx;*.s19;*.srec;*.mot;*.s28;*.s37}";

// The members are built in the order they are declared: the folder exists before work is given a
// path in it, and log exists before window and dialog take it. create() gives a fresh image, which
// the failure tests expect to read back as 256 bytes of 0xFF.
struct OpenFixture {
    TempFolder folder;
    std::vector<std::string> log;
    Recorder window{log};
    FakeFileDialog dialog{log};
    image::WorkImage work{folder / "polo.tmp"};
    OpenFixture() { work.create(); }
    // The same Recorder fills both window arguments, so the calls made on either of them land in
    // one log, in order.
    void open() { files::OpenImage(dialog, work, window, window); }
};
} // namespace

class OpenImageOfLength : public testing::TestWithParam<std::size_t> {};

// Raw files of any length become a 256-byte image, and the source file is only read.
TEST_P(OpenImageOfLength, FillsTheImageAndPadsOrCutsAt256) {
    const std::size_t length = GetParam();
    OpenFixture f;
    const auto source = Ramp(length, 0x40);
    WriteFile(f.folder / "in.bin", source);
    f.dialog.names = {(f.folder / "in.bin").string()};
    f.open();

    // For example, length 100 gives the 100 ramp bytes starting at 0x40 followed by 156 bytes of
    // 0xFF, and length 1000 gives the first 256 bytes of the ramp with no padding.
    std::vector<std::uint8_t> expected(source.begin(),
                                       source.begin() + std::min<std::size_t>(length, 256));
    expected.resize(256, 0xFF);
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), expected);
    EXPECT_EQ(ReadFile(f.folder / "in.bin"), source) << "the source is not changed";
    EXPECT_EQ(f.log, (std::vector<std::string>{"open [Open] " + kFilterSeen, "show"}));
}

// The lengths cover an empty file and the values on both sides of 256.
INSTANTIATE_TEST_SUITE_P(Lengths, OpenImageOfLength,
                         testing::Values(0u, 3u, 100u, 255u, 256u, 257u, 1000u));

TEST(OpenImage, CancelChangesNothing) {
    OpenFixture f;
    auto marked = std::vector<std::uint8_t>(256, 0xFF);
    marked[0] = 0x12;
    f.work.replace(marked);
    // An empty name is how the fake dialog reports Cancel, so the log holds only the dialog and
    // byte 0 keeps its 0x12.
    f.dialog.names = {""};
    f.open();
    EXPECT_EQ(f.log, std::vector<std::string>{"open [Open] " + kFilterSeen});
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp")[0], 0x12);
}

TEST(OpenImage, AMissingFileIsRefusedAndNotCreated) {
    OpenFixture f;
    const auto missing = f.folder / "no such.bin";
    f.dialog.names = {missing.string()};
    f.open();
    // The open must not create the file it was asked to read; the message ends with the system's
    // text for the missing file.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(f.log, (std::vector<std::string>{"open [Open] " + kFilterSeen,
                                               BoxEntry(seams::MsgStyle::Critical, "Open",
                                                        "Cannot open " + missing.string() +
                                                            ": No such file or directory")}));
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), std::vector<std::uint8_t>(256, 0xFF));
}

namespace {
struct NotAFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* kind;
};

void PrintTo(const NotAFile& c, std::ostream* out) {
    *out << c.name;
}
} // namespace

class OpenImageOfNotAFile : public testing::TestWithParam<NotAFile> {};

// A FIFO with no writer would hold the window in open() for good, so the
// Open runs in a child that an alarm ends should it block.
TEST_P(OpenImageOfNotAFile, IsRefusedAtOnceAndLeavesTheImageAsItWas) {
    const auto& c = GetParam();
    OpenFixture f;
    const auto source = f.folder / "source.bin";
    c.make(source);
    f.dialog.names = {source.string()};
    // InChild runs the open in a child process, so changes to f do not come back to this process;
    // the last log entry is returned as a string instead. The check of polo.tmp after it still
    // works here because that file is on disk.
    const std::string told = InChild([&] {
        f.open();
        return f.log.back();
    });
    EXPECT_EQ(told, BoxEntry(seams::MsgStyle::Critical, "Open",
                             "Cannot open " + source.string() + ": it is not a regular file (" +
                                 c.kind + ")"));
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), std::vector<std::uint8_t>(256, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenImageOfNotAFile,
                         testing::Values(NotAFile{"Fifo", MakeFifo, "a FIFO"},
                                         NotAFile{"Socket", MakeSocket, "a socket"},
                                         NotAFile{"Folder",
                                                  [](const std::filesystem::path& p) {
                                                      // A directory is the third kind of file that is not
                                                      // regular, beside the FIFO and the socket.
                                                      std::filesystem::create_directory(p);
                                                  },
                                                  "a directory"}));

// The working file is made 267 bytes long while it is closed. Opening a 3-byte file must cut it
// back to 256 bytes, or Save As would also write the 11 stale bytes.
TEST(OpenImage, CutsALongerWorkingFileBackTo256BytesSoSaveAsWritesTheImage) {
    OpenFixture f;
    f.work.close();
    WriteFile(f.folder / "polo.tmp", std::vector<std::uint8_t>(267, 0x33));
    f.work.reopen();
    WriteFile(f.folder / "in.bin", {1, 2, 3});
    // The dialog hands out its names in order: the first goes to Open and the second to Save As.
    f.dialog.names = {(f.folder / "in.bin").string(), (f.folder / "out.bin").string()};
    f.open();
    files::SaveImage(f.dialog, f.work, f.window);
    auto expected = std::vector<std::uint8_t>{1, 2, 3};
    expected.resize(256, 0xFF);
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), expected);
    EXPECT_EQ(ReadFile(f.folder / "out.bin"), expected);
}

namespace {
// content holds the bytes of the file on disk, and image holds the 256 bytes the working file must
// hold after the open.
struct OpenedFile {
    const char* name;
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> image;
};

void PrintTo(const OpenedFile& c, std::ostream* out) {
    *out << c.name;
}
} // namespace

class OpenImageOfFormat : public testing::TestWithParam<OpenedFile> {};

TEST_P(OpenImageOfFormat, FillsTheImageWithWhatTheFileDescribes) {
    const auto& c = GetParam();
    OpenFixture f;
    // The source has no extension, so the format has to be told from the content alone.
    const auto source = f.folder / "in";
    WriteFile(source, c.content);
    f.dialog.names = {source.string()};
    f.open();
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), c.image);
    EXPECT_EQ(f.log, (std::vector<std::string>{"open [Open] " + kFilterSeen, "show"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenImageOfFormat,
    testing::Values(OpenedFile{"IntelHex", DataFile("ramp.hex"), Ramp(256)},
                    OpenedFile{"IntelHexFromAnotherTool", DataFile("ramp-crlf-start.hex"),
                               Ramp(256)},
                    OpenedFile{"SRecords", DataFile("ramp.s28"), Ramp(256)},
                    // As an editor may save it: a byte-order mark, a blank line, indented lines.
                    OpenedFile{"SRecordsWithAByteOrderMarkAndIndent",
                               DataFile("ramp-bom-indented.s19"), Ramp(256)},
                    OpenedFile{"IntelHexOfTwoBytesByOffset",
                               TextBytes(":02000000AA55FF\r\n:00000001ff\r\n\r\n"),
                               [] {
                                   // The two record bytes go at offsets 0 and 1, and the rest of
                                   // the image stays erased at 0xFF.
                                   std::vector<std::uint8_t> image(256, 0xFF);
                                   image[0] = 0xAA;
                                   image[1] = 0x55;
                                   return image;
                               }()},
                    // The length of an image, and not records throughout.
                    OpenedFile{"RawStartingWithAColon", TextBytes(":" + std::string(255, '0')),
                               TextBytes(":" + std::string(255, '0'))}),
    [](const auto& info) { return std::string(info.param.name); });

// A record file that fails a check leaves the earlier image (a ramp from 0x11) untouched, and the
// message names the line at fault.
TEST(OpenImage, ARefusedRecordFileNamesTheLineAndLeavesTheImageAsItWas) {
    OpenFixture f;
    const auto before = Ramp(256, 0x11);
    f.work.replace(before);
    const auto source = f.folder / "unit.s19";
    WriteFile(source, TextBytes("S00600004844521B\nS106040012345659\nS5030002FA\nS9030000FC\n"));
    f.dialog.names = {source.string()};
    f.open();
    EXPECT_EQ(f.log,
              (std::vector<std::string>{
                  "open [Open] " + kFilterSeen,
                  BoxEntry(seams::MsgStyle::Critical, "Open",
                           "Cannot open " + source.string() +
                               ": line 3: the count record says 2 data records, the file has 1 "
                               "before it")}));
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), before);
}
