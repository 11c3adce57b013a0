#pragma once

#include "device/InterruptedWrites.h"

#include <filesystem>
#include <sys/types.h>

namespace device {

// Interrupted-write notes as files, one per port, in the user's state folder,
// so the window and torvenctl, and a later run of either after a crash or a
// kill, all see the same note:
//   $XDG_STATE_HOME/torven-programmer/interrupted-writes/%2Fdev%2FttyUSB0
// (default ~/.local/state). Each is a few lines of text a technician can read.
class InterruptedWriteFolder : public InterruptedWrites {
public:
    explicit InterruptedWriteFolder(std::filesystem::path folder);
    ~InterruptedWriteFolder() override;
    InterruptedWriteFolder(const InterruptedWriteFolder&) = delete;
    InterruptedWriteFolder& operator=(const InterruptedWriteFolder&) = delete;

    std::optional<InterruptedWrite> find(const std::string& device) override;
    bool begin(const std::string& device, std::string& reason) override;
    void confirmed(int offset) override;
    bool finished(std::string& reason) override;
    bool clear(const std::string& device, std::string& reason) override;

    // Where the note for this device lives.
    std::filesystem::path noteFile(const std::string& device) const;

private:
    std::filesystem::path folder_;
    std::filesystem::path current_; // the note of the write under way
    int fd_ = -1;
    off_t lastField_ = 0; // where in it the last confirmed offset stands
};

// The folder by the platform's rules: $XDG_STATE_HOME when it is an absolute
// path, else ~/.local/state, then torven-programmer/interrupted-writes.
// Empty when neither names a folder.
std::filesystem::path InterruptedWritesFolder();
std::filesystem::path InterruptedWritesFolderFor(const char* xdgStateHome, const char* home);

// The port's device with every link resolved, so a second name of the same
// port finds the same note; the name as given when it does not resolve.
std::string CanonicalDevice(const std::string& device);

// One file name per port: its canonical device with '/' and '%' escaped, so
// that no two devices share one (/dev/ttyUSB0 gives %2Fdev%2FttyUSB0).
std::string PortFileName(const std::string& device);

} // namespace device
