#pragma once

#include "image/WorkImage.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace files {

// Reads at most the first 256 bytes of an image file. A file that does not
// exist is refused rather than created. Throws image::FileError.
std::vector<std::uint8_t> ReadImageFile(const std::filesystem::path& path);

// Replaces the file with exactly these bytes, atomically: the new content is
// written beside the target and renamed over it, so a failure leaves the old
// file as it was. Throws image::FileError.
void WriteImageFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The same with the working file's whole current content, however long an
// editor made it: it is copied in pieces, never held in memory at once.
void WriteImageFile(const std::filesystem::path& path, image::WorkImage& work);

} // namespace files
