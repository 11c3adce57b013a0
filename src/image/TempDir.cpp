#include "image/TempDir.h"

namespace image {

std::filesystem::path GetTempDir() {
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

std::filesystem::path WorkFilePath() {
    return GetTempDir() / "polo.tmp";
}

} // namespace image
