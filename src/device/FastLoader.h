#pragma once

// The fast loader, sent by Boot instead of BootLoaderImage when the user asks
// for it: the same count byte and placement, the same "R", and instead of
// "W" a framed one-cell write. Its source, with the frame's rules, is
// loaders/FastLoader.asm; the build assembles it into FastLoaderImage.
#include "device/BootLoaderImage.h"
#include "device/FastLoaderTable.h"

#include <array>
#include <cstdint>

namespace device {

// A frame starts with this byte, then four pairs (d, c) carry the offset's
// and the value's nibbles, high nibble first: d = %1nnnn0kk for pair k, and
// its check c = d ^ kPairCheck.
inline constexpr std::uint8_t kFrameMarker = 0x80;
inline constexpr std::uint8_t kPairCheck = 0x7C;
inline constexpr std::size_t kFrameBytes = 9;
using CellFrame = std::array<std::uint8_t, kFrameBytes>;

constexpr std::uint8_t PairByte(int pair, int nibble) {
    return static_cast<std::uint8_t>(0x80 | (nibble & 0x0F) << 3 | (pair & 0x03));
}

// The frame that writes `value` into the cell at `offset`. Every byte has its
// high bit set: none of them is a command of the standard loader.
constexpr CellFrame FrameFor(std::uint8_t offset, std::uint8_t value) {
    CellFrame frame{};
    frame[0] = kFrameMarker;
    const int nibbles[4] = {offset >> 4, offset & 0x0F, value >> 4, value & 0x0F};
    for (int pair = 0; pair < 4; ++pair) {
        const std::uint8_t d = PairByte(pair, nibbles[pair]);
        frame[static_cast<std::size_t>(1 + 2 * pair)] = d;
        frame[static_cast<std::size_t>(2 + 2 * pair)] = static_cast<std::uint8_t>(d ^ kPairCheck);
    }
    return frame;
}

// A frame that holds is answered by the cell's read-back, then its offset.
inline constexpr std::size_t kCellAnswerBytes = 2;
// A pair that does not hold is answered by this byte at once; nothing is
// touched.
inline constexpr std::uint8_t kFrameRefused = kReadyByte;

// Which loader runs: two frames whose first check is broken on purpose. The
// fast loader refuses each at once; the standard loader ignores every byte
// (none is "R" or "W") and answers nothing.
inline constexpr std::array<std::uint8_t, 6> kIdentification = {
    kFrameMarker, PairByte(0, 5), PairByte(0, 5), kFrameMarker, PairByte(0, 5), PairByte(0, 5)};
inline constexpr std::array<std::uint8_t, 2> kIdentified = {kFrameRefused, kFrameRefused};

// Brings the fast loader back to its command loop whatever part of a frame
// it had: a byte with its high bit clear is never part of a frame. Waiting
// for a pair's check, the loader refuses at the first; waiting for a pair's
// data, it takes the first and refuses at the second; and the command loops
// of both loaders ignore whatever is left. So at most one refusal comes
// back, and nothing is ever written.
inline constexpr std::uint8_t kResyncByte = 0x00;
inline constexpr std::array<std::uint8_t, 2> kResync = {kResyncByte, kResyncByte};

static_assert((kIdentification[2] ^ kPairCheck) != kIdentification[1],
              "the identification must never hold as a frame");
static_assert(kResyncByte != kReadCommand && kResyncByte != kWriteCommand &&
              kResyncByte != kFrameMarker);

} // namespace device
