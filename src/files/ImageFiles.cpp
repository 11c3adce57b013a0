#include "files/ImageFiles.h"

#include "files/RecordDecoder.h"
#include "files/RecordEncoder.h"
#include "files/RecordError.h"
#include "image/Cells.h"
#include "image/FileDescriptor.h"
#include "image/FileError.h"
#include "image/FullTransfer.h"
#include "image/WorkImage.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {
// What stands at a name where a file was expected, in the user's words.
std::string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "an unknown kind of file";
}

std::string NotRegular(mode_t mode) {
    return "not a regular file (" + KindOf(mode) + ")";
}

std::string FormatName(ImageFormat format) {
    return format == ImageFormat::IntelHex ? "Intel HEX" : "S-records";
}
} // namespace

ImageFile ReadImageFile(const std::filesystem::path& path) {
    // Looked at before it is opened: opening a FIFO waits for a writer that
    // may never come, and opening a device node can already act on the device.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw image::FileError("open", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw image::FileError("open", path, "it is " + NotRegular(info.st_mode));
    }
    // O_NONBLOCK and the second look cover whatever took the name since.
    const image::FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!opened.valid()) {
        throw image::FileError("open", path, errno);
    }
    const int fd = opened.get();
    if (::fstat(fd, &info) != 0) {
        throw image::FileError("open", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw image::FileError("open", path, "it is " + NotRegular(info.st_mode));
    }
    // One byte past the limit tells a file that runs past it.
    std::vector<std::uint8_t> content(kTextImageLimit + 1);
    const image::Transfer read = image::ReadFully(fd, content);
    if (read.error != 0) {
        throw image::FileError("read", path, read.error);
    }
    content.resize(read.done);
    ImageFile file;
    file.length = read.done;
    if (content.size() > kTextImageLimit) {
        file.length = std::max<std::uint64_t>(read.done, static_cast<std::uint64_t>(info.st_size));
        // Too long to be read as text: its start alone tells what it is meant to be.
        content.resize(kTextImageLimit);
        if (const auto begun = DetectImageFormat(content); begun != ImageFormat::Raw) {
            throw image::FileError("open", path,
                                   "it begins as " + FormatName(begun) + " but is " +
                                       std::to_string(file.length) +
                                       " bytes long; a text image is at most " +
                                       std::to_string(kTextImageLimit >> 20) + " MiB");
        }
    } else {
        file.format = DetectImageFormat(content);
    }
    if (file.format == ImageFormat::Raw) {
        content.resize(std::min(content.size(), image::kCells));
        file.bytes = std::move(content);
        return file;
    }
    try {
        file.bytes = DecodeRecordImage(content, file.format);
    } catch (const RecordError& error) {
        throw image::FileError("open", path, error.what());
    }
    return file;
}

namespace {
// The working file can be any size an editor left it; it goes across in
// pieces of this size, never whole, so memory stays small whatever its length.
constexpr std::size_t kCopyPiece = 64 * 1024;
// The new content's name until it is complete; mkstemp fills in the X's.
constexpr const char* kPendingName = ".torven-save-XXXXXX";

// As many links as the kernel itself follows before it gives up.
constexpr int kMaxLinks = 40;

// The file a save really replaces. Links are followed to the end of their
// chain, each relative one from its own folder, so every link stays as it is
// and only the file at the end gets the new content; a chain that ends at a
// name nothing stands at yet creates that file. Renaming over a FIFO, a
// device or a socket would silently swap it for a plain file, so anything but
// a regular file is refused.
std::filesystem::path SaveTarget(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return current;
            }
            throw image::FileError("save", path, errno);
        }
        if (S_ISREG(info.st_mode)) {
            return current;
        }
        if (!S_ISLNK(info.st_mode)) {
            throw image::FileError("save", path,
                                   current == path ? "it is " + NotRegular(info.st_mode)
                                                   : "it leads to " + current.string() +
                                                         ", which is " + NotRegular(info.st_mode));
        }
        if (links == kMaxLinks) {
            throw image::FileError("save", path, ELOOP);
        }
        std::error_code error;
        const auto next = std::filesystem::read_symlink(current, error);
        if (error) {
            throw image::FileError("save", path, error.value());
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
}

// A new content for a file, written beside it and renamed over it only when
// complete; until then, and on any failure, the old file stays as it was and
// the half-written one is removed.
//
// The toolkit's QSaveFile does not do here: with a file-size limit in force
// (the stand-in for a full disk) its commit() reports success and leaves the
// target cut short, and its temporary name, the target's plus six
// characters, does not fit beside a name of 250 characters.
class Replacement {
public:
    explicit Replacement(const std::filesystem::path& path)
        : path_(path), target_(SaveTarget(path)) {
        const auto folder =
            target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
        // Not built from the target's name: that may already be as long as a
        // name can be.
        pending_ = (folder / kPendingName).string();
        fd_.reset(::mkstemp(pending_.data()));
        if (!fd_.valid()) {
            pending_.clear();
            fail(errno);
        }
    }
    ~Replacement() {
        fd_.reset();
        if (!pending_.empty()) {
            ::unlink(pending_.c_str());
        }
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    void write(std::span<const std::uint8_t> bytes) {
        if (const image::Transfer written = image::WriteFully(fd_.get(), bytes);
            written.error != 0) {
            fail(written.error);
        }
    }

    void commit() {
        // A replaced file keeps its permissions; a new one gets the usual ones.
        struct stat existing {};
        mode_t mode = 0;
        if (::stat(target_.c_str(), &existing) == 0) {
            mode = existing.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd_.get(), mode) != 0 || ::fsync(fd_.get()) != 0) {
            fail(errno);
        }
        if (const int error = fd_.close(); error != 0) {
            fail(error);
        }
        if (::rename(pending_.c_str(), target_.c_str()) != 0) {
            fail(errno);
        }
        pending_.clear();
    }

private:
    [[noreturn]] void fail(int error) const { throw image::FileError("save", path_, error); }

    std::filesystem::path path_;
    std::filesystem::path target_;
    std::string pending_;
    image::FileDescriptor fd_;
};
} // namespace

void WriteImageFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    Replacement file(path);
    file.write(bytes);
    file.commit();
}

void WriteImageFile(const std::filesystem::path& path, const image::WorkImage& work) {
    Replacement file(path);
    for (std::uint64_t offset = 0;;) {
        const auto piece = work.bytes(offset, kCopyPiece);
        if (piece.empty()) {
            break;
        }
        file.write(piece);
        offset += piece.size();
    }
    file.commit();
}

void SaveImageFile(const std::filesystem::path& path, std::span<const std::uint8_t> image) {
    WriteImageFile(path, EncodeRecordImage(image, SaveFormatForName(path)));
}

} // namespace files
