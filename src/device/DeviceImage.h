#pragma once

#include "image/Cells.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace device {

// The EEPROM's 256 bytes as they travel to and from the device: offset n is
// the cell at device address $0400 + n.
using DeviceImage = std::array<std::uint8_t, image::kCells>;

// The bytes as the device takes them: cut at 256, or padded with erased
// cells, as image::FullImage does.
inline DeviceImage ToDeviceImage(std::span<const std::uint8_t> bytes) {
    const auto full = image::FullImage(bytes);
    DeviceImage image;
    std::copy(full.begin(), full.end(), image.begin());
    return image;
}

} // namespace device
