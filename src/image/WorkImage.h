#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace image {

// The working image: the program's one copy of the device's 256 EEPROM bytes,
// held in a file that stays open from start-up to shut-down (closed only while
// the external editor has it). Offset n holds the byte at device address
// $0400 + n. Nothing is cached: every operation goes to the file, so whatever
// the editor left there is what the next command sees.
//
// Every failure throws FileError naming the file and the system's reason.
class WorkImage {
public:
    explicit WorkImage(std::filesystem::path path);
    ~WorkImage();
    WorkImage(const WorkImage&) = delete;
    WorkImage& operator=(const WorkImage&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool isOpen() const { return fd_ >= 0; }

    // Start-up: removes whatever stands at the name (a file left by an earlier
    // run, or a link planted there), creates the file anew without following
    // links, and fills it with 256 bytes of 0xFF.
    void create();

    // What the file holds now, whatever its length: an editor may have left
    // more or fewer than 256 bytes.
    std::vector<std::uint8_t> bytes() const;
    // Up to `count` bytes from offset `from`, fewer or none at the end of the
    // file: a part of a file that an editor may have made larger than memory.
    std::vector<std::uint8_t> bytes(std::uint64_t from, std::size_t count) const;
    // Makes the file exactly these bytes: written from offset 0, then cut to
    // their length, so nothing an editor appended survives.
    void replace(std::span<const std::uint8_t> bytes);

    // Releases the file for the external editor; a closed image stays closed.
    void close();
    // Opens the file again, as the editor left it (created empty if it is gone).
    void reopen();
    // Shut-down: closes the file and deletes it if it is still there. Only a
    // file this object created is deleted, never one it failed to replace.
    void remove();

private:
    void requireOpen(const char* action) const;
    std::uint64_t length() const;

    std::filesystem::path path_;
    int fd_ = -1;
    bool created_ = false;
};

} // namespace image
