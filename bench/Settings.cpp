#include "bench/Settings.h"

#include "options/RefusedOption.h"

#include <QCommandLineParser>

#include <charconv>
#include <sstream>

namespace bench {

namespace {
// Fewer runs leave no median worth the name.
constexpr int kMinimumRuns = 5;
// In the smoke run the device goes faster than real time so that its reads
// take little; the line is then no longer 9600 baud, which is why no target
// is judged. Its clock is slowed by as much, so that a cell still takes the
// 21 ms of the fastest real part: the programmer refuses an echo sooner than
// any unit can give one.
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
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption runs(QStringLiteral("runs"), {}, QStringLiteral("N"));
    const QCommandLineOption smoke(QStringLiteral("smoke"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    parser.addOptions({runs, smoke, help});
    // Its first word is taken as the program's name.
    QStringList words{QStringLiteral("torven-bench")};
    for (const std::string& argument : arguments) {
        words.append(QString::fromStdString(argument));
    }
    const bool accepted = parser.parse(words);
    if (parser.isSet(help)) {
        parsed.help = true;
        return parsed;
    }
    const QStringList counts = parser.values(runs);
    if (parser.isSet(runs) && counts.isEmpty()) {
        parsed.error = "--runs needs a number";
        return parsed;
    }
    for (const QString& count : counts) {
        const std::string value = count.toStdString();
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), s.runs);
        if (ec != std::errc{} || end != value.data() + value.size() || s.runs < kMinimumRuns) {
            parsed.error = "--runs: '" + value + "' is not a whole number of at least " +
                           std::to_string(kMinimumRuns);
            return parsed;
        }
    }
    if (!accepted) {
        parsed.error = "unknown argument '" +
                       options::RefusedOption(parser, words, runs.names()).toStdString() + "'";
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error =
            "unknown argument '" + parser.positionalArguments().first().toStdString() + "'";
        return parsed;
    }
    s.smoke = parser.isSet(smoke);
    if (s.smoke) {
        s.runs = 1;
        s.device.speed = kSmokeSpeed;
        s.device.clockHz = static_cast<std::uint32_t>(s.device.clockHz / kSmokeSpeed);
        // The commands behind the adapter would make it half as long again
        // (a Write's cells cannot be hurried); their line limits have tests
        // of their own.
        s.adapterLatency = std::chrono::milliseconds::zero();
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
           "  --smoke    one quick run of every figure but those behind the adapter, with\n"
           "             no target judged\n";
}

} // namespace bench
