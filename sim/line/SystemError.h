#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace sim::line {

// "Cannot open /dev/ptmx: Permission denied": what was attempted, on what,
// and the system's reason from errno.
[[noreturn]] inline void throwSystemError(const std::string& what, int error = errno) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

} // namespace sim::line
