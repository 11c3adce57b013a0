#pragma once

#include "app/seams/CommandView.h"
#include "app/seams/MessageBox.h"
#include "files/FileDialog.h"
#include "image/WorkImage.h"

#include <cstdint>
#include <span>

namespace files {

inline constexpr const char* kOpenTitle = "Open";
inline constexpr const char* kImageFilter = "bin files (*.bin)|*.bin|All Files (*.*)|*.*";

// File > Open: asks for a file and copies it into the working image. The
// source is read whole before the image is touched, so a file that cannot be
// read changes nothing; a short file is padded with 0xFF, a long one cut at
// 256 bytes.
void OpenImage(FileDialog& dialog, image::WorkImage& work, seams::CommandView& view,
               seams::MessageBox& messages);

// Copies the source bytes into offsets 0-255 of the working image (0xFF where
// the source is short) and refreshes the view. Bytes of a longer working file
// beyond offset 255 stay as they are.
void ImportImage(std::span<const std::uint8_t> source, image::WorkImage& work,
                 seams::CommandView& view);

} // namespace files
