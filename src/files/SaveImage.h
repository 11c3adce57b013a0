#pragma once

#include "files/FileDialog.h"
#include "image/WorkImage.h"
#include "seams/MessageBox.h"

#include <cstdint>
#include <span>

namespace files {

inline constexpr const char* kSaveTitle = "Save as";

// File > Save As: asks for a name and writes the image there in the format
// the name's extension asks for (see SaveFormatForName), replacing any earlier
// file completely and atomically. Raw is the working file's whole current
// content; Intel HEX and S-records hold its first 256 bytes, 0xFF where a
// working file an editor shortened lacks them. The dialog keeps whatever
// filter an earlier Open left on it.
void SaveImage(FileDialog& dialog, image::WorkImage& work, seams::MessageBox& messages);
// The same for 256 bytes that are not the working image (a backup from the
// history).
void SaveBytes(FileDialog& dialog, std::span<const std::uint8_t> bytes,
               seams::MessageBox& messages);

} // namespace files
