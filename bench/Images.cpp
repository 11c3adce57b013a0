#include "bench/Images.h"

namespace bench {

Images BenchImages() {
    Images images;
    for (int i = 0; i < 256; ++i) {
        images.device.push_back(static_cast<std::uint8_t>(i * 7 + 3));
        images.written.push_back(static_cast<std::uint8_t>(~(i * 7 + 3)));
    }
    return images;
}

} // namespace bench
