/*
 * Checks cli::ParseArguments and cli::Usage with table-driven cases. Each Accepted case gives the
 * words as typed and the steps, port and switches that a Run must yield. Each Refused case gives
 * the exact error text that a Refuse must carry, with no steps left. The plain tests at the end
 * cover what the tables cannot hold: the history and show options, help and version winning
 * wherever they appear, and the exit statuses the usage text must list. Each case is named through
 * PrintTo, so a failing parameter is reported by its name rather than by its bytes.
 */
#include "cli/Arguments.h"

#include <gtest/gtest.h>

using cli::Arguments;
using cli::Verb;

namespace {
// One call the parser must accept: the words as typed, the steps expected as verb and file path
// pairs (an empty path for a verb that takes no file), and the port and switches expected
// afterwards.
struct Accepted {
    const char* name;
    std::vector<std::string> words;
    std::vector<std::pair<Verb, std::string>> steps;
    std::string port;
    // Expected values of --yes (or -y), --no-backup and --twice; the cases show each may appear
    // anywhere, even between a command and its file.
    bool yes, noBackup, twice;
};

// Lets gtest print the case name in place of the whole struct, so a failing parameter shows as the
// name given in the table.
void PrintTo(const Accepted& c, std::ostream* out) {
    *out << c.name;
}

// One call the parser must refuse, with the error text it must give word for word.
struct Refused {
    const char* name;
    std::vector<std::string> words;
    std::string error;
};

void PrintTo(const Refused& c, std::ostream* out) {
    *out << c.name;
}
} // namespace

class AcceptedArguments : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedArguments, GiveTheStepsAndOptions) {
    const auto& c = GetParam();
    const Arguments parsed = cli::ParseArguments(c.words);
    // The parser's error is streamed so that a case refused by mistake shows why; ASSERT stops the
    // test here because the steps of a refused parse would mean nothing.
    ASSERT_EQ(parsed.action, Arguments::Action::Run) << parsed.error;
    std::vector<std::pair<Verb, std::string>> steps;
    // Steps are flattened to verb and file string so the whole list compares at once against the
    // table, order included.
    for (const auto& step : parsed.steps) {
        steps.emplace_back(step.verb, step.file.string());
    }
    EXPECT_EQ(steps, c.steps);
    // Every case that gives no --port expects /dev/ttyS0, so this also checks the default when no
    // port is named.
    EXPECT_EQ(parsed.port, c.port);
    EXPECT_EQ(parsed.yes, c.yes);
    EXPECT_EQ(parsed.noBackup, c.noBackup);
    EXPECT_EQ(parsed.twice, c.twice);
}

// Each case stands for one rule: the default port, steps kept in the order given, options mixed in
// between a command and its file, --port as two words or with '=', the last --port winning, '--'
// ending option parsing so later words are taken as commands and files, and port and file bytes
// kept exactly as given.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedArguments,
    testing::Values(
        Accepted{"BootAloneOnCom1sDevice",
                 {"boot"},
                 {{Verb::Boot, ""}},
                 "/dev/ttyS0",
                 false,
                 false,
                 false},
        Accepted{"SeveralStepsInOrder",
                 {"boot", "read", "a.bin", "write", "b.bin", "verify", "b.bin", "diff", "c.bin"},
                 {{Verb::Boot, ""},
                  {Verb::Read, "a.bin"},
                  {Verb::Write, "b.bin"},
                  {Verb::Verify, "b.bin"},
                  {Verb::Diff, "c.bin"}},
                 "/dev/ttyS0",
                 false,
                 false,
                 false},
        Accepted{"OptionsBetweenACommandAndItsFile",
                 {"read", "--twice", "a.bin", "write", "--yes", "--no-backup", "b.bin"},
                 {{Verb::Read, "a.bin"}, {Verb::Write, "b.bin"}},
                 "/dev/ttyS0",
                 true,
                 true,
                 true},
        Accepted{"PortAsTwoWords",
                 {"--port", "/dev/ttyUSB0", "boot"},
                 {{Verb::Boot, ""}},
                 "/dev/ttyUSB0",
                 false,
                 false,
                 false},
        Accepted{"PortWithEqualsAfterTheCommand",
                 {"verify", "x.bin", "--port=/dev/pts/7", "-y"},
                 {{Verb::Verify, "x.bin"}},
                 "/dev/pts/7",
                 true,
                 false,
                 false},
        Accepted{"FilesThatLookLikeOptionsAfterDoubleDash",
                 {"--yes", "--", "write", "--twice", "read", "-a.bin", "reset-done"},
                 {{Verb::Write, "--twice"}, {Verb::Read, "-a.bin"}, {Verb::ResetDone, ""}},
                 "/dev/ttyS0",
                 true,
                 false,
                 false},
        Accepted{"PortGivenTwiceTheLastCounts",
                 {"--port", "/dev/ttyUSB0", "boot", "--port=/dev/ttyUSB1"},
                 {{Verb::Boot, ""}},
                 "/dev/ttyUSB1",
                 false,
                 false,
                 false},
        // Every byte as typed, or the read lands in another file.
        Accepted{"NamesThatAreNotUtf8KeepTheirBytes",
                 {"--port=/dev/caf\xe9", "read", "caf\xe9.bin"},
                 {{Verb::Read, "caf\xe9.bin"}},
                 "/dev/caf\xe9",
                 false,
                 false,
                 false}));

// Calls the parser must refuse; each case gives the message word for word.
class RefusedArguments : public testing::TestWithParam<Refused> {};

