/*
 * Keeps a symbolic link at a path pointing to a target for as long as the object lives. The
 * constructor replaces an existing link at that path but throws on any other kind of file there.
 * The destructor removes the link only if it still points at the same target.
 */
#include "sim/line/SymbolicLink.h"

#include "sim/line/SystemError.h"

#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace sim::line {
namespace {

std::string linkTarget(const std::string& path) {
    std::array<char, 4096> buffer{};
    // readlink writes no terminator, so the returned length bounds the string; a failure gives an
    // empty string.
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    return n < 0 ? std::string() : std::string(buffer.data(), static_cast<std::size_t>(n));
}

} // namespace

SymbolicLink::SymbolicLink(std::string path, const std::string& target)
    : path_(std::move(path)), target_(target) {
    struct stat existing {};
    // lstat looks at the link itself, so a dangling link from an earlier run is still found and
    // replaced.
    if (::lstat(path_.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            // errno is not set by this check, so EEXIST is passed explicitly.
            throwSystemError("Cannot create link " + path_, EEXIST);
        }
        if (::unlink(path_.c_str()) != 0) {
            throwSystemError("Cannot replace link " + path_);
        }
    }
    if (::symlink(target_.c_str(), path_.c_str()) != 0) {
        throwSystemError("Cannot create link " + path_);
    }
}

SymbolicLink::~SymbolicLink() {
    // Only our own link: another run may have taken the name over meanwhile.
    if (linkTarget(path_) == target_) {
        ::unlink(path_.c_str());
    }
}

} // namespace sim::line
