#pragma once

#include <string>

namespace sim::line {

// A symbolic link to the device that lives as long as the service. A stale
// link from an earlier run is replaced; any other file in the way is an
// error rather than something to delete.
class SymbolicLink {
public:
    SymbolicLink(std::string path, const std::string& target);
    ~SymbolicLink();
    SymbolicLink(const SymbolicLink&) = delete;
    SymbolicLink& operator=(const SymbolicLink&) = delete;

private:
    std::string path_;
    std::string target_;
};

} // namespace sim::line
