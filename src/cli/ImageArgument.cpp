#include "cli/ImageArgument.h"

#include "files/ImageFiles.h"
#include "image/FileError.h"
#include "image/WorkImage.h"

#include <utility>

namespace cli {

std::vector<std::uint8_t> LoadImageArgument(const std::filesystem::path& path) {
    // The length is the open file's own, not a second look at the name.
    auto start = files::ReadImageFileStart(path);
    if (start.length != image::WorkImage::kSize) {
        throw image::FileError("use", path,
                               "it is " + std::to_string(start.length) +
                                   " bytes long; an image is exactly 256 bytes");
    }
    return std::move(start.bytes);
}

} // namespace cli
