#pragma once

#include "files/ImageFormat.h"

#include <cstdint>
#include <span>
#include <vector>

namespace files {

// The file content Save As writes for the image in the given format. Raw is
// the image's bytes as they are. The text formats hold offsets 0-255 at the
// device's addresses ($0400 up), 16 data bytes a record in upper-case digits,
// then the end record; S-records open with an S0 header naming the program.
// Lines end with LF alone, the platform's own text convention; every reader of
// these formats, this program's included, takes LF or CR LF alike.
std::vector<std::uint8_t> EncodeRecordImage(std::span<const std::uint8_t> image, SaveFormat format);

} // namespace files
