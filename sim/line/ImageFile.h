#pragma once

#include "sim/device/Eeprom.h"

#include <cstdint>
#include <string>

namespace sim::line {

struct LoadedImage {
    Eeprom::Cells cells{};
    std::uintmax_t fileSize = 0; // so the caller can say that bytes were ignored
};

// A plain 256-byte dump, cell 0 first. A shorter file leaves the rest at
// $FF, as an erased-and-never-written image would read on the PC side; bytes
// beyond the 256th are ignored.
LoadedImage loadImage(const std::string& path);

// Written to a neighbouring temporary file and renamed over the target, so
// that a reader never sees half an image.
void saveImage(const std::string& path, const Eeprom::Cells& cells);

} // namespace sim::line
