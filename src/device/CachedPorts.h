#pragma once

#include "device/PortList.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

namespace device {

// The system's ports, asked of the system again only when they may have
// changed. A command looks a port up several times (its note, other ports'
// notes, its history entry), and asking the system takes milliseconds each
// time. A port that comes or goes adds or removes its node in /dev and its
// link in /dev/serial/by-id, and so changes those folders' times: while
// neither has changed, the list is the one read last.
class CachedPorts : public PortList {
public:
    explicit CachedPorts(PortList& system,
                         std::vector<std::filesystem::path> watched = {"/dev", "/dev/serial/by-id"})
        : system_(system), watched_(std::move(watched)) {}

    std::vector<PortInfo> ports() override;

private:
    // The watched folders' change times, a missing one as zero.
    std::vector<timespec> stamps() const;

    PortList& system_;
    std::vector<std::filesystem::path> watched_;
    std::optional<std::vector<timespec>> readAt_;
    std::vector<PortInfo> ports_;
};

} // namespace device
