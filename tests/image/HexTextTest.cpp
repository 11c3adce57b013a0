/*
 * Checks the hex dump text HexText builds from an image, and HexByte's two-digit form of one byte.
 * Lines splits the text on CRLF so each test can check the sixteen rows one by one: labels 0400 to
 * 04F0, sixteen " XX" columns, dashes for offsets a short image lacks, and no CRLF after the last
 * row.
 */
#include "image/HexText.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sstream>

using image::HexByte;
using image::HexText;
using testing_support::Ramp;

namespace {
// Splits on CRLF and keeps the text after the last separator as the final line. When find returns
// npos, end - start is huge and substr takes the rest, so text ending in CRLF would give a
// trailing empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return lines;
        }
        start = end + 2;
    }
}
} // namespace

TEST(HexByte, EveryValueIsTwoUpperCaseDigits) {
    for (int value = 0; value < 256; ++value) {
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02X", value);
        EXPECT_EQ(HexByte(static_cast<std::uint8_t>(value)), expected);
    }
}

TEST(HexText, FreshImageIsSixteenLinesOfFF) {
    const auto text = HexText(std::vector<std::uint8_t>(256, 0xFF));
    // 16 lines of 53 characters are 848, plus 15 CRLF separators of 2 characters each, giving 878.
    ASSERT_EQ(text.size(), 878u);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 16u);
    const char* labels[] = {"0400:", "0410:", "0420:", "0430:", "0440:", "0450:", "0460:", "0470:",
                            "0480:", "0490:", "04A0:", "04B0:", "04C0:", "04D0:", "04E0:", "04F0:"};
    for (std::size_t k = 0; k < 16; ++k) {
        std::string expected = labels[k];
        for (int i = 0; i < 16; ++i) {
            expected += " FF";
        }
        EXPECT_EQ(lines[k], expected);
    }
    // Only separators sit between lines; there is none after the last one.
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
}

TEST(HexText, EveryByteLandsInItsLineAndColumn) {
    const auto image = Ramp(256);
    const auto lines = Lines(HexText(image));
    for (std::size_t offset = 0; offset < 256; ++offset) {
        const auto& line = lines[offset / 16];
        // A line is the 5-character label such as "0400:" plus 16 columns of 3 characters: 5 + 48
        // = 53.
        EXPECT_EQ(line.size(), 53u);
        EXPECT_EQ(line.substr(5 + 3 * (offset % 16), 3), " " + HexByte(image[offset]))
            << "offset " << offset;
    }
    // Offset 16 is expected to hold 0x10 and offset 255 to hold 0xFF, which ties the ramp's values
    // to the line labels.
    EXPECT_EQ(lines[1].substr(0, 8), "0410: 10");
    EXPECT_EQ(lines[15].substr(50), " FF");
}

struct ShortImageCase {
    std::size_t length;
    std::string firstLine;
    std::string lastLine;
};

// Names each case by its length in gtest's output.
void PrintTo(const ShortImageCase& c, std::ostream* out) {
    *out << c.length << " bytes";
}

class HexTextOfShortImage : public testing::TestWithParam<ShortImageCase> {};

// Zero-filled images make every present byte show as 00, so any "--" can only mean a missing
// offset.
TEST_P(HexTextOfShortImage, MissingOffsetsShowAsDashes) {
    const auto& param = GetParam();
    const auto lines = Lines(HexText(std::vector<std::uint8_t>(param.length, 0x00)));
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines.front(), param.firstLine);
    EXPECT_EQ(lines.back(), param.lastLine);
}

// 255 bytes leave only the last column of the last line missing; 300 bytes still give exactly
// sixteen full lines, with no row for the bytes past 256.
INSTANTIATE_TEST_SUITE_P(
    Lengths, HexTextOfShortImage,
    testing::Values(ShortImageCase{0, "0400: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --",
                                   "04F0: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --"},
                    ShortImageCase{3, "0400: 00 00 00 -- -- -- -- -- -- -- -- -- -- -- -- --",
                                   "04F0: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --"},
                    ShortImageCase{255, "0400: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                                   "04F0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 --"},
                    ShortImageCase{300, "0400: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                                   "04F0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}));
