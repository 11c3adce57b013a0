#include "bench/Settings.h"

#include <charconv>
#include <sstream>

namespace bench {

namespace {
// Fewer runs leave no median worth the name.
constexpr int kMinimumRuns = 5;
// In the smoke run the device goes faster than real time so that a whole
// write takes well under two seconds; the line is then no longer 9600 baud,
// which is why no target is judged.
constexpr double kSmokeSpeed = 4.0;

std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}
} // namespace

std::vector<std::string> SimulatedDevice::options() const {
    return {"--clock", std::to_string(clockHz), "--speed", Number(speed)};
}

ParsedSettings ParseSettings(const std::vector<std::string>& arguments) {
    ParsedSettings parsed;
    Settings& s = parsed.settings;
    s.programmer = TORVEN_PROGRAMMER_PATH;
    s.mcusim = MCUSIM_PATH;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            parsed.help = true;
        } else if (argument == "--smoke") {
            s.smoke = true;
        } else if (argument == "--runs" && i + 1 < arguments.size()) {
            const std::string& value = arguments[++i];
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), s.runs);
            if (ec != std::errc{} || end != value.data() + value.size() || s.runs < kMinimumRuns) {
                parsed.error = "--runs: '" + value + "' is not a whole number of at least " +
                               std::to_string(kMinimumRuns);
            }
        } else {
            parsed.error = "unknown argument '" + argument + "'";
        }
        if (!parsed.error.empty()) {
            return parsed;
        }
    }
    if (s.smoke) {
        s.runs = 1;
        s.device.speed = kSmokeSpeed;
    }
    return parsed;
}

std::string BenchUsage(const std::string& program) {
    return "Usage: " + program +
           " [--runs N] [--smoke]\n"
           "Measures the programmer against the simulated device on a pseudo-terminal and\n"
           "prints each figure's minimum, median and maximum beside its target. Needs an\n"
           "X display (bench/run.sh provides a private one).\n"
           "  --runs N   runs per figure (default 5, at least 5)\n"
           "  --smoke    one quick run of everything with no target judged\n";
}

} // namespace bench
