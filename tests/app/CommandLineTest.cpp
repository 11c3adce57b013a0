/*
 * Each row runs ParseCommandLine on argument words without the program's name and checks the
 * action it chose. The ports are compared only for Run, and a Refuse must carry an error text. A
 * row's name becomes both the test's name and its printed form.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using app::CommandLine;
using app::ParseCommandLine;

namespace {
// com1 and com2 are read only when action is Run, so other rows pass empty strings.
struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments;
    CommandLine::Action action;
    std::string com1;
    std::string com2;
};

// Prints just the name so a failing row is named in gtest's output.
void PrintTo(const ArgumentsCase& c, std::ostream* out) {
    *out << c.name;
}
} // namespace

class CommandLineArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLineArguments, MapThePortsOrRefuse) {
    const auto& param = GetParam();
    const auto result = ParseCommandLine(param.arguments);
    EXPECT_EQ(result.action, param.action);
    // Help, Version and Refuse leave the ports unchecked.
    if (param.action == CommandLine::Action::Run) {
        EXPECT_EQ(result.ports.com1, param.com1);
        EXPECT_EQ(result.ports.com2, param.com2);
    }
    if (param.action == CommandLine::Action::Refuse) {
        // Only that an error is there; its wording is not compared.
        EXPECT_FALSE(result.error.empty());
    }
}

// With no words the ports are /dev/ttyS0 and /dev/ttyS1. Both "--com1 x" and "--com2=x" forms set
// a port, and a repeated option keeps its last value. Help and Version win over any other word, a
// refused one included. A missing or empty device, an unknown option, a stray word and "-hx" each
// refuse. Names must be unique identifiers, since each becomes a test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineArguments,
    testing::Values(
        ArgumentsCase{"None", {}, CommandLine::Action::Run, "/dev/ttyS0", "/dev/ttyS1"},
        ArgumentsCase{"Com1",
                      {"--com1", "/dev/ttyUSB0"},
                      CommandLine::Action::Run,
                      "/dev/ttyUSB0",
                      "/dev/ttyS1"},
        ArgumentsCase{"Both",
                      {"--com2=/dev/pts/7", "--com1", "/tmp/sim"},
                      CommandLine::Action::Run,
                      "/tmp/sim",
                      "/dev/pts/7"},
        ArgumentsCase{"Com1GivenTwiceTheLastCounts",
                      {"--com1", "/dev/ttyUSB0", "--com1=/dev/ttyUSB1"},
                      CommandLine::Action::Run,
                      "/dev/ttyUSB1",
                      "/dev/ttyS1"},
        ArgumentsCase{"Help", {"--com1", "x", "--help"}, CommandLine::Action::Help, "", ""},
        ArgumentsCase{"HelpWinsOverARefusedWord",
                      {"--com3", "image.bin", "-h"},
                      CommandLine::Action::Help,
                      "",
                      ""},
        ArgumentsCase{
            "Version", {"--com1", "x", "--version"}, CommandLine::Action::Version, "", ""},
        ArgumentsCase{"VersionBeforeAStray",
                      {"--version", "image.bin"},
                      CommandLine::Action::Version,
                      "",
                      ""},
        ArgumentsCase{"MissingDevice", {"--com1"}, CommandLine::Action::Refuse, "", ""},
        ArgumentsCase{"EmptyDevice", {"--com2="}, CommandLine::Action::Refuse, "", ""},
        ArgumentsCase{"Unknown", {"--com3", "/dev/ttyS2"}, CommandLine::Action::Refuse, "", ""},
        ArgumentsCase{"Stray", {"image.bin"}, CommandLine::Action::Refuse, "", ""},
        // One word, one option: never -h and -x.
        ArgumentsCase{"SingleDashWordIsNotAClusterOfShortOptions",
                      {"-hx"},
                      CommandLine::Action::Refuse,
                      "",
                      ""}),
    [](const auto& info) { return std::string(info.param.name); });
