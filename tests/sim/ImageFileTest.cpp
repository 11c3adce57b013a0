/*
 * Checks loading and saving of 256-byte cell images. Shorter files are padded with 0xFF and longer
 * ones cut to their first 256 bytes, while fileSize keeps the real length. A saved image reads
 * back unchanged and leaves exactly one file, and a failure throws runtime_error.
 */
#include "sim/line/ImageFile.h"

#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sim::test {
namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(ImageFile, ShortFileIsPaddedWithFF) {
    TempFolder dir;
    WriteFile(dir / "short.bin", {0x01, 0x02, 0x03});
    const line::LoadedImage image = line::loadImage((dir / "short.bin").string());
    EXPECT_EQ(image.fileSize, 3U);
    EXPECT_EQ(image.cells[0], 0x01);
    EXPECT_EQ(image.cells[2], 0x03);
    // Every cell past the file's three bytes reads 0xFF, through to the last cell at index 255.
    EXPECT_EQ(image.cells[3], 0xFF);
    EXPECT_EQ(image.cells[255], 0xFF);
}

TEST(ImageFile, LongFileGivesItsFirst256Bytes) {
    TempFolder dir;
    std::vector<std::uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    WriteFile(dir / "long.bin", bytes);
    const line::LoadedImage image = line::loadImage((dir / "long.bin").string());
    EXPECT_EQ(image.fileSize, 300U);
    // Byte i of the file holds i, so cell 255 holding 255 shows the first 256 bytes were kept, and
    // the remaining 44 were dropped.
    EXPECT_EQ(image.cells[255], 255);
}

TEST(ImageFile, SavedImageReadsBackWithNothingLeftBeside) {
    TempFolder dir;
    Eeprom::Cells cells{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = static_cast<std::uint8_t>(255 - i);
    }
    line::saveImage((dir / "out.bin").string(), cells);
    // Saving twice to the same path shows that overwriting gives the same file and no extra one.
    line::saveImage((dir / "out.bin").string(), cells);
    EXPECT_EQ(line::loadImage((dir / "out.bin").string()).cells, cells);
    EXPECT_EQ(std::filesystem::file_size(dir / "out.bin"), 256U);
    // A single directory entry means saving leaves no temporary or backup file beside out.bin.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ImageFile, ErrorsNameTheFileAndTheReason) {
    TempFolder dir;
    const std::string missing = (dir / "missing.bin").string();
    try {
        line::loadImage(missing);
        FAIL() << "loaded a missing file";
    } catch (const std::runtime_error& e) {
        // The message is "Cannot open ", the full path, ": " and the system's reason text.
        EXPECT_EQ(std::string(e.what()), "Cannot open " + missing + ": No such file or directory");
    }
    EXPECT_THROW(line::saveImage((dir / "no/such/dir/out.bin").string(), {}), std::runtime_error);
}

} // namespace
} // namespace sim::test
