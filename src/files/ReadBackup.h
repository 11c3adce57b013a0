#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace files {

// The content a unit came in with must never be lost, so every completed Read,
// in the window and in the command-line program, is kept as a file of its own
// beside an index with one line per backup:
//   2024-05-01T12:00:00.123Z <TAB> COM1 (/dev/ttyS0) <TAB> sha-256 <TAB> file name
// The port field is escaped (\t \n \r \\ \xNN), so a port name cannot add
// a field or a line.
// Backups are only ever added; nothing here deletes or replaces an earlier one.
inline constexpr const char* kBackupIndexName = "index.txt";

// The user's data folder by the platform's rules: $XDG_DATA_HOME when it is
// an absolute path, else ~/.local/share; the backups live in
// torven-programmer/backups below it.
std::filesystem::path BackupFolder();
// The same rule over given values (null or empty when unset); BackupFolder()
// passes the environment and the account's home folder. Empty when neither
// names a folder.
std::filesystem::path BackupFolderFor(const char* xdgDataHome, const char* home);

struct KeptBackup {
    std::filesystem::path file;
    std::string sha256;
    std::string indexLine; // without its line end
};

// Writes the bytes to a new file named after the time (read-20240501T120000.123Z.bin,
// with -2, -3 ... when that name is taken) and appends its index line.
// Creates the folder when missing. When the index line cannot be added, the
// new file is removed again and no part of the line stays in the index, so
// the folder never holds a backup its index does not list. Throws
// image::FileError naming what failed and why.
KeptBackup KeepBackup(const std::filesystem::path& folder, std::span<const std::uint8_t> bytes,
                      const std::string& port, std::chrono::system_clock::time_point when);

} // namespace files
