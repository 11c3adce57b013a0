#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace files {

// A text file's lines without their "\n"; a last line without one is a line
// too. None when the file does not exist. Throws image::FileError naming the
// file and the system's reason when it cannot be read.
std::vector<std::string> ReadTextLines(const std::filesystem::path& file);

} // namespace files
