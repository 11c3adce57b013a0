#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace device {

// The EEPROM's 256 bytes as they travel to and from the device: offset n is
// the cell at device address $0400 + n.
inline constexpr std::size_t kImageSize = 256;
using DeviceImage = std::array<std::uint8_t, kImageSize>;

} // namespace device
