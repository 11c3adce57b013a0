#include "sim/line/ImageFile.h"

#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sim::test {
namespace {

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

TEST(ImageFile, ShortFileIsPaddedWithFF) {
    TempDir dir;
    writeFile(dir.file("short.bin"), {0x01, 0x02, 0x03});
    const line::LoadedImage image = line::loadImage(dir.file("short.bin"));
    EXPECT_EQ(image.fileSize, 3U);
    EXPECT_EQ(image.cells[0], 0x01);
    EXPECT_EQ(image.cells[2], 0x03);
    EXPECT_EQ(image.cells[3], 0xFF);
    EXPECT_EQ(image.cells[255], 0xFF);
}

TEST(ImageFile, LongFileGivesItsFirst256Bytes) {
    TempDir dir;
    std::vector<std::uint8_t> bytes(300);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    writeFile(dir.file("long.bin"), bytes);
    const line::LoadedImage image = line::loadImage(dir.file("long.bin"));
    EXPECT_EQ(image.fileSize, 300U);
    EXPECT_EQ(image.cells[255], 255);
}

TEST(ImageFile, SavedImageReadsBackWithNothingLeftBeside) {
    TempDir dir;
    Eeprom::Cells cells{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = static_cast<std::uint8_t>(255 - i);
    }
    line::saveImage(dir.file("out.bin"), cells);
    line::saveImage(dir.file("out.bin"), cells);
    EXPECT_EQ(line::loadImage(dir.file("out.bin")).cells, cells);
    EXPECT_EQ(std::filesystem::file_size(dir.file("out.bin")), 256U);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ImageFile, ErrorsNameTheFileAndTheReason) {
    TempDir dir;
    const std::string missing = dir.file("missing.bin");
    try {
        line::loadImage(missing);
        FAIL() << "loaded a missing file";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open " + missing + ": No such file or directory");
    }
    EXPECT_THROW(line::saveImage(dir.file("no/such/dir/out.bin"), {}), std::runtime_error);
}

} // namespace
} // namespace sim::test
