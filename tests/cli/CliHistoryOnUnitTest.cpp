// What torvenctl's commands leave in the history on the simulated unit, a
// write that never finished, and restore putting back what a unit held.
#include "CliUnit.h"
#include "files/HistoryStore.h"
#include "files/Sha256.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
// kUnit is what the simulated unit holds from the start and kNew is what new.bin holds, as the
// hashes checked below show.
const auto& kUnit = kCliUnit;
const auto& kNew = kCliNew;

// Hex SHA-256 of an image, in the form the history keeps in sha256Before, sha256After and
// writtenFrom.
std::string Sha(const std::vector<std::uint8_t>& bytes) {
    return files::Sha256Hex(bytes);
}

// A CliUnit that defaults to the writing speed. Each call to history() reads the file again from
// the backup folder, so comparing sizes before and after a run shows what that run added.
struct Bench : CliUnit {
    explicit Bench(std::vector<std::string> options = {"--speed", kWritingSpeed})
        : CliUnit(std::move(options)) {}
    std::vector<files::HistoryEntry> history() {
        return files::ReadHistory(CliBackupFolder(folder.path())).entries;
    }
};

// "command (reason) outcome", as a line of the list reads.
std::string Summary(const files::HistoryEntry& entry) {
    return entry.command + " (" + entry.reason + ") " + entry.outcome;
}

// Starting at `from` lets a test compare only the entries that the last calls appended.
std::vector<std::string> Summaries(const std::vector<files::HistoryEntry>& entries,
                                   std::size_t from = 0) {
    std::vector<std::string> lines;
    for (std::size_t i = from; i < entries.size(); ++i) {
        lines.push_back(Summary(entries[i]));
    }
    return lines;
}
} // namespace

// Five calls give eight entries. Boot and read in one call record two. A read with --twice records
// a second read with its own reason. A write first records the read it makes before writing.
TEST(TorvenctlHistoryOnTheUnit, EveryCommandThatReachedTheUnitIsRecorded) {
    Bench bench;
    ASSERT_EQ(bench.run({"boot", "read", bench.path("a.bin")}).status, 0);
    ASSERT_EQ(bench.run({"verify", bench.path("a.bin")}).status, 0);
    // diff exits 1 because the unit holds kUnit and new.bin holds kNew.
    ASSERT_EQ(bench.run({"diff", bench.path("new.bin")}).status, 1) << "they differ";
    ASSERT_EQ(bench.run({"read", "--twice", bench.path("b.bin")}).status, 0);
    const auto write = bench.run({"write", "--yes", bench.path("new.bin")});
    ASSERT_EQ(write.status, 0) << write.err;

    const auto entries = bench.history();
    EXPECT_EQ(Summaries(entries), (std::vector<std::string>{
                                      "boot (boot) done",
                                      "read (read) done",
                                      "read (verify) done",
                                      "read (diff) done",
                                      "read (read) done",
                                      "read (read twice) done",
                                      "read (read before write) done",
                                      "write (write) done",
                                  }));
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.program, "torvenctl");
        EXPECT_EQ(entry.port.device, bench.sim->device());
    }
    // Boot knows what it sent, and a read in the same call what runs; a
    // later call knows of a standard loader only from the write's "W".
    for (std::size_t i : {0u, 1u, 7u}) {
        EXPECT_EQ(entries[i].loader, "standard") << Summary(entries[i]);
    }
    // Indices 1 to 6 are all reads. Entry 0 is the boot and the last is the write, so neither is
    // checked here. A read changes nothing, so each leaves the hash of kUnit.
    for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
        EXPECT_EQ(entries[i].sha256After, Sha(kUnit)) << Summary(entries[i]);
        EXPECT_TRUE(entries[i].backup.has_value()) << "every read is kept: " << Summary(entries[i]);
    }
    // The write entry hashes the unit before (kUnit) and after (kNew), and the file it came from.
    // It lists all 256 cells as written.
    const auto& written = entries.back();
    EXPECT_EQ(written.sha256Before, Sha(kUnit));
    EXPECT_EQ(written.sha256After, Sha(kNew));
    ASSERT_TRUE(written.writtenFrom.has_value());
    EXPECT_EQ(written.writtenFrom->sha256, Sha(kNew));
    EXPECT_EQ(written.written.size(), 256u);
    EXPECT_TRUE(written.failed.empty());
}