TEST_P(RefusedArguments, SayWhy) {
    const auto& c = GetParam();
    const Arguments parsed = cli::ParseArguments(c.words);
    EXPECT_EQ(parsed.action, Arguments::Action::Refuse);
    EXPECT_EQ(parsed.error, c.error);
    // A refused parse must carry no steps, so even a caller that went on to run them would run
    // nothing.
    EXPECT_TRUE(parsed.steps.empty()) << "nothing of a refused call may run";
}

// Refusals cover no command at all, a command without its FILE or ENTRY, unknown commands and
// options, an empty --port even after a good one, a switch given a value, a single-dash word that
// is not split into letters, an option-like word after '--' taken as a command, --last below 1 or
// not a number, and an option given without the command it belongs to.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedArguments,
    testing::Values(
        Refused{"Nothing", {}, "no command given"},
        Refused{"OnlyOptions", {"--yes"}, "no command given"},
        Refused{"FileMissingAtTheEnd", {"boot", "read"}, "read needs a FILE"},
        Refused{"FileMissingBeforeTheNextCommand", {"write", "--yes"}, "write needs a FILE"},
        Refused{"UnknownCommand", {"boot", "erase"}, "unknown command 'erase'"},
        Refused{"UnknownOption", {"--force", "boot"}, "unknown option '--force'"},
        Refused{"PortWithoutDevice", {"boot", "--port"}, "--port needs a device"},
        Refused{"PortEmpty", {"--port=", "boot"}, "--port needs a device"},
        Refused{"PortEmptyTheSecondTime",
                {"--port", "/dev/ttyUSB0", "--port=", "boot"},
                "--port needs a device"},
        // Never a yes: "--yes=no" must not write without asking.
        Refused{"SwitchGivenAValue", {"--yes=no", "write", "a.bin"}, "unknown option '--yes=no'"},
        Refused{
            "SingleDashWordIsNotAClusterOfShortOptions", {"-yh", "boot"}, "unknown option '-yh'"},
        Refused{
            "AnOptionAfterDoubleDashIsACommandHere", {"--", "--yes"}, "unknown command '--yes'"},
        Refused{"ShowWithoutEntry", {"show"}, "show needs an ENTRY"},
        Refused{"LastWithoutNumber", {"history", "--last"}, "--last needs a number"},
        Refused{"LastOfNone",
                {"history", "--last", "0"},
                "--last needs a number of entries from 1 up, not '0'"},
        Refused{"LastNotANumber",
                {"history", "--last=ten"},
                "--last needs a number of entries from 1 up, not 'ten'"},
        Refused{"AgainstWithoutFile", {"show", "4", "--against="}, "--against needs a FILE"},
        // An option that would do nothing without its command is a mistake.
        Refused{"JsonWithoutHistory", {"--json", "ports"}, "--json is for history"},
        Refused{"PruneWithoutHistory", {"boot", "--prune"}, "--prune is for history"},
        Refused{"AgainstWithoutShow", {"history", "--against", "a.bin"}, "--against is for show"},
        Refused{"JsonGivenAValue", {"history", "--json=yes"}, "unknown option '--json=yes'"}));

// history and show carry options outside the step list: --last, --json and --prune land on
// Arguments itself. portGiven tells an explicit --port from the default, and a bare history call
// must leave it false.
TEST(Arguments, HistoryAndShowTakeTheirOptions) {
    const Arguments listed =
        cli::ParseArguments({"history", "--last", "5", "--json", "--port", "COM1", "--prune"});
    ASSERT_EQ(listed.action, Arguments::Action::Run) << listed.error;
    ASSERT_EQ(listed.steps.size(), 1u);
    EXPECT_EQ(listed.steps[0].verb, Verb::History);
    EXPECT_EQ(listed.last, 5);
    EXPECT_TRUE(listed.json);
    EXPECT_TRUE(listed.prune);
    EXPECT_TRUE(listed.portGiven);
    EXPECT_EQ(listed.port, "COM1");
    EXPECT_FALSE(cli::ParseArguments({"history"}).portGiven);

    // For show, the entry that follows the options lands in the step's entry, the step's file
    // stays empty, and the --against file goes to Arguments.against.
    const Arguments shown = cli::ParseArguments({"show", "--against", "unit.hex", "i7"});
    ASSERT_EQ(shown.action, Arguments::Action::Run) << shown.error;
    ASSERT_EQ(shown.steps.size(), 1u);
    EXPECT_EQ(shown.steps[0].verb, Verb::Show);
    EXPECT_EQ(shown.steps[0].entry, "i7");
    EXPECT_EQ(shown.steps[0].file, "");
    EXPECT_EQ(shown.against, "unit.hex");
}

// --help or --version wins over every other word, before or after it, even over an unknown command
// or option that would otherwise refuse; --version given before --help yields Version.
TEST(Arguments, HelpAndVersionWinWherever) {
    EXPECT_EQ(cli::ParseArguments({"boot", "--help", "erase"}).action, Arguments::Action::Help);
    EXPECT_EQ(cli::ParseArguments({"read", "--version", "erase"}).action,
              Arguments::Action::Version);
    EXPECT_EQ(cli::ParseArguments({"--force", "-h"}).action, Arguments::Action::Help);
    EXPECT_EQ(cli::ParseArguments({"--version", "--help"}).action, Arguments::Action::Version);
}

// Each exit status line is searched for on its own, indentation included, so a failure names the
// exact line that is missing.
TEST(Arguments, UsageListsEveryExitStatus) {
    const std::string usage = cli::Usage("torvenctl");
    for (const char* line : {"  0  success", "  1  the device did not answer", "  2  bad usage",
                             "  3  bytes that did not program", "  4  \"Are you sure?\"",
                             "  5  an earlier write on the port did not finish"}) {
        EXPECT_NE(usage.find(line), std::string::npos) << line;
    }
}
