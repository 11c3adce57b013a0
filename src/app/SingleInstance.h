#pragma once

#include <QLockFile>

#include <filesystem>
#include <string>

namespace app {

// One programmer per temporary folder: a second copy would replace the first
// one's working image under its feet. The lock lives beside polo.tmp and is
// released when the process ends, however it ends.
class SingleInstance {
public:
    enum class Result {
        Acquired,
        AlreadyRunning,
        // The copy that holds the lock is gone, but its lock cannot be taken
        // over: it belongs to another user in a folder where only its owner
        // may remove it (the shared /tmp when TMPDIR is unset).
        LeftBehind,
        Failed
    };

    explicit SingleInstance(const std::filesystem::path& workFile);
    Result acquire();
    // What the user must read when acquire() neither acquired nor found
    // another copy running: the lock file's name, why, and what to do.
    const std::string& failure() const { return failure_; }

private:
    QLockFile lock_;
    std::string lockPath_;
    std::string failure_;
};

} // namespace app
