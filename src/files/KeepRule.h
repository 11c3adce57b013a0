#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace files {

// Which read backups are kept: every one younger than `days`, and the newest
// `perPort` of each port (either is enough). Nothing for either means no
// limit, so every backup is kept. Whatever the rule, the last backup taken
// before a write on each port stays.
struct KeepRule {
    std::optional<int> days = 30;
    std::optional<int> perPort = 100;
};

// The rule is set in a small file, $XDG_CONFIG_HOME/torven-programmer/backups.conf
// (default ~/.config/...), with lines "keep-days = 30" and
// "keep-per-port = 100" ("all" for no limit, "#" starts a comment), and
// the environment's TORVEN_KEEP_DAYS and TORVEN_KEEP_PER_PORT override it.
inline constexpr const char* kKeepRuleFileName = "backups.conf";
inline constexpr const char* kKeepDaysVariable = "TORVEN_KEEP_DAYS";
inline constexpr const char* kKeepPerPortVariable = "TORVEN_KEEP_PER_PORT";

// The file's place over given values (null or empty when unset); empty
// when neither names a folder.
std::filesystem::path KeepRuleFileFor(const char* xdgConfigHome, const char* home);

// The defaults, then the file's settings when it exists, then the given
// variables' values (null when unset). Throws std::runtime_error (or
// image::FileError for the file) naming the setting at fault, so a mistyped
// rule removes nothing.
KeepRule ReadKeepRule(const std::filesystem::path& file, const char* days, const char* perPort);
// The same from this program's environment.
KeepRule ReadKeepRule();

// "every backup of the last 30 days and the last 100 of each port"
std::string DescribeKeepRule(const KeepRule& rule);

} // namespace files