TEST(TorvenctlHistoryOnTheUnit, FailuresAreRecordedWithTheirOutcome) {
    // A unit that never answers, and one whose cells 10 and 11 do not program.
    Bench silent({"--no-bootstrap"});
    // With --no-bootstrap the simulator never answers, so boot exits 1 and its single entry reads
    // "no answer".
    EXPECT_EQ(silent.run({"boot"}).status, 1);
    EXPECT_EQ(Summaries(silent.history()), std::vector<std::string>{"boot (boot) no answer"});

    Bench stuck({"--speed", kWritingSpeed, "--stuck-cell", "0x10", "--stuck-cell", "0x11"});
    // The write exits 3 yet its entry reads "done": cells that do not program show up in `failed`,
    // not in the outcome.
    const auto write = stuck.run({"boot", "write", "--yes", stuck.path("new.bin")});
    EXPECT_EQ(write.status, 3) << write.err;
    const auto entries = stuck.history();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(Summary(entries.back()), "write (write) done");
    EXPECT_EQ(entries.back().failed, (std::vector<int>{0x10, 0x11}));
}

TEST(TorvenctlHistoryOnTheUnit, AWriteKilledMidwayIsRecordedAsInterruptedWhenTheUnitIsReset) {
    Bench bench;
    CliProcess writer(bench.folder.path(),
                      bench.words({"boot", "write", "--yes", bench.path("new.bin")}));
    // Once the write is under way, two Ctrl+C: the second stops it at once,
    // before it could record anything.
    const auto notes = CliNotesFolder(bench.folder.path());
    // A non-empty notes folder means the write has begun and left its note, so the SIGINT below
    // falls mid-write.
    ASSERT_TRUE(WaitFor([&] {
        return std::filesystem::exists(notes) && !std::filesystem::is_empty(notes);
    })) << "the write never started";
    const auto before = bench.history().size();
    writer.signal(SIGINT);
    ASSERT_TRUE(
        WaitFor([&] { return Contains(Text(bench.folder / "cli.err"), "press Ctrl+C again"); }));
    writer.signal(SIGINT);
    const auto killed = writer.wait();
    ASSERT_EQ(killed.signal, SIGINT) << killed.err;
    // The second Ctrl+C ends the process before it records anything, so the history is as long as
    // before.
    EXPECT_EQ(bench.history().size(), before);

    // reset-done is what records the interrupted write, including the last cell the unit
    // confirmed.
    const auto reset = bench.run({"reset-done"});
    ASSERT_EQ(reset.status, 0) << reset.err;
    const auto entries = bench.history();
    ASSERT_EQ(entries.size(), before + 1);
    EXPECT_EQ(Summary(entries.back()), "write (write) interrupted");
    EXPECT_NE(entries.back().message.find("last cell confirmed: "), std::string::npos)
        << entries.back().message;
}

TEST(TorvenctlRestore, PutsBackWhatTheUnitHeldBeforeAWrite) {
    Bench bench;
    ASSERT_EQ(bench.run({"boot", "write", "--yes", bench.path("new.bin")}).status, 0);
    ASSERT_EQ(bench.sim->eeprom(), kNew);
    std::string beforeWrite;
    // If several entries match, the last "read before write" wins. That read is the backup of
    // kUnit taken just before new.bin went on.
    for (const auto& entry : bench.history()) {
        if (entry.reason == "read before write") {
            beforeWrite = entry.id;
        }
    }
    ASSERT_FALSE(beforeWrite.empty());

    // An unknown id ends with status 2 before anything is sent to the unit.
    const auto unknown = bench.run({"restore", "999", "--yes"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("no entry 999 in the history"), std::string::npos) << unknown.err;
    EXPECT_EQ(bench.sim->eeprom(), kNew) << "nothing was to be written";

    // The restore first backs up what it replaces (kNew), then writes back the kept image. That
    // adds a read entry and a write entry whose reason is "restore".
    const auto restore = bench.run({"restore", beforeWrite, "--yes"});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(bench.sim->eeprom(), kUnit);
    const auto entries = bench.history();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(Summaries(entries, entries.size() - 2),
              (std::vector<std::string>{"read (read before write) done", "write (restore) done"}));
    EXPECT_EQ(entries.back().sha256After, Sha(kUnit));
    EXPECT_TRUE(entries[entries.size() - 2].backup.has_value())
        << "what the restore replaced is kept too";
}
