#include "image/WorkImage.h"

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
    position_ = 0;
    const std::vector<std::uint8_t> fill(kSize, kFill);
    writeBlock(fill);
}

void WorkImage::positionStart() {
    position_ = 0;
}

std::optional<std::uint8_t> WorkImage::readByte() {
    auto bytes = readBlock(1);
    if (bytes.empty()) {
        return std::nullopt;
    }
    return bytes.front();
}

void WorkImage::writeByte(std::uint8_t value) {
    writeBlock(std::span(&value, 1));
}

void WorkImage::writeBlock(std::span<const std::uint8_t> bytes) {
    requireOpen("write");
    writeAll(fd_, position_, bytes, path_);
    position_ += bytes.size();
}

std::vector<std::uint8_t> WorkImage::readBlock(std::size_t n) {
    requireOpen("read");
    std::vector<std::uint8_t> bytes(n);
    const Transfer read = ReadFully(fd_, bytes, static_cast<off_t>(position_));
    if (read.error != 0) {
        throw FileError("read", path_, read.error);
    }
    bytes.resize(read.done);
    position_ += read.done;
    return bytes;
}

std::uint64_t WorkImage::length() const {
    requireOpen("read");
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        throw FileError("read", path_, errno);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

void WorkImage::replaceAll(std::span<const std::uint8_t> bytes) {
    requireOpen("write");
    // Written before it is cut, so a write that fails half-way never leaves
    // the file shorter than it was.
    writeAll(fd_, 0, bytes, path_);
    if (::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0) {
        throw FileError("write", path_, errno);
    }
    position_ = bytes.size();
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
    position_ = 0;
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

std::vector<std::uint8_t> WorkImage::readAll() {
    positionStart();
    return readBlock(static_cast<std::size_t>(length()));
}

} // namespace image
