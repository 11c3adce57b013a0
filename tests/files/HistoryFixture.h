#pragma once

#include "files/HistoryStore.h"
#include "files/ReadBackup.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>

namespace testing_support {

// An environment variable of the test's own process, put back afterwards;
// TZ is taken up at once.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
        ::tzset();
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
        ::tzset();
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// 2024-05-01 12:00:00.123 UTC
inline const std::chrono::system_clock::time_point kNoonMay1 =
    std::chrono::system_clock::time_point{std::chrono::seconds{1714564800}} +
    std::chrono::milliseconds{123};

// A command on a port as the programs record it, before the store adds
// its id and local time.
inline files::HistoryEntry CommandEntry(const std::string& device,
                                        std::chrono::system_clock::time_point when,
                                        const std::string& command = files::history::kRead,
                                        const std::string& reason = files::history::kRead) {
    files::HistoryEntry entry;
    entry.when = when;
    entry.program = files::history::kTorvenctl;
    entry.port.device = device;
    entry.loader = files::history::kStandardLoader;
    entry.command = command;
    entry.reason = reason;
    entry.outcome = files::history::kDone;
    return entry;
}

// A data folder's backups and history, as the programs keep them.
struct HistoryFolder {
    TempFolder temp;
    std::filesystem::path backups = temp / "torven-programmer" / "backups";

    std::string append(const files::HistoryEntry& entry) {
        const files::Appended appended = files::AppendHistory(backups, entry);
        EXPECT_TRUE(appended.ok()) << appended.error;
        return appended.id;
    }

    // A completed read of `bytes`: its backup file and index line, and its
    // entry naming them.
    std::string keepRead(const std::string& device, std::chrono::system_clock::time_point when,
                         const std::vector<std::uint8_t>& bytes,
                         const std::string& reason = files::history::kRead) {
        const files::KeptBackup kept = files::KeepBackup(backups, bytes, device, when);
        files::HistoryEntry entry = CommandEntry(device, when, files::history::kRead, reason);
        entry.sha256Before = entry.sha256After = kept.sha256;
        entry.backup = files::NamedFile{kept.file.filename().string(), kept.sha256};
        return append(entry);
    }

    files::HistoryLog read() const { return files::ReadHistory(backups); }
};

} // namespace testing_support
