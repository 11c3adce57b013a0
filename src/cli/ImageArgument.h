#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace cli {

// An image file named on the command line, read whole. Unlike Open in the
// window, which pads or cuts, a file that is not exactly 256 bytes long is
// refused: from a script it is far more likely the wrong file than a short image.
// Throws image::FileError naming the file and the reason.
std::vector<std::uint8_t> LoadImageArgument(const std::filesystem::path& path);

} // namespace cli
