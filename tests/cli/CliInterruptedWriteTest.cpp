// A write that does not finish, from torvenctl: the note it leaves, every
// later command refusing until reset-done, and the signals that must not cut
// a write short.
#include "CliUnit.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
const auto& kUnit = kCliUnit;
const auto& kNew = kCliNew;

using Unit = CliUnit;
} // namespace

TEST(TorvenctlInterruptedWrite, EveryCommandOnThePortRefusesUntilResetDone) {
    // The echoes stop after the ready byte, the read write does first, and
    // ten cells, as with a cable pulled: the unit goes on waiting for the
    // rest of the data.
    Unit unit({"--speed", kWritingSpeed, "--silent-after", "267"});
    const auto write =
        unit.run({"boot", "write", "--yes", "--no-backup", (unit.folder / "new.bin")});
    ASSERT_EQ(write.status, 1) << write.err;
    ASSERT_TRUE(unit.noted());

    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"read", (unit.folder / "a.bin").string()},
          std::vector<std::string>{"boot"}}) {
        const auto refused = unit.run(command);
        EXPECT_EQ(refused.status, 5) << refused.err;
        EXPECT_TRUE(
            Contains(refused.err, "The last write to " + unit.sim->device() + " did not finish"))
            << refused.err;
        EXPECT_TRUE(Contains(refused.err, "last cell confirmed: offset 09 (address $0409)"))
            << refused.err;
        EXPECT_TRUE(Contains(refused.err, "torvenctl --port " + unit.sim->device() + " reset-done"))
            << refused.err;
    }
    EXPECT_FALSE(std::filesystem::exists(unit.folder / "a.bin"));
    auto expected = kUnit;
    std::copy_n(kNew.begin(), 11, expected.begin()); // cells 00-0A: the write's own
    EXPECT_EQ(unit.sim->eeprom(), expected) << "nothing sent after the write reached a cell";

    const auto reset = unit.run({"reset-done"});
    EXPECT_EQ(reset.status, 0) << reset.err;
    EXPECT_TRUE(Contains(reset.out, "counts as reset")) << reset.out;
    EXPECT_FALSE(unit.noted());
    const auto again = unit.run({"reset-done"});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(Contains(again.out, "No unfinished write is noted")) << again.out;
}

namespace {
// A full write at this speed takes about three seconds.
constexpr const char* kWriteSpeed = kWritingSpeed;

// Starts a write and waits until it is under way: its note is in place
// just before its command goes out.
std::unique_ptr<CliProcess> StartWrite(Unit& unit) {
    auto cli = std::make_unique<CliProcess>(
        unit.folder.path(),
        unit.words({"boot", "write", "--yes", "--no-backup", (unit.folder / "new.bin").string()}));
    EXPECT_TRUE(WaitFor([&unit] { return unit.noted(); })) << "the write never started";
    return cli;
}
} // namespace

class TorvenctlSignalMidWrite : public testing::TestWithParam<int> {};

TEST_P(TorvenctlSignalMidWrite, IsCarriedOutOnlyOnceTheWriteHasEnded) {
    Unit unit({"--speed", kWriteSpeed});
    auto cli = StartWrite(unit);
    cli->signal(GetParam());
    const auto result = cli->wait();
    EXPECT_EQ(result.signal, GetParam()) << "status " << result.status << "\n" << result.err;
    EXPECT_TRUE(Contains(result.err, "the write goes on to its end")) << result.err;
    EXPECT_TRUE(Contains(result.out, "Writing is finished. Number of errors=0\n")) << result.out;
    EXPECT_EQ(unit.sim->eeprom(), kNew);
    EXPECT_FALSE(unit.noted());
}

