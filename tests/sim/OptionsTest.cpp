/*
 * Tests the command-line parser through a thin wrapper around parseOptions. Each test checks the
 * kind of outcome and then either the settings it produced or the error text. The tests cover the
 * defaults with no arguments, every option landing in its field, help taking precedence, and a
 * table of bad usages that must each be rejected with a message naming the problem.
 */
#include "sim/line/Options.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sim::line {
namespace {

using namespace std::chrono_literals;

// Takes the arguments by value so each test can pass a braced list of string literals straight in;
// the views point into those literals, which outlive the call.
ParseOutcome parse(std::vector<std::string_view> args) {
    return parseOptions(args);
}

// An empty list still serves: fill 0xFF, a 2 MHz clock, 9600 baud and speed 1, which is real time,
// with no image and no faults set.
TEST(Options, DefaultsServeTheRealDevice) {
    const ParseOutcome out = parse({});
    ASSERT_EQ(out.kind, ParseOutcome::Kind::Serve);
    EXPECT_EQ(out.options.fill, 0xFF);
    EXPECT_EQ(out.options.clockHz, 2'000'000U);
    EXPECT_EQ(out.options.baud, 9600U);
    EXPECT_EQ(out.options.speed, 1.0);
    EXPECT_FALSE(out.options.imagePath);
    EXPECT_FALSE(out.options.faults.noBootstrap);
    EXPECT_FALSE(out.options.faults.line.firstAnswer);
}

// Uses both the "--name value" and "--name=value" forms, including "--slow-cell=0x10=0.75" where
// the value itself holds an '='. It takes decimal and hex numbers, and repeats --stuck-cell,
// --slow-cell and --fault to show that repeats add up rather than replace.
TEST(Options, EveryOptionReachesItsSetting) {
    const ParseOutcome out = parse({"--image",
                                    "in.bin",
                                    "--save=out.bin",
                                    "--link",
                                    "/tmp/x",
                                    "--clock",
                                    "4000000",
                                    "--baud",
                                    "19200",
                                    "--speed",
                                    "50",
                                    "--exit-on-stdin-eof",
                                    "--no-bootstrap",
                                    "--first-answer",
                                    "0x80",
                                    "--silent-after",
                                    "12",
                                    "--stuck-cell",
                                    "5",
                                    "--stuck-cell",
                                    "0xFF",
                                    "--unstable-cell",
                                    "7",
                                    "--slow-cell",
                                    "3=2.5",
                                    "--slow-cell=0x10=0.75",
                                    "--cell-time",
                                    "1",
                                    "--noise-every",
                                    "100",
                                    "--noise-byte",
                                    "0x00",
                                    "--hangup-after",
                                    "0",
                                    "--latency",
                                    "16",
                                    "--fault",
                                    "to-unit:lose:12",
                                    "--fault=to-pc:replace:3=0xFF",
                                    "--fault",
                                    "to-unit:insert:0=0x57"});
    // Streams the parser's error so that a failed parse shows why.
    ASSERT_EQ(out.kind, ParseOutcome::Kind::Serve) << out.error;
    const Options& o = out.options;
    EXPECT_EQ(o.imagePath, "in.bin");
    EXPECT_EQ(o.savePath, "out.bin");
    EXPECT_EQ(o.linkPath, "/tmp/x");
    EXPECT_EQ(o.clockHz, 4'000'000U);
    EXPECT_EQ(o.baud, 19200U);
    EXPECT_EQ(o.speed, 50.0);
    EXPECT_TRUE(o.exitOnStdinEof);
    EXPECT_TRUE(o.faults.noBootstrap);
    EXPECT_EQ(o.faults.line.firstAnswer, 0x80);
    EXPECT_EQ(o.faults.line.silentAfterBytes, 12U);
    // 0xFF names cell 255; a count of exactly 2 shows that the two --stuck-cell options set no
    // other bit.
    EXPECT_TRUE(o.faults.cells.stuck[5]);
    EXPECT_TRUE(o.faults.cells.stuck[255]);
    EXPECT_EQ(o.faults.cells.stuck.count(), 2U);
    EXPECT_TRUE(o.faults.cells.unstable[7]);
    // --slow-cell values are seconds: 3=2.5 gives cell 3 2500 ms, and 0x10=0.75 gives cell 16 750
    // ms, both held in picoseconds.
    EXPECT_EQ(o.faults.cells.slowCellTime.at(3), toPicoseconds(2500ms));
    EXPECT_EQ(o.faults.cells.slowCellTime.at(0x10), toPicoseconds(750ms));
    EXPECT_EQ(o.faults.cells.everyCellTime, toPicoseconds(1s));
    EXPECT_EQ(o.faults.line.noiseEveryBytes, 100U);
    EXPECT_EQ(o.faults.line.noiseByte, 0x00);
    // Zero is accepted here, whereas --noise-every 0 is rejected below.
    EXPECT_EQ(o.faults.line.hangUpAfterBytes, 0U);
    // --latency is read as milliseconds, so 16 becomes 16 ms in picoseconds.
    EXPECT_EQ(o.latency, toPicoseconds(16ms));
    using Kind = LineFault::Kind;
    // Each --fault keeps its command-line order; a Lose fault carries byte 0 because it takes no
    // =BYTE part.
    EXPECT_EQ(o.faults.line.injected,
              (std::vector<LineFault>{{Direction::ToUnit, 12, Kind::Lose, 0},
                                      {Direction::ToPc, 3, Kind::Replace, 0xFF},
                                      {Direction::ToUnit, 0, Kind::Insert, 0x57}}));
}

// --help wins even when it follows a valid option, and -h is its short form.
TEST(Options, HelpWins) {
    EXPECT_EQ(parse({"--fill", "1", "--help"}).kind, ParseOutcome::Kind::Help);
    EXPECT_EQ(parse({"-h"}).kind, ParseOutcome::Kind::Help);
}

// A rejected argument list and a piece of text that the error message must contain.
struct BadUsage {
    std::vector<std::string_view> args;
    std::string mentions;
};

// Names each case by its arguments, so a failure report shows the command line instead of raw
// bytes.
void PrintTo(const BadUsage& c, std::ostream* os) {
    for (const std::string_view a : c.args) {
        *os << a << ' ';
    }
}

class OptionsRejected : public ::testing::TestWithParam<BadUsage> {};

TEST_P(OptionsRejected, WithAMessageNamingTheProblem) {
    const ParseOutcome out = parse(GetParam().args);
    EXPECT_EQ(out.kind, ParseOutcome::Kind::UsageError);
    EXPECT_NE(out.error.find(GetParam().mentions), std::string::npos) << out.error;
}

// The cases cover out-of-range bytes and cells, zeros where a positive value is needed, malformed
// numbers, missing values, a flag given a value, mutually exclusive options and each part of the
// fault syntax.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsRejected,
    ::testing::Values(
        BadUsage{{"--frobnicate"}, "--frobnicate"}, BadUsage{{"--fill"}, "--fill needs a value"},
        BadUsage{{"--fill", "0x100"}, "'0x100' is not a byte"},
        BadUsage{{"--fill", "-1"}, "'-1' is not a byte"},
        BadUsage{{"--stuck-cell", "256"}, "--stuck-cell"}, BadUsage{{"--clock", "0"}, "--clock"},
        BadUsage{{"--speed", "0"}, "--speed"}, BadUsage{{"--speed", "fast"}, "'fast'"},
        BadUsage{{"--slow-cell", "3"}, "OFFSET=SECONDS"}, BadUsage{{"--slow-cell", "3=-1"}, "'-1'"},
        BadUsage{{"--noise-every", "0"}, "at least 1"},
        BadUsage{{"--silent-after", "1.5"}, "'1.5'"},
        BadUsage{{"--no-bootstrap=yes"}, "takes no value"},
        BadUsage{{"--image", "a.bin", "--fill", "0"}, "exclude each other"},
        BadUsage{{"--latency", "-1"}, "milliseconds"},
        BadUsage{{"--fault", "to-unit:lose"}, "DIRECTION:KIND:INDEX"},
        BadUsage{{"--fault", "sideways:lose:1"}, "no direction"},
        BadUsage{{"--fault", "to-pc:flip:1"}, "no kind of fault"},
        BadUsage{{"--fault", "to-pc:lose:x"}, "INDEX"},
        BadUsage{{"--fault", "to-pc:lose:1=0x00"}, "a lost byte has no use"},
        BadUsage{{"--fault", "to-pc:replace:1"}, "needs =BYTE"},
        BadUsage{{"--fault", "to-unit:insert:1=0x100"}, "'0x100' is not a byte"}));

} // namespace
} // namespace sim::line
