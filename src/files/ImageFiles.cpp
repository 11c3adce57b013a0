#include "files/ImageFiles.h"

#include "image/FileError.h"
#include "image/WorkImage.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

std::vector<std::uint8_t> ReadImageFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw image::FileError("open", path, errno);
    }
    std::vector<std::uint8_t> bytes(image::WorkImage::kSize);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            throw image::FileError("read", path, error);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

namespace {
// Removes the half-written file unless it was renamed into place.
struct PendingFile {
    std::string path;
    int fd = -1;
    ~PendingFile() {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!path.empty()) {
            ::unlink(path.c_str());
        }
    }
};

// The file a save really replaces: a link is followed, so the link stays and
// the file it names gets the new content.
std::filesystem::path SaveTarget(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        auto target = std::filesystem::read_symlink(path, error);
        if (!error) {
            return target.is_absolute() ? target : path.parent_path() / target;
        }
    }
    return path;
}
} // namespace

void WriteImageFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    const auto target = SaveTarget(path);
    const auto folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    PendingFile pending;
    pending.path = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    pending.fd = ::mkstemp(pending.path.data());
    if (pending.fd < 0) {
        const int error = errno;
        pending.path.clear();
        throw image::FileError("save", path, error);
    }
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(pending.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw image::FileError("save", path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(pending.fd, mode) != 0 || ::fsync(pending.fd) != 0) {
        throw image::FileError("save", path, errno);
    }
    const int fd = pending.fd;
    pending.fd = -1;
    if (::close(fd) != 0) {
        throw image::FileError("save", path, errno);
    }
    if (::rename(pending.path.c_str(), target.c_str()) != 0) {
        throw image::FileError("save", path, errno);
    }
    pending.path.clear();
}

} // namespace files
