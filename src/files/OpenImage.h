#pragma once

#include "files/FileDialog.h"
#include "image/WorkImage.h"
#include "seams/CommandView.h"
#include "seams/MessageBox.h"

#include <cstdint>
#include <span>

namespace files {

inline constexpr const char* kOpenTitle = "Open";
// The first entry is the dialog's default. The last lists the extensions
// Save As writes as records (see SaveFormatForName); Open tells the kind from
// the content, so the entry only narrows what the dialog lists.
inline constexpr const char* kImageFilter =
    "bin files (*.bin)|*.bin|All Files (*.*)|*.*|"
    "Intel HEX and S-records (*.hex *.ihx *.s19 *.srec *.mot *.s28 *.s37)|"
    "*.hex;*.ihx;*.s19;*.srec;*.mot;*.s28;*.s37";

// File > Open: asks for a file and copies it into the working image. The
// source is read and, for Intel HEX or S-records, decoded before the image is
// touched, so a file that cannot be read or is refused at one of its lines
// changes nothing. A short raw file is padded with 0xFF, a long one cut at
// 256 bytes.
void OpenImage(FileDialog& dialog, image::WorkImage& work, seams::CommandView& view,
               seams::MessageBox& messages);

// Makes the working image the source's first 256 bytes (0xFF where the source
// is short) and refreshes the view. A working file an editor made longer is
// cut back to 256 bytes, so a later Save As writes exactly the image.
void ImportImage(std::span<const std::uint8_t> source, image::WorkImage& work,
                 seams::CommandView& view);

} // namespace files
