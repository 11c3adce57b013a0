/*
 * Returns the system's port list and asks the system again only when a watched folder's change
 * time differs from the one stamped at the last read.
 */
#include "device/CachedPorts.h"

#include <algorithm>
#include <sys/stat.h>

namespace device {

std::vector<timespec> CachedPorts::stamps() const {
    std::vector<timespec> times;
    for (const auto& folder : watched_) {
        struct stat info {};
        times.push_back(::stat(folder.c_str(), &info) == 0 ? info.st_mtim : timespec{});
    }
    return times;
}

std::vector<PortInfo> CachedPorts::ports() {
    const auto now = stamps();
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // No earlier read, or any time that differs, refreshes the list; this includes a folder that
    // appears or vanishes, since a missing one is stamped zero.
    if (!readAt_ || !std::equal(now.begin(), now.end(), readAt_->begin(), readAt_->end(), same)) {
        ports_ = system_.ports();
        readAt_ = now;
    }
    return ports_;
}

} // namespace device
