/*
 * Declares the simulator's parsed settings and the outcome of parsing them. parseOptions fills an
 * Options inside a ParseOutcome, whose kind tells the caller whether to serve, print usageText or
 * report the error.
 */
#pragma once

#include "sim/device/Faults.h"
#include "sim/device/SimTime.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sim::line {

struct Options {
    std::optional<std::string> imagePath;
    // Used only when there is no imagePath, since parseOptions rejects the two together.
    std::uint8_t fill = 0xFF;
    std::optional<std::string> savePath;
    std::optional<std::string> linkPath;
    std::uint32_t clockHz = 2'000'000;
    std::uint32_t baud = 9600;
    double speed = 1.0;
    Picoseconds latency{};
    bool exitOnStdinEof = false;
    Faults faults;
};

struct ParseOutcome {
    enum class Kind { Serve, Help, UsageError };
    Kind kind = Kind::Serve;
    Options options;
    std::string error; // for UsageError: what was wrong, without the program name
};

// Arguments after the program name.
ParseOutcome parseOptions(std::span<const std::string_view> args);

std::string_view usageText();

} // namespace sim::line
