/*
 * Reads a whole file into memory through a POSIX descriptor and splits the text into lines at each
 * LF.
 */
#include "files/TextFile.h"

#include "image/FileDescriptor.h"
#include "image/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace files {

std::vector<std::string> ReadTextLines(const std::filesystem::path& file) {
    const image::FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = opened.get();
    if (fd < 0) {
        // A missing file is not an error; the caller simply gets no lines.
        if (errno == ENOENT) {
            return {};
        }
        throw image::FileError("read", file, errno);
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried, while any other failure throws with the
        // system's reason.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw image::FileError("read", file, errno);
        }
        if (count == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only LF splits lines, so a CR before it stays at the end of the line. A final LF adds no
    // empty line.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

} // namespace files
