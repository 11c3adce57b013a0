/*
 * Compares EEPROM images cell by cell and brings any byte span to the fixed size kCells.
 */
#include "image/Cells.h"

#include <algorithm>

namespace image {

std::vector<int> DifferingCells(std::span<const std::uint8_t> left,
                                std::span<const std::uint8_t> right) {
    std::vector<int> offsets;
    // All 256 offsets are walked whatever the lengths: a 250-byte image against a full one differs
    // at 250-255.
    for (std::size_t at = 0; at < kCells; ++at) {
        if (at >= left.size() || at >= right.size() || left[at] != right[at]) {
            offsets.push_back(static_cast<int>(at));
        }
    }
    return offsets;
}

std::vector<std::uint8_t> FullImage(std::span<const std::uint8_t> bytes) {
    // At most 256 bytes are taken, then the rest is padded with kErasedByte: 200 bytes gain 56
    // cells of 0xFF.
    std::vector<std::uint8_t> image(bytes.begin(), bytes.begin() + std::min(bytes.size(), kCells));
    image.resize(kCells, kErasedByte);
    return image;
}

} // namespace image
