#include "cli/ImageArgument.h"

#include "files/ImageFiles.h"
#include "image/FileError.h"
#include "image/WorkImage.h"

namespace cli {

std::vector<std::uint8_t> LoadImageArgument(const std::filesystem::path& path) {
    auto bytes = files::ReadImageFile(path);
    std::error_code error;
    const auto length = std::filesystem::file_size(path, error);
    if (error) {
        throw image::FileError("read", path, error.value());
    }
    if (length != image::WorkImage::kSize) {
        throw image::FileError("use", path,
                               "it is " + std::to_string(length) +
                                   " bytes long; an image is exactly 256 bytes");
    }
    return bytes;
}

} // namespace cli
