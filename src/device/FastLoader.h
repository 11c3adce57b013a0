#pragma once

#include <array>
#include <cstdint>

namespace device {

// The fast loader (its source, with the machine code, is FastLoader.asm in
// this folder): sent instead of BootLoaderImage, same count byte, same
// placement from $0051 to $00D0. It serves "R" and "W" exactly as the
// standard loader does, and a one-cell write besides:
//   kCellCommand, offset, CellCheck(offset, value), value
// answered by the cell's read-back, or by kCellRefused when the check does
// not hold (nothing is touched then).
// clang-format off
inline constexpr std::array<std::uint8_t, 129> FastLoaderImage = {
    0x80, 0xA6, 0x0A, 0xCD, 0x3F, 0x02, 0x3F, 0xCB, 0xAD, 0x44, 0xA1, 0x52, 0x27, 0x1A, 0xA1, 0x43,
    0x27, 0x21, 0xA1, 0x57, 0x26, 0xF2, 0xAE, 0x00, 0xCD, 0x3F, 0x00, 0xB6, 0x50, 0xAD, 0x40, 0xCD,
    0x3F, 0x02, 0x3C, 0xCB, 0x26, 0xF0, 0x20, 0xE0, 0xAD, 0x4F, 0xCD, 0x3F, 0x02, 0x3C, 0xCB, 0x26,
    0xF7, 0x20, 0xD5, 0xAD, 0x19, 0xB7, 0xCB, 0xAD, 0x15, 0xB7, 0xCF, 0xAD, 0x11, 0xB8, 0xCB, 0xB8,
    0xCF, 0x43, 0x26, 0x06, 0xB6, 0x50, 0xAD, 0x17, 0x20, 0xB9, 0xA6, 0x15, 0x20, 0xB5, 0xAE, 0x00,
    0xCD, 0x3F, 0x00, 0xB6, 0x50, 0x81, 0x3C, 0xCD, 0x26, 0xFC, 0x3C, 0xCE, 0x26, 0xF8, 0x81, 0x3C,
    0xC9, 0x12, 0x1C, 0x14, 0x1C, 0xAD, 0x12, 0x10, 0x1C, 0xAD, 0xEB, 0x3F, 0x1C, 0x12, 0x1C, 0xAD,
    0x08, 0x10, 0x1C, 0xAD, 0xE1, 0x3F, 0x1C, 0x3A, 0xC9, 0xC6, 0x04, 0x00, 0x81, 0x00, 0x00, 0x00,
    0x00,
};
// clang-format on

// "C": a one-cell write follows (offset, check, value). The standard loader
// ignores it, but would take the bytes after it as commands: it is only ever
// sent to a unit that has answered kCellRefused to the identification.
inline constexpr std::uint8_t kCellCommand = 0x43;
// The fast loader's answer to a one-cell write whose check does not hold.
inline constexpr std::uint8_t kCellRefused = 0x15;

// The check byte of a one-cell write: offset ^ check ^ value = $FF.
constexpr std::uint8_t CellCheck(std::uint8_t offset, std::uint8_t value) {
    return static_cast<std::uint8_t>(~(offset ^ value));
}

// Which loader runs: a one-cell write whose check cannot hold. The fast
// loader answers kCellRefused and touches nothing; the standard loader
// ignores all four bytes (none of them is "R" or "W") and answers nothing.
inline constexpr std::array<std::uint8_t, 4> kIdentification = {kCellCommand, 0x00, 0x00, 0x00};
static_assert(CellCheck(0x00, 0x00) != 0x00, "the identification must never write a cell");

// After a one-cell write was cut short somewhere in its four bytes, these
// three bytes bring the fast loader back to its command loop whatever it
// had received: each completes a pending command with a check that cannot
// hold, and the loader ignores what is left over, as the standard loader
// ignores all of them. Computed from the offset and value that were sent.
std::array<std::uint8_t, 3> ResyncBytes(std::uint8_t offset, std::uint8_t value);

} // namespace device
