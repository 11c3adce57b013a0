#include "image/FileError.h"

#include <cstring>

namespace image {

// The errno value becomes the system's text through std::strerror before the shared message is
// built.
FileError::FileError(const std::string& action, const std::filesystem::path& file, int osError)
    : FileError(action, file, std::strerror(osError)) {}

FileError::FileError(const std::string& action, const std::filesystem::path& file,
                     const std::string& reason)
    : std::runtime_error("Cannot " + action + " " + file.string() + ": " + reason) {}

} // namespace image
