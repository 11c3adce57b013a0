/*
 * HexByte gives two digits per byte, and both CellAddress and HexText build a four-digit address
 * from two HexByte calls over the high and low byte of $0400 plus an offset; HexText puts 16 byte
 * fields after each address.
 */
#include "image/HexText.h"

#include "image/Cells.h"
#include "image/WorkImage.h"

namespace image {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
constexpr unsigned kBaseAddress = 0x0400; // device address of offset 0
constexpr std::size_t kBytesPerLine = 16;
constexpr const char* kMissing = "--";
} // namespace

std::string HexByte(std::uint8_t value) {
    // The high nibble picks the first digit: 0x4F gives kDigits[4] and kDigits[15], "4F".
    return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::string CellAddress(int offset) {
    // Masking keeps any int in 0..255, so the address stays within $0400..$04FF: 0x80 gives
    // "0480", 0x1FF and -1 both give "04FF".
    const unsigned address = kBaseAddress + (static_cast<unsigned>(offset) & 0xFF);
    return HexByte(static_cast<std::uint8_t>(address >> 8)) +
           HexByte(static_cast<std::uint8_t>(address & 0xFF));
}

std::string HexText(std::span<const std::uint8_t> image) {
    std::string text;
    // 878 is 16 lines of 53 plus 15 CR LF pairs.
    text.reserve(878);
    for (std::size_t line = 0; line < kCells / kBytesPerLine; ++line) {
        if (line > 0) {
            text += "\r\n";
        }
        const unsigned address = kBaseAddress + static_cast<unsigned>(line * kBytesPerLine);
        text += HexByte(static_cast<std::uint8_t>(address >> 8));
        text += HexByte(static_cast<std::uint8_t>(address & 0xFF));
        text += ':';
        for (std::size_t column = 0; column < kBytesPerLine; ++column) {
            const std::size_t offset = line * kBytesPerLine + column;
            text += ' ';
            text += offset < image.size() ? HexByte(image[offset]) : kMissing;
        }
    }
    return text;
}

} // namespace image
