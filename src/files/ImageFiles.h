#pragma once

#include "image/WorkImage.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace files {

// Reads at most the first 256 bytes of an image file. A file that does not
// exist is refused rather than created, and so is anything but a regular file
// (a FIFO, a device, a socket, a directory), without waiting on it.
// Throws image::FileError.
std::vector<std::uint8_t> ReadImageFile(const std::filesystem::path& path);

struct ImageFileStart {
    std::vector<std::uint8_t> bytes; // at most the first 256
    std::uint64_t length = 0;        // of the whole file, as it was when read
};
// The same, with the length of the very file the bytes came from.
ImageFileStart ReadImageFileStart(const std::filesystem::path& path);

// Replaces the file with exactly these bytes, atomically: the new content is
// written beside the target and renamed over it, so a failure leaves the old
// file as it was. Throws image::FileError.
void WriteImageFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The same with the working file's whole current content, however long an
// editor made it: it is copied in pieces, never held in memory at once.
void WriteImageFile(const std::filesystem::path& path, image::WorkImage& work);

} // namespace files
