#pragma once

#include <string>
#include <sys/types.h>

namespace device {

// Why a port cannot be used, in words a technician can act on, from the
// operating system's reason for refusing to open `device`. The device file is
// looked at for what the words need (the group that owns it).
std::string WhyPortCannotOpen(int osError, const std::string& device);

// The same for a caller that knows the device's group and whether the user is
// in it, so the wording can be tried for any group.
std::string PermissionDenied(const std::string& group, bool userInGroup);

// Where a port name leads, by the toolkit's rule: a name without "/" is a
// device in /dev ("ttyUSB0"), anything else a path as it stands.
std::string SystemLocation(const std::string& name);

// Why the open file `fd` is no serial port: "it is not a serial device (a FIFO)".
std::string NotASerialDevice(int fd);

inline constexpr const char* kPortBusy =
    "the port is in use by another program (another programmer window, torvenctl, a terminal "
    "program or a modem manager). Close that program, or choose another port.";

} // namespace device
