/*
 * Checks that encoding the 256-byte ramp into Intel HEX and three S-record widths matches golden
 * files byte for byte. It also checks that those files, and one written by another tool, decode
 * back to the ramp. Any encoded image must decode to what it held: shorter images come back padded
 * with 0xFF and longer ones cut to 256. The Raw format passes bytes through at any length.
 */
#include "files/RecordEncoder.h"

#include "RecordText.h"
#include "files/RecordDecoder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>

using files::ImageFormat;
using files::SaveFormat;
using testing_support::Ramp;
using testing_support::ReadFile;

namespace {

std::filesystem::path DataFile(const std::string& name) {
    return std::filesystem::path(TEST_DATA_DIR) / name;
}

struct Golden {
    const char* file;
    SaveFormat format;
};

// Written independently of this encoder and checked with another tool.
const Golden kGoldenFiles[] = {
    {"ramp.hex", SaveFormat::IntelHex},
    {"ramp.s19", SaveFormat::SRecords16},
    {"ramp.s28", SaveFormat::SRecords24},
    {"ramp.s37", SaveFormat::SRecords32},
};

// gtest test names take only letters, digits and underscores, so every other character becomes
// '_': "ramp-crlf-start.hex" becomes "ramp_crlf_start_hex".
std::string Name(const std::string& file) {
    std::string name;
    for (const char c : file) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

} // namespace

class GoldenFile : public testing::TestWithParam<Golden> {};

// Ramp(256) counts up through 0-255, so each golden file holds one full image.
TEST_P(GoldenFile, IsWhatTheRampEncodesTo) {
    EXPECT_EQ(files::EncodeRecordImage(Ramp(256), GetParam().format),
              ReadFile(DataFile(GetParam().file)));
}

INSTANTIATE_TEST_SUITE_P(Files, GoldenFile, testing::ValuesIn(kGoldenFiles),
                         [](const auto& info) { return Name(info.param.file); });

class RampFile : public testing::TestWithParam<const char*> {};

TEST_P(RampFile, DecodesToTheRamp) {
    const auto content = ReadFile(DataFile(GetParam()));
    const auto format = files::DetectImageFormat(content);
    // Detection must not fall back to Raw here, or the decode below would check nothing.
    ASSERT_NE(format, ImageFormat::Raw);
    EXPECT_EQ(files::DecodeRecordImage(content, format), Ramp(256));
}

// ramp-crlf-start.hex comes from another tool: CR LF line ends and a start
// address record before the end.
INSTANTIATE_TEST_SUITE_P(Files, RampFile,
                         testing::Values("ramp.hex", "ramp.s19", "ramp.s28", "ramp.s37",
                                         "ramp-crlf-start.hex"),
                         [](const auto& info) { return Name(info.param); });

namespace {

// Because 167 is odd, i*167+13 modulo 256 takes each byte value exactly once in a scattered order:
// 13, 180, 91 for i = 0, 1, 2.
std::vector<std::uint8_t> Scattered() {
    std::vector<std::uint8_t> image(256);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 167 + 13);
    }
    return image;
}

} // namespace

class RoundTrip : public testing::TestWithParam<SaveFormat> {};

// Four images cover a counting ramp, every value in scattered order, all 0xFF and all 0x00.
TEST_P(RoundTrip, GivesBackEveryByte) {
    for (const auto& image : {Ramp(256), Scattered(), std::vector<std::uint8_t>(256, 0xFF),
                              std::vector<std::uint8_t>(256, 0x00)}) {
        const auto content = files::EncodeRecordImage(image, GetParam());
        const auto format = files::DetectImageFormat(content);
        ASSERT_NE(format, ImageFormat::Raw);
        EXPECT_EQ(files::DecodeRecordImage(content, format), image);
    }
}

// Ramp(100) must come back as those 100 bytes followed by 156 bytes of 0xFF.
TEST_P(RoundTrip, OfAShortImageLeavesTheRestErased) {
    const auto content = files::EncodeRecordImage(Ramp(100), GetParam());
    auto expected = Ramp(100);
    expected.resize(256, 0xFF);
    EXPECT_EQ(files::DecodeRecordImage(content, files::DetectImageFormat(content)), expected);
}

// Bytes from offset 256 on are dropped: 300 bytes go in and Ramp(256) comes back.
TEST_P(RoundTrip, OfALongerWorkingFileKeepsTheEepromOnly) {
    const auto content = files::EncodeRecordImage(Ramp(300), GetParam());
    EXPECT_EQ(files::DecodeRecordImage(content, files::DetectImageFormat(content)), Ramp(256));
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         testing::Values(SaveFormat::IntelHex, SaveFormat::SRecords16,
                                         SaveFormat::SRecords24, SaveFormat::SRecords32));

// Raw returns the image unchanged, whatever its length, with no padding to 256 and no cut.
TEST(RecordEncoder, RawIsTheBytesAsTheyAre) {
    for (const auto& image : {Ramp(256), Ramp(100), Ramp(300)}) {
        EXPECT_EQ(files::EncodeRecordImage(image, SaveFormat::Raw), image);
    }
}
