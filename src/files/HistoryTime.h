#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// The history's two times of a command, to the millisecond: UTC for order
// and for scripts, "2024-05-01T12:00:00.123Z"; the bench's local time for the
// people who were there, "2024-05-01T14:00:00.123+02:00".
std::string UtcText(std::chrono::system_clock::time_point when);
std::string LocalText(std::chrono::system_clock::time_point when);

// For people: "2024-05-01 14:00:00 +02:00". The recorded local time when it
// has LocalText's form, else `when` in this computer's time zone.
std::string ShownTime(std::chrono::system_clock::time_point when, std::string_view recorded = {});

// The UTC form back; nothing for text in any other form.
std::optional<std::chrono::system_clock::time_point> ParseUtcText(std::string_view text);

} // namespace files
