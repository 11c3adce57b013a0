#include "cli/ImageArgument.h"

#include "files/ImageFiles.h"
#include "image/Cells.h"
#include "image/FileError.h"
#include "image/WorkImage.h"

#include <utility>

namespace cli {

std::vector<std::uint8_t> LoadImageArgument(const std::filesystem::path& path) {
    // The length is the open file's own, not a second look at the name.
    auto file = files::ReadImageFile(path);
    if (file.format == files::ImageFormat::Raw && file.length != image::kCells) {
        throw image::FileError("use", path,
                               "it is " + std::to_string(file.length) +
                                   " bytes long; an image is exactly 256 bytes");
    }
    return std::move(file.bytes);
}

} // namespace cli
