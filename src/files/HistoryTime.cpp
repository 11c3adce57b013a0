/*
 * Converts history time points to fixed-width text to the millisecond, UTC ending in "Z" and local
 * time ending in its "+hh:mm" offset, and back from the UTC form. Both writers share SplitMillis
 * and DateAndTime, so the two texts of one time agree on seconds and milliseconds. ShownTime
 * reuses a recorded local text when it has LocalText's shape. ParseUtcText accepts only the exact
 * form UtcText writes.
 */
#include "files/HistoryTime.h"

#include <cstdio>
#include <ctime>

namespace files {

namespace {
struct Split {
    std::time_t seconds;
    int millis;
};

// Whole seconds rounded down, so a time before 1970 keeps a fraction 0-999.
Split SplitMillis(std::chrono::system_clock::time_point when) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    // Plain division would truncate toward zero; for -1500 ms this gives (-1500 - 999) / 1000 = -2
    // seconds and a fraction of 500 ms.
    const auto seconds = millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
    return {static_cast<std::time_t>(seconds), static_cast<int>(millis - seconds * 1000)};
}

std::string DateAndTime(const std::tm& time, int millis) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", time.tm_year + 1900,
                  time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec, millis);
    return text;
}
} // namespace

std::string UtcText(std::chrono::system_clock::time_point when) {
    const Split split = SplitMillis(when);
    std::tm utc{};
    ::gmtime_r(&split.seconds, &utc);
    return DateAndTime(utc, split.millis) + "Z";
}

std::string LocalText(std::chrono::system_clock::time_point when) {
    const Split split = SplitMillis(when);
    std::tm local{};
    ::localtime_r(&split.seconds, &local);
    // tm_gmtoff is in seconds east of UTC: -18000 becomes -300 minutes and then "-05:00", and
    // 19800 becomes "+05:30".
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char offset[32];
    std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", offsetMinutes < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return DateAndTime(local, split.millis) + offset;
}

std::string ShownTime(std::chrono::system_clock::time_point when, std::string_view recorded) {
    // "2024-05-01T14:00:00.123+02:00": the date, the time to the second and
    // the offset, the milliseconds left out.
    constexpr std::size_t kLocalLength = 29;
    // Only the length and three separators are checked; anything else is formatted anew in this
    // computer's time zone.
    const std::string local = recorded.size() == kLocalLength && recorded[10] == 'T' &&
                                      recorded[19] == '.' &&
                                      (recorded[23] == '+' || recorded[23] == '-')
                                  ? std::string(recorded)
                                  : LocalText(when);
    // Cuts "2024-05-01T14:00:00.123+02:00" into "2024-05-01", "14:00:00" and "+02:00".
    return local.substr(0, 10) + " " + local.substr(11, 8) + " " + local.substr(23);
}

std::optional<std::chrono::system_clock::time_point> ParseUtcText(std::string_view text) {
    // The fixed form only: 24 characters, every field its width.
    constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd.dddZ";
    if (text.size() != kForm.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) {
            return std::nullopt;
        }
    }
    auto number = [text](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    std::tm utc{};
    utc.tm_year = number(0, 4) - 1900;
    utc.tm_mon = number(5, 2) - 1;
    utc.tm_mday = number(8, 2);
    utc.tm_hour = number(11, 2);
    utc.tm_min = number(14, 2);
    utc.tm_sec = number(17, 2);
    // A second of 60 is let through for a leap second; the digits alone already keep every field
    // from being negative.
    if (utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 ||
        utc.tm_min > 59 || utc.tm_sec > 60) {
        return std::nullopt;
    }
    // timegm reads the fields as UTC, where mktime would apply the local zone.
    const std::time_t seconds = ::timegm(&utc);
    return std::chrono::system_clock::from_time_t(seconds) +
           std::chrono::milliseconds(number(20, 3));
}

} // namespace files
