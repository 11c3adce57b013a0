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
    enum class Result { Acquired, AlreadyRunning, Failed };

    explicit SingleInstance(const std::filesystem::path& workFile);
    Result acquire();
    // Why acquire() failed, with the lock file's name.
    const std::string& failure() const { return failure_; }

private:
    QLockFile lock_;
    std::string lockPath_;
    std::string failure_;
};

} // namespace app
