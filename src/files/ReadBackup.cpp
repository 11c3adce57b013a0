#include "files/ReadBackup.h"

#include "files/Sha256.h"
#include "image/FileDescriptor.h"
#include "image/FileError.h"
#include "image/FullTransfer.h"
#include "image/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {
constexpr const char* kBackupsFolder = "backups";
// Enough for every Read of a busy day in one millisecond; past that the clock
// is wrong and a clear error beats an endless search.
constexpr int kMaxSameStamp = 1000;

struct Stamp {
    std::string forIndex; // 2024-05-01T12:00:00.123Z
    std::string forName;  // 20240501T120000.123Z
};

// UTC, so the order of the names is the order of the reads whatever the
// time zone of the PC that made them.
Stamp MakeStamp(std::chrono::system_clock::time_point when) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char index[32];
    char name[32];
    std::strftime(index, sizeof index, "%Y-%m-%dT%H:%M:%S", &utc);
    std::strftime(name, sizeof name, "%Y%m%dT%H%M%S", &utc);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis % 1000));
    return {std::string(index) + fraction, std::string(name) + fraction};
}

// The port's name comes from the system or the user and may hold anything. In
// the index it is escaped (\t \n \r \\ and \xNN for other control
// characters), so one backup is always one line of four tab-separated fields.
std::string EscapedField(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char code[5];
                std::snprintf(code, sizeof code, "\\x%02X", byte);
                escaped += code;
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t size,
              const std::filesystem::path& file) {
    if (const image::Transfer written = image::WriteFully(fd, std::span(data, size));
        written.error != 0) {
        throw image::FileError("write", file, written.error);
    }
}

// A new file, never one that is already there: O_EXCL makes two programs that
// keep a backup in the same millisecond take different names.
std::filesystem::path CreateBackupFile(const std::filesystem::path& folder, const Stamp& stamp,
                                       std::span<const std::uint8_t> bytes) {
    for (int attempt = 1; attempt <= kMaxSameStamp; ++attempt) {
        const std::string suffix = attempt == 1 ? "" : "-" + std::to_string(attempt);
        const auto file = folder / ("read-" + stamp.forName + suffix + ".bin");
        image::FileDescriptor fd(
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd.valid()) {
            if (errno == EEXIST) {
                continue;
            }
            throw image::FileError("create", file, errno);
        }
        try {
            WriteAll(fd.get(), bytes.data(), bytes.size(), file);
            if (::fsync(fd.get()) != 0) {
                throw image::FileError("write", file, errno);
            }
            if (const int error = fd.close(); error != 0) {
                throw image::FileError("write", file, error);
            }
        } catch (...) {
            // Half a backup is no backup; the name goes back to the next try.
            fd.reset();
            ::unlink(file.c_str());
            throw;
        }
        return file;
    }
    throw image::FileError("create", folder / ("read-" + stamp.forName + ".bin"),
                           "every name for this time is taken");
}

void AppendIndexLine(const std::filesystem::path& folder, const std::string& line) {
    const auto index = folder / kBackupIndexName;
    image::FileDescriptor opened(
        ::open(index.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (!opened.valid()) {
        throw image::FileError("open", index, errno);
    }
    const int fd = opened.get();
    // One write per line: with O_APPEND two programs' lines never interleave.
    const std::string text = line + "\n";
    const image::Transfer written = image::WriteFully(
        fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    const std::size_t done = written.done;
    if (const int error = written.error; error != 0) {
        // Part of a line would run into the next one and spoil both; it is
        // cut off again unless another program has appended behind it.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        struct stat info {};
        if (done > 0 && end >= static_cast<off_t>(done) && ::fstat(fd, &info) == 0 &&
            info.st_size == end) {
            (void)::ftruncate(fd, end - static_cast<off_t>(done));
        }
        throw image::FileError("write", index, error);
    }
    if (const int error = opened.close(); error != 0) {
        throw image::FileError("write", index, error);
    }
}
} // namespace

std::filesystem::path BackupFolderFor(const char* xdgDataHome, const char* home) {
    return image::UserFolderFor(image::UserData::Data, xdgDataHome, home, kBackupsFolder);
}

std::filesystem::path BackupFolder() {
    return image::UserFolder(image::UserData::Data, kBackupsFolder);
}

KeptBackup KeepBackup(const std::filesystem::path& folder, std::span<const std::uint8_t> bytes,
                      const std::string& port, std::chrono::system_clock::time_point when) {
    if (folder.empty()) {
        throw image::FileError("keep", "a backup", "neither XDG_DATA_HOME nor HOME names a folder");
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw image::FileError("create", folder, error.value());
    }
    const Stamp stamp = MakeStamp(when);
    KeptBackup kept;
    kept.file = CreateBackupFile(folder, stamp, bytes);
    kept.sha256 = Sha256Hex(bytes);
    kept.indexLine = stamp.forIndex + "\t" + EscapedField(port) + "\t" + kept.sha256 + "\t" +
                     kept.file.filename().string();
    try {
        AppendIndexLine(folder, kept.indexLine);
    } catch (const image::FileError& error) {
        // A backup the index does not list is one nobody will find or trust;
        // it goes, and the failure is told as it was.
        if (::unlink(kept.file.c_str()) != 0) {
            const int removeError = errno;
            throw image::FileError(
                "keep", kept.file,
                std::string(error.what()) +
                    "; the backup file could not be removed either: " + std::strerror(removeError));
        }
        throw;
    }
    return kept;
}

} // namespace files
