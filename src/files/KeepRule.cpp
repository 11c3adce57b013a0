/*
 * Builds the backup keep rule in three layers: the KeepRule defaults, then each setting line of
 * the config file, then the two environment variables, with each layer overwriting only the limits
 * it names. Every malformed line or value throws, naming its line number or variable, so a caller
 * gets either a complete rule or none. The file's place follows the XDG config rule, and falls
 * back to the account's home folder when HOME is unset.
 */
#include "files/KeepRule.h"

#include "files/TextFile.h"
#include "image/FileError.h"

#include <charconv>
#include <pwd.h>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

namespace files {

namespace {
constexpr const char* kProductFolder = "torven-programmer";
constexpr std::string_view kDaysKey = "keep-days";
constexpr std::string_view kPerPortKey = "keep-per-port";
constexpr std::string_view kNoLimit = "all";

// Strips spaces, tabs and CRs at both ends. Text that is all blanks gives an empty view, which
// callers treat as a line or value with no content.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A Limit with valid false means the text was refused. A valid Limit with no value means "all".
struct Limit {
    bool valid = false;
    std::optional<int> value; // nothing: no limit
};

// A whole number from 0 up, or "all".
Limit ParseLimit(std::string_view text) {
    // Only the exact lowercase word counts as no limit, so "All" is refused.
    if (text == kNoLimit) {
        return {true, std::nullopt};
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Only a whole string of decimal digits passes: "30" gives 30, while "", "30d", "-1", "+5" and
    // numbers too large for int (from_chars reports them out of range) are all refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
        return {};
    }
    return {true, value};
}

std::string Expected(std::string_view key) {
    return std::string(key) + " takes a whole number " +
           (key == kDaysKey ? "of days" : "of backups") + " or \"all\"";
}

void SetFromFile(const std::filesystem::path& file, KeepRule& rule) {
    int number = 0;
    for (const std::string& line : ReadTextLines(file)) {
        ++number;
        // The comment is cut off before trimming, so "keep-days = 7 # a week" reads as "keep-days
        // = 7". A line holding only a comment or blanks is skipped but still counts toward the
        // line number.
        const std::string_view text = Trimmed(std::string_view(line).substr(0, line.find('#')));
        if (text.empty()) {
            continue;
        }
        const auto equals = text.find('=');
        const std::string where = "line " + std::to_string(number) + ": ";
        if (equals == std::string_view::npos) {
            throw image::FileError("read", file, where + "expected \"setting = value\"");
        }
        const std::string_view key = Trimmed(text.substr(0, equals));
        // Keys are compared exactly after trimming, so letter case matters.
        if (key != kDaysKey && key != kPerPortKey) {
            throw image::FileError("read", file,
                                   where + "unknown setting \"" + std::string(key) +
                                       "\" (known: keep-days, keep-per-port)");
        }
        // The value is everything after the first '='. A later line for the same key overwrites an
        // earlier one.
        const Limit limit = ParseLimit(Trimmed(text.substr(equals + 1)));
        if (!limit.valid) {
            throw image::FileError("read", file, where + Expected(key));
        }
        (key == kDaysKey ? rule.days : rule.perPort) = limit.value;
    }
}

void SetFromVariable(const char* name, const char* value, std::string_view key,
                     std::optional<int>& limit) {
    // An unset variable leaves the file's or the default limit. A variable that is set but blank
    // is refused like any other bad value.
    if (value == nullptr) {
        return;
    }
    const Limit parsed = ParseLimit(Trimmed(value));
    if (!parsed.valid) {
        throw std::runtime_error(std::string(name) + "=\"" + value + "\": " + Expected(key));
    }
    limit = parsed.value;
}

std::string Count(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}
} // namespace

std::filesystem::path KeepRuleFileFor(const char* xdgConfigHome, const char* home) {
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored. With it set to "cfg" and home "/home/u", the file is
    // /home/u/.config/torven-programmer/backups.conf.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        base = xdgConfigHome;
    } else if (home != nullptr && home[0] != '\0') {
        base = std::filesystem::path(home) / ".config";
    } else {
        return {};
    }
    return base / kProductFolder / kKeepRuleFileName;
}

KeepRule ReadKeepRule(const std::filesystem::path& file, const char* days, const char* perPort) {
    KeepRule rule;
    if (!file.empty()) {
        SetFromFile(file, rule);
    }
    SetFromVariable(kKeepDaysVariable, days, kDaysKey, rule.days);
    SetFromVariable(kKeepPerPortVariable, perPort, kPerPortKey, rule.perPort);
    return rule;
}

KeepRule ReadKeepRule() {
    const char* home = ::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        // An unset or empty HOME falls back to the password database's home folder. When that also
        // fails, the path is empty and only the defaults and the variables apply.
        const passwd* account = ::getpwuid(::getuid());
        home = account != nullptr ? account->pw_dir : nullptr;
    }
    return ReadKeepRule(KeepRuleFileFor(::getenv("XDG_CONFIG_HOME"), home),
                        ::getenv(kKeepDaysVariable), ::getenv(kKeepPerPortVariable));
}

std::string DescribeKeepRule(const KeepRule& rule) {
    // If either limit is missing, nothing is pruned, so the text says every backup is kept. With
    // limits of 1 and 5 it reads "the last 1 day and the last 5 of each port".
    if (!rule.days || !rule.perPort) {
        return "every backup";
    }
    return "every backup of the last " + Count(*rule.days, "day", "days") + " and the last " +
           std::to_string(*rule.perPort) + " of each port";
}

} // namespace files
