/*
 * Repeats the POSIX read, write, pread or pwrite call until the whole span has moved.
 * Transfer.done counts the bytes moved, and Transfer.error keeps the first errno other than EINTR.
 */
#include "image/FullTransfer.h"

#include <cerrno>
#include <unistd.h>

namespace image {

Transfer WriteFully(int fd, std::span<const std::uint8_t> bytes, std::optional<off_t> offset) {
    Transfer transfer;
    while (transfer.done < bytes.size()) {
        const auto* from = bytes.data() + transfer.done;
        const std::size_t left = bytes.size() - transfer.done;
        const ssize_t n =
            offset ? ::pwrite(fd, from, left, *offset + static_cast<off_t>(transfer.done))
                   : ::write(fd, from, left);
        if (n < 0) {
            // A call interrupted by a signal is retried; any other error stops the loop with done
            // short of the size.
            if (errno == EINTR) {
                continue;
            }
            transfer.error = errno;
            break;
        }
        transfer.done += static_cast<std::size_t>(n);
    }
    return transfer;
}

Transfer ReadFully(int fd, std::span<std::uint8_t> buffer, std::optional<off_t> offset) {
    Transfer transfer;
    while (transfer.done < buffer.size()) {
        auto* into = buffer.data() + transfer.done;
        const std::size_t left = buffer.size() - transfer.done;
        const ssize_t n = offset
                              ? ::pread(fd, into, left, *offset + static_cast<off_t>(transfer.done))
                              : ::read(fd, into, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            transfer.error = errno;
            break;
        }
        // End of file stops the read early with error 0, so a caller must compare done with the
        // buffer size to spot a short file.
        if (n == 0) {
            break;
        }
        transfer.done += static_cast<std::size_t>(n);
    }
    return transfer;
}

} // namespace image
