#include "files/HistoryJournal.h"

#include "files/HistoryJson.h"
#include "image/FileError.h"
#include "image/FullTransfer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {
// The last entries of the file hold the highest id; this much of its end
// holds well over a hundred of them.
constexpr off_t kTailBytes = 64 * 1024;
// Longer numbers than this are no id of ours.
constexpr std::size_t kMaxIdDigits = 18;

off_t SizeOf(int fd, const std::filesystem::path& file) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        throw image::FileError("read", file, errno);
    }
    return info.st_size;
}

// The highest numeric id among the whole lines of `text`; 0 when none.
long long HighestId(const std::string& text) {
    long long highest = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const auto parsed = ParseHistoryLine(std::string_view(text).substr(start, end - start));
        if (!parsed || !parsed->entry) {
            continue;
        }
        const std::string& id = parsed->entry->id;
        if (!id.empty() && id.size() <= kMaxIdDigits &&
            std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            highest = std::max(highest, std::stoll(id));
        }
    }
    return highest;
}
} // namespace

HistoryJournal::HistoryJournal(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    if (error) {
        throw image::FileError("create", file_.parent_path(), error.value());
    }
    fd_.reset(::open(file_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (!fd_.valid()) {
        throw image::FileError("open", file_, errno);
    }
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            throw image::FileError("lock", file_, errno);
        }
    }
}

// Closing the file lets go of its lock.
HistoryJournal::~HistoryJournal() = default;

std::string HistoryJournal::readFrom(off_t start) const {
    const off_t size = SizeOf(fd_.get(), file_);
    std::string text(static_cast<std::size_t>(size - start), '\0');
    const image::Transfer read = image::ReadFully(
        fd_.get(), std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()), start);
    if (read.error != 0) {
        throw image::FileError("read", file_, read.error);
    }
    text.resize(read.done);
    return text;
}

std::string HistoryJournal::nextId() const {
    const off_t size = SizeOf(fd_.get(), file_);
    const off_t start = std::max<off_t>(0, size - kTailBytes);
    std::string tail = readFrom(start);
    if (start > 0) {
        // The tail's first line is most likely cut by where it starts.
        const auto end = tail.find('\n');
        tail.erase(0, end == std::string::npos ? tail.size() : end + 1);
    }
    long long highest = HighestId(tail);
    if (highest == 0 && start > 0) {
        // No entry near the end (a long run of prune records or damage):
        // the whole file decides.
        highest = HighestId(readFrom(0));
    }
    return std::to_string(highest + 1);
}

void HistoryJournal::append(const std::string& line) {
    const off_t size = SizeOf(fd_.get(), file_);
    char last = '\n';
    if (size > 0 && ::pread(fd_.get(), &last, 1, size - 1) != 1) {
        throw image::FileError("read", file_, errno);
    }
    std::string text;
    text.reserve(line.size() + 2);
    if (last != '\n') {
        text.push_back('\n');
    }
    text.append(line);
    text.push_back('\n');
    // One write, so a reader never sees half a line of a program still at
    // it; the lock keeps every other writer away until it is done.
    ssize_t written;
    do {
        written = ::write(fd_.get(), text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    int error = written < 0 ? errno : 0;
    if (written >= 0 && static_cast<std::size_t>(written) < text.size()) {
        // A full disk or a file size limit cuts a write short; a second try
        // gives the system's reason, or ends the line when the cut was a
        // passing one (the lock still keeps other writers out).
        const std::size_t rest = text.size() - static_cast<std::size_t>(written);
        const ssize_t again = ::write(fd_.get(), text.data() + written, rest);
        if (again < 0 || static_cast<std::size_t>(again) != rest) {
            error = again < 0 ? errno : ENOSPC;
        }
    }
    if (error == 0 && ::fdatasync(fd_.get()) != 0) {
        error = errno;
    }
    if (error != 0) {
        // Part of a line is no entry and would run into the next one; nobody
        // else has appended meanwhile, as the lock is still held.
        (void)::ftruncate(fd_.get(), size);
        throw image::FileError("write", file_, error);
    }
}

} // namespace files
