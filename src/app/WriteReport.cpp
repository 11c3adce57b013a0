#include "app/WriteReport.h"

#include "image/HexText.h"

#include <cstdint>

namespace app {

std::string WriteReport(const std::vector<int>& badOffsets) {
    std::string text =
        "Writing is finished. Number of errors=" + std::to_string(badOffsets.size()) + "\r\n";
    for (int offset : badOffsets) {
        text += image::HexByte(static_cast<std::uint8_t>(offset)) + " ";
    }
    return text;
}

} // namespace app
