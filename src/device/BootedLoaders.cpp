/*
 * Records which loader the last successful Boot started on each port, either in a map for the run
 * or in a state folder. The folder keeps a file for each fast Boot, which other runs see, and a
 * set for this run's standard Boots; find checks the file before the set.
 */
#include "device/BootedLoaders.h"

#include "device/InterruptedWriteFolder.h"
#include "image/UserFolders.h"

#include <fstream>
#include <system_error>

namespace device {

namespace {
constexpr const char* kFastLoaderFolder = "fast-loader";
} // namespace

std::optional<Loader> BootedLoadersInMemory::find(const std::string& device) {
    // Keys pass through CanonicalDevice, so two names it maps alike share one entry.
    const auto it = loaders_.find(CanonicalDevice(device));
    return it == loaders_.end() ? std::nullopt : std::optional<Loader>(it->second);
}

void BootedLoadersInMemory::remember(const std::string& device, std::optional<Loader> loader) {
    if (loader) {
        loaders_[CanonicalDevice(device)] = *loader;
    } else {
        loaders_.erase(CanonicalDevice(device));
    }
}

std::optional<Loader> BootedLoaderFolder::find(const std::string& device) {
    // An empty folder path turns the store off: find knows nothing and remember does nothing.
    if (folder_.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    if (std::filesystem::exists(folder_ / PortFileName(device), error)) {
        return Loader::Fast;
    }
    // A standard Boot leaves no file; this program knows of its own. The
    // file wins: another program may have sent the fast loader since.
    if (const auto own = standardBoots_.find(device); own != standardBoots_.end()) {
        return Loader::Standard;
    }
    return std::nullopt;
}

void BootedLoaderFolder::remember(const std::string& device, std::optional<Loader> loader) {
    if (folder_.empty()) {
        return;
    }
    const auto file = folder_ / PortFileName(device);
    std::error_code error;
    if (loader == Loader::Standard) {
        standardBoots_.insert(device);
    } else {
        standardBoots_.erase(device);
    }
    // No loader, or the standard one, removes the file; a removal error is ignored, as it is when
    // there was no file.
    if (loader != Loader::Fast) {
        std::filesystem::remove(file, error);
        return;
    }
    std::filesystem::create_directories(folder_, error);
    std::ofstream out(file, std::ios::trunc);
    out << "The last Boot on " << CanonicalDevice(device) << " sent the fast loader.\n";
}

std::filesystem::path BootedLoadersFolder() {
    return image::UserFolder(image::UserData::State, kFastLoaderFolder);
}

} // namespace device
