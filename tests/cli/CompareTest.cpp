/*
 * Checks the byte-by-byte comparison of two 256-byte images: image::DifferingCells lists the
 * offsets where they differ, and cli::DifferenceLines and cli::ChangeMap turn that comparison into
 * text. Ramp(256) puts byte i at offset i, so each expected line can be read straight off the
 * changed offsets.
 */
#include "cli/Compare.h"

#include "image/Cells.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sstream>

using testing_support::Ramp;

namespace {
// Splits text at newlines and drops them, so a map can be checked row by row; a final newline adds
// no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}
} // namespace

TEST(Compare, DifferencesAtTheEdgesAreAllFound) {
    const auto device = Ramp(256);
    auto file = device;
    file[0x00] = 0xAA;
    file[0x1F] = 0x00;
    file[0xFF] = 0x00;
    const auto offsets = image::DifferingCells(device, file);
    EXPECT_EQ(offsets, (std::vector<int>{0x00, 0x1F, 0xFF}));
    EXPECT_EQ(cli::DifferenceLines(offsets, device, "device", file, "file"),
              "offset 00: device 00, file AA\n"
              "offset 1F: device 1F, file 00\n"
              "offset FF: device FF, file 00\n");
}

TEST(Compare, ChangeMapShowsTheNewByteOnlyWhereAWriteChangesIt) {
    const auto device = Ramp(256);
    auto file = device;
    file[0x00] = 0xAA;
    file[0x1F] = 0x00; // 0x00 written where 0x1F is: a change, shown as "00"
    file[0xFF] = 0x00;
    // One heading plus 16 rows of 16 cells makes 17 lines. Rows are labelled from 0400, and an
    // unchanged cell shows as "..".
    const auto lines = Lines(cli::ChangeMap(device, file));
    ASSERT_EQ(lines.size(), 17u);
    const std::string same = " .. .. .. .. .. .. .. ..";
    EXPECT_EQ(lines[0], "      +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F");
    EXPECT_EQ(lines[1], "0400: AA .. .. .. .. .. .. .." + same);
    EXPECT_EQ(lines[2], "0410:" + same + " .. .. .. .. .. .. .. 00");
    EXPECT_EQ(lines[3], "0420:" + same + same);
    EXPECT_EQ(lines[16], "04F0:" + same + " .. .. .. .. .. .. .. 00");
}

TEST(Compare, IdenticalImagesHaveNoDifference) {
    EXPECT_TRUE(image::DifferingCells(Ramp(256, 7), Ramp(256, 7)).empty());
}
