/*
 * Formats the comparison of two byte images as text. DifferenceLines writes one line for each
 * offset it is given, with both sides' bytes. ChangeMap lays the cells out in rows of kRowLength,
 * each row labelled with its device address counted from kDeviceBase.
 */
#include "cli/Compare.h"

#include "image/Cells.h"
#include "image/HexText.h"

namespace cli {

namespace {
constexpr int kRowLength = 16;
constexpr int kDeviceBase = 0x0400; // device address of offset 0
constexpr const char* kUnchanged = "..";
} // namespace

std::string DifferenceLines(const std::vector<int>& offsets, std::span<const std::uint8_t> left,
                            const std::string& leftName, std::span<const std::uint8_t> right,
                            const std::string& rightName) {
    std::string lines;
    for (int offset : offsets) {
        const auto at = static_cast<std::size_t>(offset);
        lines += "offset " + image::HexByte(static_cast<std::uint8_t>(offset)) + ": " + leftName +
                 " " + image::HexByte(left[at]) + ", " + rightName + " " +
                 image::HexByte(right[at]) + "\n";
    }
    return lines;
}

std::string ChangeMap(std::span<const std::uint8_t> device, std::span<const std::uint8_t> file) {
    // The five spaces stand over the "0400:" address column, and each " +X" heading is three
    // characters wide, like each " HH" cell below it.
    std::string map = "     ";
    for (int column = 0; column < kRowLength; ++column) {
        map += " +" + std::string(1, "0123456789ABCDEF"[column]);
    }
    map += "\n";
    for (int row = 0; row < static_cast<int>(image::kCells) / kRowLength; ++row) {
        // Row 3 starts at 0x0400 + 3 * 16 = 0x0430, so its label is "0430:".
        const int address = kDeviceBase + row * kRowLength;
        map += image::HexByte(static_cast<std::uint8_t>(address >> 8)) +
               image::HexByte(static_cast<std::uint8_t>(address & 0xFF)) + ":";
        for (int column = 0; column < kRowLength; ++column) {
            const auto at = static_cast<std::size_t>(row * kRowLength + column);
            map += " ";
            map += device[at] == file[at] ? kUnchanged : image::HexByte(file[at]);
        }
        map += "\n";
    }
    return map;
}

} // namespace cli
