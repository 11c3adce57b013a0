/*
 * Creates a temporary test folder through QTemporaryDir under the system temp path, and the folder
 * is removed with that object. The destructor first gives the owner full permissions throughout
 * the tree so the removal can succeed. Helpers read and write whole binary files, make a FIFO or a
 * bound Unix socket file, and build a byte ramp.
 */
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testing_support {

namespace {
// A test may take a folder's permissions away to make a write fail; the
// folder, and what it holds, must still go afterwards.
void MakeRemovable(const std::filesystem::path& folder) {
    // Errors are collected and ignored: a folder that cannot be listed or changed is left as it
    // is.
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (std::filesystem::directory_iterator entry(folder, ignored), end; entry != end;
         entry.increment(ignored)) {
        // Symlinks to folders are not followed, so only the temporary tree itself gets its
        // permissions changed.
        if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
            MakeRemovable(entry->path());
        }
    }
}
} // namespace

TempFolder::TempFolder() : folder_(QDir::tempPath() + "/torven-test-XXXXXX") {
    if (!folder_.isValid()) {
        throw std::runtime_error("Cannot create a temporary folder in " +
                                 QDir::tempPath().toStdString() + ": " +
                                 folder_.errorString().toStdString());
    }
    // encodeName gives the path in the local file-name encoding before it becomes a
    // std::filesystem path.
    path_ = QFile::encodeName(folder_.path()).toStdString();
}

// QTemporaryDir removes the folder once this has run.
TempFolder::~TempFolder() {
    MakeRemovable(path_);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out) {
        throw std::runtime_error("Cannot write " + path.string());
    }
}

void MakeFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("Cannot make the FIFO " + path.string() + ": " +
                                 std::strerror(errno));
    }
}

void MakeSocket(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    // sun_path must also hold the terminating zero, so a name exactly as long as sun_path is
    // refused too.
    if (name.size() >= sizeof address.sun_path) {
        throw std::runtime_error("The socket name " + name + " is too long");
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved before close can change it.
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("Cannot make the socket " + name + ": " + std::strerror(error));
    }
    ::close(fd);
}

std::vector<std::uint8_t> Ramp(std::size_t length, std::uint8_t start) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        // The sum wraps modulo 256: Ramp(4, 254) gives 254, 255, 0, 1.
        bytes[i] = static_cast<std::uint8_t>(start + i);
    }
    return bytes;
}

} // namespace testing_support
