#pragma once

#include <filesystem>
#include <string_view>

namespace image {

// What the programs keep for the user between runs, in the folders the
// platform's rules give: the read backups are data the user may want back
// years later, the interrupted-write notes are state of the bench.
enum class UserData {
    Data,  // $XDG_DATA_HOME, else ~/.local/share
    State, // $XDG_STATE_HOME, else ~/.local/state
};

// <base>/torven-programmer/<name> over the given values (null or empty when
// unset); a relative XDG value is invalid by the rules and ignored. Empty
// when neither names a folder.
std::filesystem::path UserFolderFor(UserData kind, const char* xdgValue, const char* home,
                                    std::string_view name);
// The same from the environment, with the account's home folder when HOME
// is unset.
std::filesystem::path UserFolder(UserData kind, std::string_view name);

} // namespace image
