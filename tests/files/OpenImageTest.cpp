#include "files/OpenImage.h"

#include "files/SaveImage.h"
#include "support/FakeFileDialog.h"
#include "support/Recorder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {
const std::string kFilterSeen = "{bin files (*.bin)|*.bin|All Files (*.*)|*.*}";

struct OpenFixture {
    TempFolder folder;
    std::vector<std::string> log;
    Recorder window{log};
    FakeFileDialog dialog{log};
    image::WorkImage work{folder / "polo.tmp"};
    OpenFixture() { work.create(); }
    void open() { files::OpenImage(dialog, work, window, window); }
};
} // namespace

class OpenImageOfLength : public testing::TestWithParam<std::size_t> {};

TEST_P(OpenImageOfLength, FillsTheImageAndPadsOrCutsAt256) {
    const std::size_t length = GetParam();
    OpenFixture f;
    const auto source = Ramp(length, 0x40);
    WriteFile(f.folder / "in.bin", source);
    f.dialog.names = {(f.folder / "in.bin").string()};
    f.open();

    std::vector<std::uint8_t> expected(source.begin(),
                                       source.begin() + std::min<std::size_t>(length, 256));
    expected.resize(256, 0xFF);
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), expected);
    EXPECT_EQ(ReadFile(f.folder / "in.bin"), source) << "the source is not changed";
    EXPECT_EQ(f.log, (std::vector<std::string>{"open [Open] " + kFilterSeen, "show"}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, OpenImageOfLength,
                         testing::Values(0u, 3u, 100u, 255u, 256u, 257u, 1000u));

TEST(OpenImage, CancelChangesNothing) {
    OpenFixture f;
    f.work.positionStart();
    f.work.writeByte(0x12);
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
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(f.log, (std::vector<std::string>{"open [Open] " + kFilterSeen,
                                               BoxEntry(seams::MsgStyle::Critical, "Open",
                                                        "Cannot open " + missing.string() +
                                                            ": No such file or directory")}));
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), std::vector<std::uint8_t>(256, 0xFF));
}

TEST(OpenImage, AnUnreadableSourceLeavesTheImageAsItWas) {
    OpenFixture f;
    // A folder opens but cannot be read: the read fails after the open.
    std::filesystem::create_directory(f.folder / "folder.bin");
    f.dialog.names = {(f.folder / "folder.bin").string()};
    f.open();
    ASSERT_EQ(f.log.size(), 2u);
    EXPECT_EQ(f.log[1],
              BoxEntry(seams::MsgStyle::Critical, "Open",
                       "Cannot read " + (f.folder / "folder.bin").string() + ": Is a directory"));
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), std::vector<std::uint8_t>(256, 0xFF));
}

TEST(OpenImage, CutsALongerWorkingFileBackTo256BytesSoSaveAsWritesTheImage) {
    OpenFixture f;
    f.work.close();
    WriteFile(f.folder / "polo.tmp", std::vector<std::uint8_t>(267, 0x33));
    f.work.reopen();
    WriteFile(f.folder / "in.bin", {1, 2, 3});
    f.dialog.names = {(f.folder / "in.bin").string(), (f.folder / "out.bin").string()};
    f.open();
    files::SaveImage(f.dialog, f.work, f.window);
    auto expected = std::vector<std::uint8_t>{1, 2, 3};
    expected.resize(256, 0xFF);
    EXPECT_EQ(ReadFile(f.folder / "polo.tmp"), expected);
    EXPECT_EQ(ReadFile(f.folder / "out.bin"), expected);
}
