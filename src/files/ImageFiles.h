#pragma once

#include "files/ImageFormat.h"
#include "image/WorkImage.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace files {

// The text formats describe 256 bytes in a few kilobytes; a file longer than
// this is read as text no further.
inline constexpr std::size_t kTextImageLimit = 1024 * 1024;

struct ImageFile {
    // Raw: the file's first 256 bytes, fewer when it is shorter. Intel HEX or
    // S-records: the 256 bytes the records describe, 0xFF where none does.
    std::vector<std::uint8_t> bytes;
    ImageFormat format = ImageFormat::Raw;
    std::uint64_t length = 0; // of the whole file, as it was when read
};

// Reads an image file in any of its formats, told apart by the content (see
// DetectImageFormat). A raw file may be of any length; only its first 256
// bytes are kept. A file that does not exist is refused rather than created,
// and so is anything but a regular file (a FIFO, a device, a socket, a
// directory), without waiting on it. A record file is refused with the line
// at fault ("Cannot open FILE: line 7: bad checksum ..."), and so is one that
// begins as records but runs past kTextImageLimit. Throws image::FileError.
ImageFile ReadImageFile(const std::filesystem::path& path);

// Replaces the file with exactly these bytes, atomically: the new content is
// written beside the target and renamed over it, so a failure leaves the old
// file as it was. Throws image::FileError.
void WriteImageFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The same with the working file's whole current content, however long an
// editor made it: it is copied in pieces, never held in memory at once.
void WriteImageFile(const std::filesystem::path& path, const image::WorkImage& work);

// The 256-byte image written in the format the name's extension asks for
// (see SaveFormatForName), with the same atomic replacement.
void SaveImageFile(const std::filesystem::path& path, std::span<const std::uint8_t> image);

} // namespace files
