/*
 * UserFolder reads HOME, or the account's home folder when HOME is empty, and the XDG variable for
 * the kind. UserFolderFor then picks the base and appends the product folder and the name, reading
 * no environment itself.
 */
#include "image/UserFolders.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace image {

namespace {
constexpr const char* kProductFolder = "torven-programmer";
} // namespace

std::filesystem::path UserFolderFor(UserData kind, const char* xdgValue, const char* home,
                                    std::string_view name) {
    std::filesystem::path base;
    // An XDG value "/x" with the name "backups" gives /x/torven-programmer/backups.
    if (xdgValue != nullptr && xdgValue[0] == '/') {
        base = xdgValue;
    } else if (home != nullptr && home[0] != '\0') {
        base =
            std::filesystem::path(home) / ".local" / (kind == UserData::Data ? "share" : "state");
    } else {
        return {};
    }
    return base / kProductFolder / name;
}

std::filesystem::path UserFolder(UserData kind, std::string_view name) {
    const char* home = ::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* account = ::getpwuid(::getuid());
        // With no account entry, home stays null and UserFolderFor returns an empty path.
        home = account != nullptr ? account->pw_dir : nullptr;
    }
    return UserFolderFor(
        kind, ::getenv(kind == UserData::Data ? "XDG_DATA_HOME" : "XDG_STATE_HOME"), home, name);
}

} // namespace image
