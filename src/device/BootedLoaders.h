#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace device {

// Which loader Boot sends, and which one a write expects to find.
enum class Loader { Standard, Fast };

// Which loader the last Boot started on a port's unit. A write goes to the
// unit the way that loader takes it, whatever is chosen for the next Boot:
// the standard loader's "W", or the fast loader's frames (which has no "W").
class BootedLoaders {
public:
    virtual ~BootedLoaders() = default;
    // Nothing when no Boot on this port is known to have succeeded.
    virtual std::optional<Loader> find(const std::string& device) = 0;
    virtual void remember(const std::string& device, std::optional<Loader> loader) = 0;
};

// For as long as the program runs.
class BootedLoadersInMemory : public BootedLoaders {
public:
    std::optional<Loader> find(const std::string& device) override;
    void remember(const std::string& device, std::optional<Loader> loader) override;

private:
    std::map<std::string, Loader> loaders_;
};

// In the user's state folder, one file per port named like the notes of
// unfinished writes, so that torvenctl knows a unit the window booted with
// the fast loader, and the other way round:
//   $XDG_STATE_HOME/torven-programmer/fast-loader/%2Fdev%2FttyUSB0
// Only a fast Boot leaves a file; any other Boot removes it. Keeping it is a
// convenience, never a safety: a unit whose fast Boot was not remembered
// gets the standard "W", which the fast loader ignores, and the write ends
// with no answer before any cell changes.
class BootedLoaderFolder : public BootedLoaders {
public:
    explicit BootedLoaderFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::optional<Loader> find(const std::string& device) override;
    void remember(const std::string& device, std::optional<Loader> loader) override;

private:
    std::filesystem::path folder_;
    std::set<std::string> standardBoots_; // by this program, for as long as it runs
};

// The folder by the platform's rules, beside the notes of unfinished writes.
std::filesystem::path BootedLoadersFolder();

} // namespace device
