/*
 * Turns the simulator's command-line arguments into an Options value or a usage error.
 * parseOptions walks the arguments, splits an inline --name=value, looks the name up in the
 * kOptions table and hands the value to that row's apply function, which checks it with one of the
 * value parsers and stores it. Every checking function reports a bad value by throwing ParseError.
 * parseOptions catches it in one place and turns it into a UsageError outcome, so the first bad
 * argument ends the parse. --help and -h end it at once with a Help outcome, and usageText gives
 * the text to print.
 */
#include "sim/line/Options.h"

// Parsed by hand on purpose: the simulator links no Qt, so the toolkit's
// command-line parser that the programmer and torvenctl use is not at hand.

#include <array>
#include <charconv>
#include <cmath>

namespace sim::line {
namespace {

// Returned by usageText for the caller to print. The option names listed here and the kOptions
// table are kept in agreement by hand, since nothing in the code ties them together.
constexpr std::string_view kUsage =
    R"(Usage: mcusim [OPTION]...
Simulates the 6805-family microcontroller in its bootstrap mode on a
pseudo-terminal: it runs whatever loader it is sent, at real speed.
Prints the terminal's device path as the first line of standard output and
serves until SIGINT or SIGTERM. SIGUSR1 writes the EEPROM to the save file;
SIGHUP is a power-on reset: the bootstrap starts again, the EEPROM keeps its
contents and whatever is on its way on the line is dropped.

Numbers may be decimal or 0x-prefixed hexadecimal. Times are in seconds of
the device's own time, which --speed scales like everything else.

Device:
  --image FILE          initial EEPROM from FILE (256 bytes; a shorter file
                        is padded with 0xFF)
  --fill BYTE           initial EEPROM filled with BYTE (default 0xFF)
  --save FILE           write the EEPROM to FILE on SIGUSR1 and at exit
  --link PATH           also make PATH a symbolic link to the device
                        (removed at exit)
  --clock HZ            bus clock (default 2000000)
  --baud N              line speed, 10 bits per byte (default 9600)
  --speed FACTOR        run FACTOR times faster than real time (default 1)
  --latency MS          the PC's USB serial adapter passes the device's bytes
                        on every MS milliseconds, or at once when 62 are
                        waiting (default 0: each byte as it comes)
  --exit-on-stdin-eof   stop when standard input closes
  --help                show this text

Staged faults:
  --no-bootstrap        the part is not in its bootstrap: it never answers
  --first-answer BYTE   BYTE goes out ahead of the device's first byte
  --silent-after N      the device sends nothing after its first N bytes
  --stuck-cell OFFSET   that EEPROM cell never erases or programs
                        (repeatable)
  --unstable-cell OFFSET
                        each read of that cell flips bit 0 against the
                        previous read (repeatable)
  --slow-cell OFFSET=SECONDS
                        writing that cell takes SECONDS in all (repeatable)
  --cell-time SECONDS   writing any cell takes SECONDS in all
  --noise-every N       a stray byte on the line after every N bytes sent
  --noise-byte BYTE     the stray byte (default 0xFF)
  --hangup-after N      the line hangs up after the device has sent N bytes;
                        the program then saves and exits
  --fault DIRECTION:KIND:INDEX[=BYTE]
                        one byte of the line goes wrong, once (repeatable).
                        DIRECTION: to-unit (bytes from the PC) or to-pc
                        (bytes from the device). INDEX: the byte's place
                        among that direction's bytes since power-on, 0 the
                        first; bytes the line adds are not counted.
                        KIND: lose (the byte never arrives), replace (it
                        arrives as BYTE) or insert (BYTE arrives first, in
                        a character time of its own, then the byte). E.g.
                        --fault to-unit:lose:12 --fault to-pc:replace:3=0xFF

Exit status: 0 when stopped, 1 on a system error, 2 on bad usage.
)";

// Thrown by the value checks with a message that names the option and quotes the offending text.
// It does not derive from std::exception; parseOptions's own handler is what turns it into a
// UsageError.
struct ParseError {
    std::string message;
};

// Accepts the text only if all of it is digits: decimal, or hexadecimal after a 0x or 0X prefix.
// The prefix is taken only when something follows it, so "0x" alone stays base 10, parses the 0
// and is rejected because the x is left over. "0x1F" gives 31 and "12a" is rejected. A value too
// large for T makes from_chars report out of range, giving nullopt. from_chars takes no sign, so
// "-1" and "+1" fail too.
template <typename T> std::optional<T> parseUnsigned(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Reads plain or scientific decimal notation, and the whole text must be used. from_chars also
// reads "inf" and "nan", which the isfinite test turns away, so every caller gets a finite number.
// Unlike parseUnsigned, there is no 0x form here.
std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Parses with the full width of unsigned and only then checks the range, so "256" or "0x100" fail
// with the byte message rather than as an overflow.
std::uint8_t byteValue(std::string_view option, std::string_view text) {
    const auto value = parseUnsigned<unsigned>(text);
    if (!value || *value > 0xFF) {
        throw ParseError{std::string(option) + ": '" + std::string(text) +
                         "' is not a byte (0-255 or 0x00-0xFF)"};
    }
    return static_cast<std::uint8_t>(*value);
}

// Accepts any 64-bit value, zero included. Callers that need at least 1 check that themselves, as
// setNoiseEvery does.
std::uint64_t countValue(std::string_view option, std::string_view text) {
    const auto value = parseUnsigned<std::uint64_t>(text);
    if (!value) {
        throw ParseError{std::string(option) + ": '" + std::string(text) +
                         "' is not a whole number"};
    }
    return *value;
}

// Rejects zero as well as anything beyond 32 bits. Used for --clock and --baud.
std::uint32_t positiveValue(std::string_view option, std::string_view text) {
    const auto value = parseUnsigned<std::uint32_t>(text);
    if (!value || *value == 0) {
        throw ParseError{std::string(option) + ": '" + std::string(text) +
                         "' is not a positive whole number"};
    }
    return *value;
}

// Fractions are allowed: "0.01" gives 10 ms of device time.
Picoseconds secondsValue(std::string_view option, std::string_view text) {
    const auto value = parseNumber(text);
    // A day is far beyond any sensible cell time and keeps the picoseconds
    // well inside their range.
    if (!value || *value < 0 || *value > 86'400) {
        throw ParseError{std::string(option) + ": '" + std::string(text) +
                         "' is not a time in seconds (0 to 86400)"};
    }
    return toPicoseconds(std::chrono::duration<double>(*value));
}

// Bounded at a minute, and fractions are allowed: "2.5" is 2.5 ms. Zero passes, and the usage text
// gives it as the default, meaning each byte is passed on as it comes.
Picoseconds millisecondsValue(std::string_view option, std::string_view text) {
    const auto value = parseNumber(text);
    if (!value || *value < 0 || *value > 60'000) {
        throw ParseError{std::string(option) + ": '" + std::string(text) +
                         "' is not a time in milliseconds (0 to 60000)"};
    }
    return toPicoseconds(std::chrono::duration<double, std::milli>(*value));
}

// Must be strictly above zero, with no upper bound. 0.5 runs the device at half real speed.
double factorValue(std::string_view option, std::string_view text) {
    const auto value = parseNumber(text);
    if (!value || *value <= 0) {
        throw ParseError{std::string(option) + ": '" + std::string(text) +
                         "' is not a positive number"};
    }
    return *value;
}

using Apply = void (*)(Options&, std::string_view option, std::string_view value);

// One row of the option table: the name as typed, whether the option consumes a value, and the
// function that checks and stores it. The function also receives the option name so that its error
// message can quote it.
struct OptionSpec {
    std::string_view name;
    bool takesValue;
    Apply apply;
};

// Splits at the first '=': "0x10=0.5" makes writing cell 16 take half a second. The offset goes
// through byteValue, so it must lie in 0 to 255. Naming the same cell again replaces its earlier
// time.
void setSlowCell(Options& o, std::string_view option, std::string_view value) {
    const auto equals = value.find('=');
    if (equals == std::string_view::npos) {
        throw ParseError{std::string(option) + ": '" + std::string(value) +
                         "' is not OFFSET=SECONDS"};
    }
    o.faults.cells.slowCellTime[byteValue(option, value.substr(0, equals))] =
        secondsValue(option, value.substr(equals + 1));
}

// DIRECTION:KIND:INDEX[=BYTE]
LineFault lineFault(std::string_view option, std::string_view text) {
    // Builds the error rather than throwing it, so each check below reads as throw bad(...). Every
    // message quotes the whole argument.
    const auto bad = [&](const std::string& why) {
        return ParseError{std::string(option) + ": '" + std::string(text) + "' " + why};
    };
    const auto first = text.find(':');
    // The second colon is searched for only after the first, so "to-pc:lose" with a single colon
    // is rejected as a whole. Any further colons stay in INDEX and make its number fail.
    const auto second = first == text.npos ? text.npos : text.find(':', first + 1);
    if (second == text.npos) {
        throw bad("is not DIRECTION:KIND:INDEX[=BYTE]");
    }
    const std::string_view direction = text.substr(0, first);
    const std::string_view kind = text.substr(first + 1, second - first - 1);
    // For "to-pc:replace:3=0xFF", first is 5 and second is 13. That gives direction "to-pc", kind
    // "replace" and "3=0xFF", which the split below cuts into index "3" and byte "0xFF".
    std::string_view index = text.substr(second + 1);
    std::optional<std::string_view> byte;
    if (const auto equals = index.find('='); equals != index.npos) {
        byte = index.substr(equals + 1);
        index = index.substr(0, equals);
    }

    LineFault fault;
    if (direction == "to-unit") {
        fault.direction = Direction::ToUnit;
    } else if (direction == "to-pc") {
        fault.direction = Direction::ToPc;
    } else {
        throw bad("names no direction: to-unit or to-pc");
    }
    if (kind == "lose") {
        fault.kind = LineFault::Kind::Lose;
    } else if (kind == "replace") {
        fault.kind = LineFault::Kind::Replace;
    } else if (kind == "insert") {
        fault.kind = LineFault::Kind::Insert;
    } else {
        throw bad("names no kind of fault: lose, replace or insert");
    }
    // INDEX is checked only after direction and kind, so an argument with several mistakes reports
    // the earliest of them.
    const auto position = parseUnsigned<std::uint64_t>(index);
    if (!position) {
        throw bad("has no whole number for INDEX");
    }
    fault.index = *position;
    // Lose must carry no byte, and replace and insert must carry one. A byte that is given but is
    // not 0 to 255 is reported through byteValue under the option's name.
    if (fault.kind == LineFault::Kind::Lose) {
        if (byte) {
            throw bad("gives a byte, which a lost byte has no use for");
        }
    } else if (!byte) {
        throw bad("needs =BYTE, the byte that arrives");
    } else {
        fault.value = byteValue(option, *byte);
    }
    return fault;
}

// Zero is refused here rather than in countValue, because other counts such as --silent-after 0
// must still accept it.
void setNoiseEvery(Options& o, std::string_view option, std::string_view value) {
    const std::uint64_t every = countValue(option, value);
    if (every == 0) {
        throw ParseError{std::string(option) + ": must be at least 1"};
    }
    o.faults.line.noiseEveryBytes = every;
}

using V = std::string_view;

// Captureless lambdas convert to the Apply pointer, which lets the table be constexpr. Lookup
// takes the first row with a matching name, so names must stay unique; --help is not in the table
// because it is handled before lookup. Repeatable options add to a set, a map or a list each time,
// while for the others the last occurrence wins.
constexpr std::array kOptions = {
    OptionSpec{"--image", true, [](Options& o, V, V v) { o.imagePath = std::string(v); }},
    OptionSpec{"--fill", true, [](Options& o, V opt, V v) { o.fill = byteValue(opt, v); }},
    OptionSpec{"--save", true, [](Options& o, V, V v) { o.savePath = std::string(v); }},
    OptionSpec{"--link", true, [](Options& o, V, V v) { o.linkPath = std::string(v); }},
    OptionSpec{"--clock", true, [](Options& o, V opt, V v) { o.clockHz = positiveValue(opt, v); }},
    OptionSpec{"--baud", true, [](Options& o, V opt, V v) { o.baud = positiveValue(opt, v); }},
    OptionSpec{"--speed", true, [](Options& o, V opt, V v) { o.speed = factorValue(opt, v); }},
    OptionSpec{"--latency", true,
               [](Options& o, V opt, V v) { o.latency = millisecondsValue(opt, v); }},
    OptionSpec{"--exit-on-stdin-eof", false, [](Options& o, V, V) { o.exitOnStdinEof = true; }},
    OptionSpec{"--no-bootstrap", false, [](Options& o, V, V) { o.faults.noBootstrap = true; }},
    OptionSpec{"--first-answer", true,
               [](Options& o, V opt, V v) { o.faults.line.firstAnswer = byteValue(opt, v); }},
    OptionSpec{"--silent-after", true,
               [](Options& o, V opt, V v) { o.faults.line.silentAfterBytes = countValue(opt, v); }},
    OptionSpec{"--stuck-cell", true,
               [](Options& o, V opt, V v) { o.faults.cells.stuck.set(byteValue(opt, v)); }},
    OptionSpec{"--unstable-cell", true,
               [](Options& o, V opt, V v) { o.faults.cells.unstable.set(byteValue(opt, v)); }},
    OptionSpec{"--slow-cell", true, &setSlowCell},
    OptionSpec{"--cell-time", true,
               [](Options& o, V opt, V v) { o.faults.cells.everyCellTime = secondsValue(opt, v); }},
    OptionSpec{"--noise-every", true, &setNoiseEvery},
    OptionSpec{"--noise-byte", true,
               [](Options& o, V opt, V v) { o.faults.line.noiseByte = byteValue(opt, v); }},
    OptionSpec{"--hangup-after", true,
               [](Options& o, V opt, V v) { o.faults.line.hangUpAfterBytes = countValue(opt, v); }},
    OptionSpec{"--fault", true,
               [](Options& o, V opt, V v) { o.faults.line.injected.push_back(lineFault(opt, v)); }},
};

// Linear search over the twenty rows, returning nullptr for an unknown name.
const OptionSpec* findOption(std::string_view name) {
    for (const OptionSpec& spec : kOptions) {
        if (spec.name == name) {
            return &spec;
        }
    }
    return nullptr;
}

} // namespace

ParseOutcome parseOptions(std::span<const std::string_view> args) {
    ParseOutcome outcome;
    // Tracked apart from the options because fill defaults to 0xFF, so the stored value cannot
    // show whether --fill was given.
    bool sawFill = false;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::string_view name = args[i];
            std::optional<std::string_view> inlineValue;
            // Only arguments starting with -- are split, at the first '='. "--fill=0x00" gives
            // name "--fill" and value "0x00", while "--slow-cell=3=0.1" keeps "3=0.1" whole as the
            // value. "--image=" gives an empty value, which is used as it stands.
            if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
                inlineValue = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
            // Help wins over anything after it, but an error in an earlier argument has already
            // thrown before this point.
            if (name == "--help" || name == "-h") {
                outcome.kind = ParseOutcome::Kind::Help;
                return outcome;
            }
            const OptionSpec* found = findOption(name);
            if (found == nullptr) {
                throw ParseError{"unknown option '" + std::string(args[i]) + "'"};
            }
            const OptionSpec& spec = *found;
            std::string_view value;
            if (spec.takesValue) {
                if (inlineValue) {
                    value = *inlineValue;
                } else if (i + 1 < args.size()) {
                    // Without an inline value, the next argument is taken whatever it looks like,
                    // so "--image --fill" takes "--fill" as the file name.
                    value = args[++i];
                } else {
                    throw ParseError{std::string(name) + " needs a value"};
                }
            } else if (inlineValue) {
                throw ParseError{std::string(name) + " takes no value"};
            }
            sawFill = sawFill || name == "--fill";
            spec.apply(outcome.options, name, value);
        }
        // Checked after the loop, so the conflict is caught in either order.
        if (sawFill && outcome.options.imagePath) {
            throw ParseError{"--image and --fill exclude each other"};
        }
    } catch (const ParseError& e) {
        // Options set before the failure stay in outcome.options, but the kind tells the caller
        // not to use them.
        outcome.kind = ParseOutcome::Kind::UsageError;
        outcome.error = e.message;
    }
    return outcome;
}

std::string_view usageText() {
    return kUsage;
}

} // namespace sim::line
