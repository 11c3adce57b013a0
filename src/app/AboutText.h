#pragma once

#include <filesystem>
#include <string>

namespace app {

inline constexpr const char* kAboutTitle = "About TORVEN Programmer";

// Help > About: the program's name and version, and the folders where it
// keeps things for the user between runs, so that they can be found without
// the manual. An empty folder is one the environment gives no place for.
std::string AboutText(const std::filesystem::path& backups,
                      const std::filesystem::path& interruptedWrites);

} // namespace app
