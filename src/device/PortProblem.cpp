/*
 * Turns the errno from opening a serial device into advice: a missing device, a busy port, or a
 * permission refusal. A refusal is worded by the group owning the device file and whether the user
 * belongs to it. Other errors fall back to the C library's message. SystemLocation maps bare names
 * into /dev, and NotASerialDevice names the kind of file opened instead of a terminal.
 */
#include "device/PortProblem.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace device {

namespace {
// The name of the group that owns the device file, or its number.
std::string OwningGroup(const std::string& device, gid_t& gid) {
    struct stat info {};
    // A device that cannot be looked at gives an empty name and leaves gid untouched, which the
    // caller reads as no group known.
    if (::stat(device.c_str(), &info) != 0) {
        return {};
    }
    gid = info.st_gid;
    // A gid without a group entry is shown as its number, such as "20".
    if (const group* entry = ::getgrgid(info.st_gid)) {
        return entry->gr_name;
    }
    return std::to_string(info.st_gid);
}

bool InGroup(gid_t gid) {
    // The effective group is checked on its own, since getgroups need not list it.
    if (::getegid() == gid) {
        return true;
    }
    // With size 0, getgroups returns only the count. The second call must return that same count,
    // so a list that changed between the calls reads as not a member.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0 && ::getgroups(count, groups.data()) == count) {
        for (gid_t member : groups) {
            if (member == gid) {
                return true;
            }
        }
    }
    return false;
}
} // namespace

std::string SystemLocation(const std::string& name) {
    // "ttyUSB0" becomes "/dev/ttyUSB0", while "./ttyUSB0" and "/dev/pts/3" stand as they are.
    return name.find('/') == std::string::npos ? "/dev/" + name : name;
}

std::string NotASerialDevice(int fd) {
    struct stat info {};
    std::string what = "a file of another kind";
    // When fstat fails, the wording "a file of another kind" stays.
    if (::fstat(fd, &info) == 0) {
        if (S_ISREG(info.st_mode)) {
            what = "a regular file";
        } else if (S_ISDIR(info.st_mode)) {
            what = "a directory";
        } else if (S_ISFIFO(info.st_mode)) {
            what = "a FIFO";
        } else if (S_ISSOCK(info.st_mode)) {
            what = "a socket";
        } else if (S_ISCHR(info.st_mode)) {
            // The wording takes it that a character device reaching here was already found to be
            // no terminal.
            what = "a device that is no terminal";
        } else if (S_ISBLK(info.st_mode)) {
            what = "a block device";
        }
    }
    return "it is not a serial device (" + what +
           "). Choose a serial port: the Setup menu lists "
           "them (torvenctl ports on the command line).";
}

std::string PermissionDenied(const std::string& group, bool userInGroup) {
    if (group.empty()) {
        return "permission denied: your user may not open this device.";
    }
    // The user is in the owning group yet was refused, so the group's own permission bits deny
    // access, and joining the group again would not help.
    if (userInGroup) {
        return "permission denied, although your user is in the group \"" + group +
               "\" that owns the device: the device allows that group no access. Ask an "
               "administrator to give the group read and write access to it.";
    }
    return "permission denied: to use the port your user must be in the group \"" + group +
           "\" that owns the device. Join it with\n  sudo adduser $USER " + group +
           "\nthen log out and in again.";
}

std::string WhyPortCannotOpen(int osError, const std::string& device) {
    switch (osError) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return "there is no such device. Check that the adapter is plugged in and choose a "
               "port that is there: the Setup menu lists them (torvenctl ports on the command "
               "line).";
    case EACCES:
    case EPERM: {
        gid_t gid = 0;
        const std::string group = OwningGroup(device, gid);
        // With no group known, the generic wording is chosen and membership is never asked.
        return PermissionDenied(group, !group.empty() && InGroup(gid));
    }
    case EBUSY:
    case EWOULDBLOCK:
        return kPortBusy;
    default:
        return std::strerror(osError);
    }
}

} // namespace device
