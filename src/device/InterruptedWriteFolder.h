#pragma once

#include "device/InterruptedWrites.h"
#include "device/PortIdentity.h"
#include "device/PortList.h"
#include "image/FileDescriptor.h"

#include <filesystem>
#include <sys/types.h>

namespace device {

// Interrupted-write notes as files, one per write, in the user's state
// folder, so the window and torvenctl, and a later run of either after a
// crash or a kill, all see the same note:
//   $XDG_STATE_HOME/torven-programmer/interrupted-writes/%2Fdev%2FttyUSB0
// (default ~/.local/state). Each is a few lines of text a technician can
// read. A note stands for every port that matches any of what it recorded:
// the device, the name the user chose, a by-id name that leads to the port
// now, or the adapter's serial number.
class InterruptedWriteFolder : public InterruptedWrites {
public:
    // `ports` tells adapters' serial numbers (none when null); `byIdFolder`
    // is where the system keeps the ports' stable names.
    explicit InterruptedWriteFolder(std::filesystem::path folder, PortList* ports = nullptr,
                                    std::filesystem::path byIdFolder = kSerialByIdFolder);
    ~InterruptedWriteFolder() override;
    InterruptedWriteFolder(const InterruptedWriteFolder&) = delete;
    InterruptedWriteFolder& operator=(const InterruptedWriteFolder&) = delete;

    std::optional<InterruptedWrite> find(const std::string& device) override;
    std::vector<InterruptedWrite> others(const std::string& device) override;
    image::Status begin(const std::string& device) override;
    void confirmed(int offset) override;
    image::Status finished() override;
    image::Status clear(const std::string& device) override;

    // Where the note of a write begun on this device goes.
    std::filesystem::path noteFile(const std::string& device) const;
    // What identifies the port now.
    PortIdentity identify(const std::string& device);

private:
    struct StoredNote {
        std::filesystem::path file;
        InterruptedWrite note;
    };
    std::vector<StoredNote> notes() const;

    std::filesystem::path folder_;
    PortList* ports_;
    std::filesystem::path byIdFolder_;
    std::filesystem::path current_; // the note of the write under way
    image::FileDescriptor fd_;
    off_t lastField_ = 0; // where in it the last confirmed offset stands
};

// Whether the note stands for the port so identified.
bool NoteMatches(const InterruptedWrite& note, const PortIdentity& port);

// The note's text as stored, and read back: a field that does not read as
// what it should be is shown as unknown, never as something else.
std::string NoteText(const InterruptedWrite& note);
InterruptedWrite ParseNote(const std::string& text);

// The folder by the platform's rules: $XDG_STATE_HOME when it is an absolute
// path, else ~/.local/state, then torven-programmer/interrupted-writes.
// Empty when neither names a folder.
std::filesystem::path InterruptedWritesFolder();
std::filesystem::path InterruptedWritesFolderFor(const char* xdgStateHome, const char* home);

// One file name per port: its canonical device with '/' and '%' escaped, so
// that no two devices share one (/dev/ttyUSB0 gives %2Fdev%2FttyUSB0).
std::string PortFileName(const std::string& device);

} // namespace device
