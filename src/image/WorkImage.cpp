#include "image/WorkImage.h"

#include "image/Cells.h"
#include "image/FileError.h"
#include "image/FullTransfer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace image {

namespace {
// Owner only: the file lives in a folder every user can write to.
constexpr mode_t kWorkFileMode = 0600;

void writeAll(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes,
              const std::filesystem::path& path) {
    if (const Transfer written = WriteFully(fd, bytes, static_cast<off_t>(offset));
        written.error != 0) {
        throw FileError("write", path, written.error);
    }
}
} // namespace

WorkImage::WorkImage(std::filesystem::path path) : path_(std::move(path)) {}

WorkImage::~WorkImage() {
    close();
}

void WorkImage::requireOpen(const char* action) const {
    if (fd_ < 0) {
        throw FileError(action, path_, "the working image is not open");
    }
}

void WorkImage::create() {
    close();
    // unlink removes a planted link itself, never what it points to.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        throw FileError("replace", path_, errno);
    }
    // O_EXCL refuses anything that appeared at the name in the meantime,
    // a symbolic link included.
    const int fd =
        ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kWorkFileMode);
    if (fd < 0) {
        throw FileError("create", path_, errno);
    }
    fd_ = fd;
    created_ = true;
    const std::vector<std::uint8_t> fill(kCells, kErasedByte);
    replace(fill);
}

std::vector<std::uint8_t> WorkImage::bytes() const {
    return bytes(0, static_cast<std::size_t>(length()));
}

std::vector<std::uint8_t> WorkImage::bytes(std::uint64_t from, std::size_t count) const {
    requireOpen("read");
    std::vector<std::uint8_t> content(count);
    const Transfer read = ReadFully(fd_, content, static_cast<off_t>(from));
    if (read.error != 0) {
        throw FileError("read", path_, read.error);
    }
    content.resize(read.done);
    return content;
}

std::uint64_t WorkImage::length() const {
    requireOpen("read");
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        throw FileError("read", path_, errno);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

void WorkImage::replace(std::span<const std::uint8_t> bytes) {
    requireOpen("write");
    // Written before it is cut, so a write that fails half-way never leaves
    // the file shorter than it was.
    writeAll(fd_, 0, bytes, path_);
    if (::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0) {
        throw FileError("write", path_, errno);
    }
}

void WorkImage::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void WorkImage::reopen() {
    close();
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kWorkFileMode);
    if (fd < 0) {
        throw FileError("open", path_, errno);
    }
    fd_ = fd;
}

void WorkImage::remove() {
    close();
    if (!created_) {
        return;
    }
    created_ = false;
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        throw FileError("delete", path_, errno);
    }
}

} // namespace image
