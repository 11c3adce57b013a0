#pragma once

#include "image/FileDescriptor.h"

#include <filesystem>
#include <string>

namespace files {

// The history file held under its lock (flock), so that the window and
// torvenctl, each on its own port, can append at the same moment and no
// line is torn or lost, and two entries never take the same id.
class HistoryJournal {
public:
    // Opens the file for appending, creating it and its folder, and waits
    // for the lock. Throws image::FileError.
    explicit HistoryJournal(std::filesystem::path file);
    ~HistoryJournal();
    HistoryJournal(const HistoryJournal&) = delete;
    HistoryJournal& operator=(const HistoryJournal&) = delete;

    // One more than the highest entry id in the file; "1" for the first.
    std::string nextId() const;
    // The line and its line end in one write. A line torn by an earlier crash
    // is ended first, so it cannot swallow this one. On failure no part of
    // the line stays. Throws image::FileError.
    void append(const std::string& line);

private:
    std::string readFrom(off_t start) const;

    std::filesystem::path file_;
    image::FileDescriptor fd_;
};

} // namespace files
