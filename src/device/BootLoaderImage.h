#pragma once

// What Boot sends to the device's ROM bootstrap: a count byte (128) and the
// loader's 6805 machine code, built to run from $0051 to $00D0. Once running,
// the loader answers kReadyByte, then serves kReadCommand and kWriteCommand.
// Sent as it stands; nothing here is computed or patched. The table is
// assembled by the build from loaders/StandardLoader.asm.
#include "device/StandardLoaderTable.h"

#include <cstdint>

namespace device {

// The loader's first byte after it starts: the answer Boot waits for.
inline constexpr std::uint8_t kReadyByte = 0x0A;
// "R": the loader sends the 256 EEPROM bytes, $0400 first.
inline constexpr std::uint8_t kReadCommand = 0x52;
// "W": the loader programs 256 bytes, echoing each cell's read-back.
inline constexpr std::uint8_t kWriteCommand = 0x57;

} // namespace device
