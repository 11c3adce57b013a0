#include "device/FastLoader.h"

#include "device/BootLoaderImage.h"

namespace device {

namespace {
// Bytes neither loader acts on in its command loop.
constexpr std::array<std::uint8_t, 4> kInert = {0x00, 0x01, 0x02, 0x03};
static_assert(kReadCommand > 0x03 && kWriteCommand > 0x03 && kCellCommand > 0x03);

// The first inert byte that is not `unwanted`.
std::uint8_t InertBut(std::uint8_t unwanted) {
    return kInert[0] != unwanted ? kInert[0] : kInert[1];
}
} // namespace

std::array<std::uint8_t, 3> ResyncBytes(std::uint8_t offset, std::uint8_t value) {
    // The loader may have had "C" and offset and check (first byte is then
    // the value), "C" and offset (first two: check, value), or only "C"
    // (all three: offset, check, value). Each case's last byte is chosen so
    // that the check fails; in the other cases the bytes fall on the command
    // loop, which ignores them.
    const std::uint8_t first =
        InertBut(static_cast<std::uint8_t>(~(offset ^ CellCheck(offset, value))));
    const std::uint8_t second = InertBut(static_cast<std::uint8_t>(~(offset ^ first)));
    const std::uint8_t third = InertBut(static_cast<std::uint8_t>(~(first ^ second)));
    return {first, second, third};
}

} // namespace device
