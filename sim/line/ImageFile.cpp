/*
 * Reads and writes EEPROM image files. loadImage copies the file's leading bytes into an array of
 * cells preset to $FF and records the file's full length, so a caller can spot a file that is too
 * short or too long. saveImage writes every cell to a temporary named after the path and the
 * process id. It renames that file over the path only after every write and the close succeed, and
 * removes the temporary on each failure.
 */
#include "sim/line/ImageFile.h"

#include "sim/line/FileDescriptor.h"
#include "sim/line/SystemError.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace sim::line {

LoadedImage loadImage(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throwSystemError("Cannot open " + path);
    }
    LoadedImage image;
    image.cells.fill(0xFF);
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR) {
                continue;
            }
            throwSystemError("Cannot read " + path);
        }
        if (n == 0) {
            return image;
        }
        // fileSize counts every byte read; bytes beyond the cells are dropped but still counted.
        for (ssize_t i = 0; i < n; ++i, ++image.fileSize) {
            if (image.fileSize < image.cells.size()) {
                image.cells[image.fileSize] = buffer[i];
            }
        }
    }
}

void saveImage(const std::string& path, const Eeprom::Cells& cells) {
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        throwSystemError("Cannot create " + temporary);
    }
    std::size_t written = 0;
    while (written < cells.size()) {
        const ssize_t n = ::write(file.get(), cells.data() + written, cells.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // errno is saved first, because unlink may overwrite it.
            const int error = errno;
            ::unlink(temporary.c_str());
            throwSystemError("Cannot write " + temporary, error);
        }
        written += static_cast<std::size_t>(n);
    }
    // A failing close is treated as a failed write, since buffered data may only fail to land
    // there.
    if (::close(file.release()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwSystemError("Cannot write " + temporary, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwSystemError("Cannot replace " + path, error);
    }
}

} // namespace sim::line