INSTANTIATE_TEST_SUITE_P(Signals, TorvenctlSignalMidWrite, testing::Values(SIGHUP, SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(TorvenctlSignalMidWrite, ASecondCtrlCStopsAtOnceAndTheNoteStays) {
    Unit unit({"--speed", kWriteSpeed});
    auto cli = StartWrite(unit);
    cli->signal(SIGINT);
    ASSERT_TRUE(
        WaitFor([&unit] { return Contains(Text(unit.folder / "cli.err"), "press Ctrl+C again"); }));
    cli->signal(SIGINT);
    const auto result = cli->wait();
    EXPECT_EQ(result.signal, SIGINT);
    EXPECT_NE(unit.sim->eeprom(), kNew) << "the write was to be cut short";
    EXPECT_TRUE(unit.noted());
    EXPECT_EQ(unit.run({"boot"}).status, 5);
}

TEST(Torvenctl, AKillLeavesNothingBehindInTheTemporaryFolder) {
    Unit unit({"--speed", "1"});
    CliProcess cli(unit.folder.path(), unit.words({"boot", "read", (unit.folder / "a.bin")}));
    ASSERT_TRUE(WaitFor([&unit] { return Contains(Text(unit.folder / "cli.err"), "Reading..."); }));
    cli.signal(SIGKILL);
    cli.wait();
    EXPECT_TRUE(FolderIsEmpty(unit.folder / "tmp"));
}

TEST(Torvenctl, ASecondCallOnThePortIsToldItIsBusyAndTheFirstWriteGoesOn) {
    Unit unit({"--speed", kWriteSpeed});
    auto first = StartWrite(unit);
    // The same user, so the same state folder and the first write's note in
    // it; output files of its own.
    TempFolder elsewhere;
    const auto second =
        CliProcess(unit.folder.path(), unit.words({"read", (elsewhere / "a.bin").string()}),
                   elsewhere.path())
            .wait();
    EXPECT_EQ(second.status, 2) << second.err;
    EXPECT_TRUE(Contains(second.err, "Cannot open " + unit.sim->device() +
                                         ": the port is in use by another program"))
        << second.err;
    const auto result = first->wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(unit.sim->eeprom(), kNew);
}

TEST(TorvenctlInterruptedWrite, AReplacedAdapterUnderAnotherNodeIsStillRefused) {
    // The port is named by a stable link, as /dev/serial/by-id names are;
    // the write through it is cut short, and the adapter comes back under
    // another node, the link now leading there.
    Unit unit({"--speed", kWritingSpeed, "--silent-after", "267"});
    Unit replugged({"--speed", kWritingSpeed});
    const auto link = unit.folder / "usb-FTDI_FT232R_A10K3ZP-if00-port0";
    std::filesystem::create_symlink(unit.sim->device(), link);
    const auto write = RunCli(unit.folder.path(), {"--port", link.string(), "boot", "write",
                                                   "--yes", (unit.folder / "new.bin").string()});
    ASSERT_EQ(write.status, 1) << write.err;
    ASSERT_TRUE(unit.noted());
    std::filesystem::remove(link);
    std::filesystem::create_symlink(replugged.sim->device(), link);

    const auto byLink =
        RunCli(unit.folder.path(), {"--port", link.string(), "read", (unit.folder / "a.bin")});
    EXPECT_EQ(byLink.status, 5) << byLink.err;
    EXPECT_TRUE(Contains(byLink.err, "did not finish")) << byLink.err;

    // By its new node, the unit is another port's: the note of the first is
    // named, and off a terminal nothing is asked and nothing is sent.
    const auto byNode = RunCli(unit.folder.path(), {"--port", replugged.sim->device(), "read",
                                                    (unit.folder / "a.bin").string()});
    EXPECT_EQ(byNode.status, 5) << byNode.err;
    EXPECT_TRUE(Contains(byNode.err, link.string())) << byNode.err;
    EXPECT_TRUE(Contains(byNode.err, "a different unit?")) << byNode.err;
    EXPECT_FALSE(std::filesystem::exists(unit.folder / "a.bin"));
    EXPECT_EQ(replugged.sim->eeprom(), kUnit) << "nothing reached the unit";

    // Told it is another unit, the call goes on.
    const auto told =
        RunCli(unit.folder.path(), {"--port", replugged.sim->device(), "--different-unit", "boot",
                                    "read", (unit.folder / "a.bin").string()});
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(ReadFile(unit.folder / "a.bin"), kUnit);
}

TEST(TorvenctlInterruptedWrite, ResetDoneRefusesWhileAWriteRunsOnThePort) {
    Unit unit({"--speed", kWriteSpeed});
    auto writing = StartWrite(unit);
    TempFolder elsewhere;
    const auto reset =
        CliProcess(unit.folder.path(), unit.words({"reset-done"}), elsewhere.path()).wait();
    EXPECT_EQ(reset.status, 2) << reset.err;
    EXPECT_TRUE(Contains(reset.err, "in use by another program")) << reset.err;
    EXPECT_TRUE(unit.noted()) << "the note of the write under way stays";
    const auto result = writing->wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(unit.noted());
}

TEST(TorvenctlSignalMidWrite, BeforeTheFirstByteThatProgramsASignalEndsItAtOnce) {
    // A slow line: the read a write makes first takes a quarter second.
    Unit unit({"--speed", "1"});
    CliProcess cli(unit.folder.path(),
                   unit.words({"boot", "write", "--yes", (unit.folder / "new.bin").string()}));
    ASSERT_TRUE(WaitFor([&unit] {
        const auto err = Text(unit.folder / "cli.err");
        return Contains(err, "Reading...");
    }));
    cli.signal(SIGTERM);
    const auto result = cli.wait();
    EXPECT_EQ(result.signal, SIGTERM) << "status " << result.status << "\n" << result.err;
    EXPECT_FALSE(Contains(result.err, "the write goes on")) << result.err;
    EXPECT_FALSE(unit.noted());
    EXPECT_EQ(unit.sim->eeprom(), kUnit);
}
