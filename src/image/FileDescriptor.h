#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace image {

// Owns one open file descriptor and closes it when it goes, on every path
// out of a function, thrown or returned.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    // Closes now: 0, or the system's reason. What was written through the
    // descriptor is only known to be in the file when this is 0.
    [[nodiscard]] int close() {
        if (fd_ < 0) {
            return 0;
        }
        return ::close(release()) == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

} // namespace image
