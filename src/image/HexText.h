#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace image {

// Two upper-case hexadecimal digits, "0" in front of a single digit.
std::string HexByte(std::uint8_t value);

// A cell's device address as the hex view shows it: offset 0x80 is "0480".
std::string CellAddress(int offset);

// The hex view's text: 16 lines "0400: FF FF ..." of 53 characters each,
// separated by CR LF, with no line break at the end (878 characters for a
// full image). Offsets a short image lacks show as "--", which no byte value
// can be mistaken for; bytes past offset 255 are not shown.
std::string HexText(std::span<const std::uint8_t> image);

} // namespace image
