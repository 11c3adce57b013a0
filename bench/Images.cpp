/*
 * Builds the three 256-byte images: device holds i*7+3 reduced to a byte, written holds its
 * complement, and fastWritten is written with four cells replaced.
 */
#include "bench/Images.h"

#include <utility>

namespace bench {

Images BenchImages() {
    Images images;
    for (int i = 0; i < 256; ++i) {
        // For i = 1, device gets 10 and written gets 0xF5, so each pair of cells differs.
        images.device.push_back(static_cast<std::uint8_t>(i * 7 + 3));
        images.written.push_back(static_cast<std::uint8_t>(~(i * 7 + 3)));
    }
    images.fastWritten = images.written;
    for (const auto& [offset, value] :
         {std::pair<int, std::uint8_t>{0x00, 0x43}, {0x52, 0x57}, {0x57, 0x52}, {0xFF, 0x00}}) {
        images.fastWritten[static_cast<std::size_t>(offset)] = value;
    }
    return images;
}

} // namespace bench
