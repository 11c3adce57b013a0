#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace cli {

// An image file named on the command line, read whole: raw, Intel HEX or
// S-records, as Open in the window reads it. Unlike Open, which pads or cuts,
// a raw file that is not exactly 256 bytes long is refused: from a script it
// is far more likely the wrong file than a short image. A record file always
// describes all 256 bytes, 0xFF where no record does.
// Throws image::FileError naming the file and the reason.
std::vector<std::uint8_t> LoadImageArgument(const std::filesystem::path& path);

} // namespace cli
