#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace image {

// A file operation the platform refused. The text names the action, the file
// and the operating system's reason, ready to be shown to the user as it is:
// "Cannot create /tmp/polo.tmp: Permission denied".
class FileError : public std::runtime_error {
public:
    FileError(const std::string& action, const std::filesystem::path& file, int osError);
    FileError(const std::string& action, const std::filesystem::path& file,
              const std::string& reason);
};

} // namespace image
