#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace image {

// The EEPROM's cells: offset n is the cell at device address $0400 + n.
inline constexpr std::size_t kCells = 256;
// What an erased cell reads, and what pads an image shorter than the EEPROM.
inline constexpr std::uint8_t kErasedByte = 0xFF;

// The offsets 0-255 at which the two images differ, ascending; an offset
// that one of them lacks counts as differing.
std::vector<int> DifferingCells(std::span<const std::uint8_t> left,
                                std::span<const std::uint8_t> right);

// The bytes as a full image: cut at 256, or padded with erased cells.
std::vector<std::uint8_t> FullImage(std::span<const std::uint8_t> bytes);

} // namespace image
