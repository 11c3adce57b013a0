#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <sys/types.h>

namespace image {

// The system may move fewer bytes than asked, or be interrupted by a signal
// before it moves any; these go on until all have moved.
struct Transfer {
    std::size_t done = 0; // bytes moved
    int error = 0;        // the system's reason when it stopped early; 0 if none
};

// Writes every byte at the file's position (or at `offset`, leaving the
// position alone).
Transfer WriteFully(int fd, std::span<const std::uint8_t> bytes,
                    std::optional<off_t> offset = std::nullopt);
// Reads until the buffer is full or the file ends (or from `offset`).
Transfer ReadFully(int fd, std::span<std::uint8_t> buffer,
                   std::optional<off_t> offset = std::nullopt);

} // namespace image
