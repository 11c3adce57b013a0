// torvenctl as a script runs it, against the simulated microcontroller on its
// own pseudo-terminal: what each command prints, what it returns, what it
// leaves in files, in the backup folder and in the device.
#include "CliRun.h"
#include "TextLines.h"
#include "files/ReadBackup.h"
#include "files/Sha256.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

using namespace testing_support;

namespace {
// A full write in about a second, the line still paced as a real one.
const std::string kSpeed = kWritingSpeed;

// kDevice is what the simulated unit starts with, loaded from device.bin. kNew differs from it in
// every one of its 256 bytes, as the diff cases show.
const auto kDevice = Ramp(256, 0x30);
const auto kNew = Ramp(256, 0x90);

// Counts each match of part; each search restarts one byte after the last match, so overlapping
// matches count too.
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A simulated unit holding kDevice, and the files a technician brings.
struct Bench {
    // Every file the tests name lives here, and the backup folder the CLI uses is found from this
    // path through CliBackupFolder.
    TempFolder folder;
    std::unique_ptr<SimProcess> sim;

    // Writes every file the cases refer to with '@': the device image and an equal copy, a
    // different image, images one byte short and 44 bytes too long, an empty file and a FIFO. It
    // then starts the simulator on device.bin at kSpeed, with the fault options appended after
    // those.
    explicit Bench(const std::vector<std::string>& faults) {
        WriteFile(folder / "device.bin", kDevice);
        WriteFile(folder / "same.bin", kDevice);
        WriteFile(folder / "new.bin", kNew);
        WriteFile(folder / "short.bin", Ramp(255));
        WriteFile(folder / "long.bin", Ramp(300));
        WriteFile(folder / "empty.bin", {});
        MakeFifo(folder / "fifo");
        std::vector<std::string> options = {"--speed", kSpeed, "--image",
                                            (folder / "device.bin").string()};
        options.insert(options.end(), faults.begin(), faults.end());
        sim = std::make_unique<SimProcess>(folder.path(), options);
    }

    // "@name" stands for that file in the bench's folder.
    std::string path(const std::string& word) {
        // A word without a leading '@' passes unchanged, so verbs and options go through as they
        // are.
        return word.starts_with("@") ? (folder / word.substr(1)).string() : word;
    }

    CliResult run(const std::vector<std::string>& words) {
        // Every call names the simulator's device with --port first, so no case depends on the
        // default port.
        std::vector<std::string> arguments = {"--port", sim->device()};
        for (const auto& word : words) {
            arguments.push_back(path(word));
        }
        return RunCli(folder.path(), arguments);
    }

    std::vector<std::filesystem::path> backups() { return KeptBackups(folder.path()); }

    // The index lines from the backup folder the CLI uses for this bench.
    std::vector<std::string> index() {
        return TextLines(CliBackupFolder(folder.path()) / files::kBackupIndexName);
    }
};
} // namespace

TEST(Torvenctl, BootReadDiffAndVerifyInOneCallKeepABackupOfEachRead) {
    // read, diff and verify each read the device once, so one call leaves three backups and three
    // index lines.
    Bench bench({});
    auto changed = kDevice;
    // One changed byte sits near each end of the image, so the diff shows them in two separate
    // rows.
    changed[0x05] = 0x00;
    changed[0xFA] = 0x77;
    WriteFile(bench.folder / "changed.bin", changed);

    const auto r =
        bench.run({"boot", "read", "@a.bin", "diff", "@changed.bin", "verify", "@a.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Off a terminal, each stage is a line, and so is every tenth of its way
    // and its end.
    EXPECT_TRUE(r.err.starts_with("Booting...\nWaiting for answer...\nReading...\nReading... "
                                  "byte 26 of 256\n"))
        << r.err;
    // Byte 128 is the fifth tenth of 256, so each of the three reads prints that line once.
    EXPECT_EQ(Count(r.err, "Reading... byte 128 of 256\n"), 3) << r.err;
    EXPECT_EQ(Count(r.err, "Reading... done in "), 3) << r.err;
    EXPECT_TRUE(r.out.starts_with("MCU is ready\nReading is finished\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Saved " + bench.path("@a.bin") + "\n"));
    // Rows are labelled from 0400, so offset 05 falls in row 0400 and offset FA in row 04F0;
    // unchanged bytes print as dots.
    EXPECT_TRUE(Contains(r.out, "\n0400: .. .. .. .. .. 00 .. .. .. .. .. .. .. .. .. ..\n"));
    EXPECT_TRUE(Contains(r.out, "\n04F0: .. .. .. .. .. .. .. .. .. .. 77 .. .. .. .. ..\n"));
    EXPECT_TRUE(Contains(r.out, "A write would change 2 bytes of 256.\n"));
    EXPECT_TRUE(r.out.ends_with("The device matches " + bench.path("@a.bin") + "\n")) << r.out;
    EXPECT_EQ(ReadFile(bench.folder / "a.bin"), kDevice);
    EXPECT_EQ(bench.sim->eeprom(), kDevice) << "diff wrote nothing";

    const auto backups = bench.backups();
    const auto index = bench.index();
    ASSERT_EQ(backups.size(), 3u) << "read, diff and verify each read the device once";
    ASSERT_EQ(index.size(), 3u);
    // A port given by its device is named by that device alone.
    const std::string port = bench.sim->device();
    // Backups and index lines pair up by position: the i-th line ends with the port, the digest of
    // kDevice and the i-th backup's file name.
    for (std::size_t i = 0; i < backups.size(); ++i) {
        EXPECT_EQ(ReadFile(backups[i]), kDevice);
        EXPECT_TRUE(Contains(r.out, "A copy is kept in " + backups[i].string() + ".\n"));
        EXPECT_TRUE(index[i].ends_with("\t" + port + "\t" + files::Sha256Hex(kDevice) + "\t" +
                                       backups[i].filename().string()))
            << index[i];
    }

    // This call has no boot and relies on the unit left running by the previous one. verify
    // returns 3 when bytes differ and lists each differing offset with the device's and the file's
    // byte.
    const auto differs = bench.run({"verify", "@changed.bin"});
    EXPECT_EQ(differs.status, 3);
    EXPECT_TRUE(Contains(differs.out, "offset 05: device 35, file 00\n"
                                      "offset FA: device 2A, file 77\n"))
        << differs.out;
    EXPECT_TRUE(Contains(differs.err, "torvenctl: verify: 2 bytes of the device differ from " +
                                          bench.path("@changed.bin") + "\n"))
        << differs.err;
}

// write keeps a backup of what it overwrites, and writing that backup back restores the unit;
// later writes and verifies add backups of their own.
TEST(Torvenctl, WriteKeepsWhatTheUnitHeldAndThatBackupWritesItBack) {
    Bench bench({});
    const auto write = bench.run({"boot", "write", "--yes", "@new.bin"});
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_TRUE(Contains(write.out, "Writing is finished. Number of errors=0\n"));
    EXPECT_EQ(bench.sim->eeprom(), kNew);
    const auto backups = bench.backups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(ReadFile(backups[0]), kDevice) << "the backup holds the content before the write";

    // The restore reads the unit first, so it keeps a backup holding kNew before writing kDevice
    // back.
    const auto restore = bench.run({"write", "--yes", backups[0].string()});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(bench.sim->eeprom(), kDevice);
    const auto check = bench.run({"verify", backups[0].string()});
    EXPECT_EQ(check.status, 0) << check.err;
    // Three calls leave three backups: one before the first write, one before the restore, and one
    // from the verify's read.
    const auto after = bench.backups();
    ASSERT_EQ(after.size(), 3u) << "nothing is ever removed";
    EXPECT_EQ(ReadFile(after[0]), kDevice);
    EXPECT_EQ(ReadFile(after[1]), kNew) << "the restore kept what it overwrote";
}

namespace {
// A failing call: fault options for the simulator, the words, the exit status, text each stream
// must contain, how many backups may remain, and whether the device must still hold kDevice.
struct Failure {
    const char* name;
    std::vector<std::string> faults;
    std::vector<std::string> words;
    int status;
    std::string err; // the standard error output contains this, after "@" paths are filled in
    std::string out; // the standard output contains this ("" to skip)
    std::size_t backups;
    // False where a write had begun, since the unit's content is then not checked.
    bool deviceUnchanged;
};

void PrintTo(const Failure& c, std::ostream* out) {
    *out << c.name;
}

// Replaces each '@name' in text with its path in the bench folder; a name ends at a space, a
// colon, a newline or the end of the text. The search resumes just past the inserted path, so a
// '@' inside that path is never replaced again.
std::string Filled(Bench& bench, std::string text) {
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        auto end = text.find_first_of(" :\n", at);
        end = end == std::string::npos ? text.size() : end;
        const auto path = bench.path(text.substr(at, end - at));
        text.replace(at, end - at, path);
        at += path.size() - 1;
    }
    return text;
}
} // namespace

// diff answers as diff and cmp do; differences end no call, so a write may
// follow the diff that shows it.
TEST(Torvenctl, DiffExitsZeroForTheSameImageAndOneWhenAWriteWouldChangeBytes) {
    // All cases share one bench in turn. diff exits 0 when a write would change nothing and 1 when
    // it would change bytes, and with several steps the last one decides: diff new then verify
    // same gives 0.
    const struct {
        std::vector<std::string> words;
        int status;
        std::string out; // the standard output ends with this
    } cases[] = {
        {{"boot", "diff", "@same.bin"}, 0, "A write would change 0 bytes of 256.\n"},
        {{"diff", "@new.bin"}, 1, "A write would change 256 bytes of 256.\n"},
        {{"diff", "@new.bin", "verify", "@same.bin"}, 0, "The device matches @same.bin\n"},
        {{"diff", "@same.bin", "diff", "@new.bin"}, 1, "A write would change 256 bytes of 256.\n"},
        {{"diff", "@new.bin", "diff", "@same.bin"}, 0, "A write would change 0 bytes of 256.\n"},
    };
    Bench bench({});
    for (const auto& c : cases) {
        const auto r = bench.run(c.words);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.words) << r.err;
        EXPECT_TRUE(r.out.ends_with(Filled(bench, c.out))) << r.out;
        // No "torvenctl:" line on standard error, since a difference is not an error.
        EXPECT_EQ(r.err.find("torvenctl:"), std::string::npos) << r.err;
    }
    EXPECT_EQ(bench.sim->eeprom(), kDevice) << "diff wrote nothing";
}

// Printable ASCII only keeps one column per byte, so the 80-column check on bytes is exact; more
// than 40 lines shows the whole help was read.
TEST(Torvenctl, EveryLineOfTheHelpFitsEightyColumns) {
    TempFolder folder;
    const auto r = RunCli(folder.path(), {"--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.out.starts_with("Usage: torvenctl ")) << r.out;
    std::istringstream lines(r.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_LE(line.size(), 80u) << "line " << count + 1 << ": " << line;
        EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                                [](unsigned char c) { return c >= 0x20 && c < 0x7F; }))
            << "one column a byte: " << line;
    }
    EXPECT_GT(count, 40) << "the whole help, not its first line";
}

class TorvenctlFailure : public testing::TestWithParam<Failure> {};

TEST_P(TorvenctlFailure, ReportsOnStandardErrorWithItsStatus) {
    const auto& c = GetParam();
    Bench bench(c.faults);
    const auto r = bench.run(c.words);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(Contains(r.err, Filled(bench, c.err))) << r.err;
    EXPECT_TRUE(Contains(r.out, c.out)) << r.out;
    // No case may leave a.bin behind, including those whose read succeeded once and then failed.
    EXPECT_FALSE(std::filesystem::exists(bench.folder / "a.bin")) << "no file from a failed read";
    // Counts only backups of reads that finished before the failure, e.g. 2 for a --twice read
    // whose two reads disagree.
    EXPECT_EQ(bench.backups().size(), c.backups);
    if (c.deviceUnchanged) {
        EXPECT_EQ(bench.sim->eeprom(), kDevice);
    }
}

// The --silent-after count follows the WriteSilentMidway comment: 1 ready byte + 256 bytes of the
// read + 10 echoes = 267. Files that are missing, the wrong size, unusable as a target or written
// without --yes give 2. A silent unit gives 1, except under diff, where 1 already means a
// difference and silence gives 2. Cells that do not program, or bytes unstable across two reads,
// give 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, TorvenctlFailure,
    testing::Values(
        Failure{"BootSilent",
                {"--no-bootstrap"},
                {"boot"},
                1,
                "torvenctl: boot: MCU not respond\n",
                "",
                0,
                true},
        Failure{"ReadSilent",
                {"--silent-after", "1"},
                {"boot", "read", "@a.bin"},
                1,
                "torvenctl: read: MCU not respond\n",
                "MCU is ready\n",
                0,
                true},
        // diff's 1 says the images differ: a unit that does not answer is
        // trouble, 2.
        Failure{"DiffSilentMidway",
                {"--silent-after", "101"},
                {"boot", "diff", "@new.bin"},
                2,
                "torvenctl: diff: MCU not respond\n",
                "",
                0,
                true},
        Failure{"VerifySilentMidway",
                {"--silent-after", "101"},
                {"boot", "verify", "@same.bin"},
                1,
                "torvenctl: verify: MCU not respond\n",
                "",
                0,
                true},
        // The ready byte, the read write does first, ten echoes.
        Failure{"WriteSilentMidway",
                {"--silent-after", "267"},
                {"boot", "write", "--yes", "--no-backup", "@new.bin"},
                1,
                "torvenctl: write: MCU not respond\n",
                "",
                0,
                false},
        Failure{"WriteToCellsThatDoNotProgram",
                {"--stuck-cell", "0x12", "--stuck-cell", "0xC4"},
                {"boot", "write", "--yes", "@new.bin"},
                3,
                "torvenctl: write: 2 bytes did not program: 0412 04C4\n",
                "Writing is finished. Number of errors=2\n12 C4\n",
                1,
                false},
        Failure{"ReadTwiceFindsAnUnstableByte",
                {"--unstable-cell", "0x07"},
                {"boot", "read", "--twice", "@a.bin"},
                3,
                "torvenctl: read: 1 byte unstable: they differ between two reads\n"
                "offset 07: first read 37, second read 36\n@a.bin was not written\n",
                "",
                2,
                true},
        Failure{"VerifyTwiceFindsAnUnstableByte",
                {"--unstable-cell", "0xF0"},
                {"boot", "verify", "--twice", "@same.bin"},
                3,
                "offset F0: first read 20, second read 21\nnothing was compared with @same.bin\n",
                "",
                2,
                true},
        Failure{"WriteOfAMissingFile",
                {},
                {"boot", "write", "--yes", "@missing.bin"},
                2,
                "torvenctl: write: Cannot open @missing.bin: No such file or directory\n",
                "",
                0,
                true},
        Failure{"VerifyOfAMissingFile",
                {},
                {"boot", "verify", "@missing.bin"},
                2,
                "torvenctl: verify: Cannot open @missing.bin: No such file or directory\n",
                "",
                0,
                true},
        Failure{"DiffOfAMissingFile",
                {},
                {"diff", "@missing.bin"},
                2,
                "torvenctl: diff: Cannot open @missing.bin: No such file or directory\n",
                "",
                0,
                true},
        Failure{"WriteOfAShortFile",
                {},
                {"boot", "write", "--yes", "@short.bin"},
                2,
                "torvenctl: write: Cannot use @short.bin: it is 255 bytes long; an image is "
                "exactly 256 bytes\n",
                "",
                0,
                true},
        Failure{"VerifyOfALongFile",
                {},
                {"boot", "verify", "@long.bin"},
                2,
                "Cannot use @long.bin: it is 300 bytes long",
                "",
                0,
                true},
        Failure{"DiffOfAnEmptyFile",
                {},
                {"boot", "diff", "@empty.bin"},
                2,
                "Cannot use @empty.bin: it is 0 bytes long",
                "",
                0,
                true},
        Failure{"ReadIntoAFolderThatIsNotThere",
                {},
                {"boot", "read", "@nowhere/a.bin"},
                2,
                "torvenctl: read: Cannot save @nowhere/a.bin: No such file or directory\n",
                "Reading is finished\n",
                1,
                true},
        Failure{"ReadOntoAFifo",
                {},
                {"boot", "read", "@fifo"},
                2,
                "torvenctl: read: Cannot save @fifo: it is not a regular file (a FIFO)\n",
                "Reading is finished\n",
                1,
                true},
        Failure{"WriteFromAScriptWithoutYes",
                {},
                {"boot", "write", "@new.bin"},
                2,
                "give --yes to write from a script\n",
                "",
                0,
                true}));

// With --fast the write reads the unit first, programs only the three differing cells and then
// reads again to verify, so two backups are left.
TEST(Torvenctl, WithTheFastLoaderWriteProgramsOnlyTheCellsThatDiffer) {
    Bench bench({});
    auto changed = kDevice;
    changed[0x05] = 0x57; // a command byte as data
    changed[0x52] = 0x00;
    changed[0xFF] = 0x43;
    WriteFile(bench.folder / "changed.bin", changed);

    const auto write = bench.run({"--fast", "boot", "write", "--yes", "@changed.bin"});
    EXPECT_EQ(write.status, 0) << write.err;
    // Cells are listed with the same 0400 base as the diff rows.
    EXPECT_TRUE(Contains(write.out, "3 cells written: 0405 0452 04FF\n")) << write.out;
    EXPECT_TRUE(Contains(write.out, "Writing is finished. Number of errors=0\n")) << write.out;
    EXPECT_TRUE(Contains(write.err, "Verifying...")) << write.err;
    EXPECT_EQ(bench.sim->eeprom(), changed);
    EXPECT_EQ(bench.backups().size(), 2u) << "the read before and the read after";

    // Without --fast: the port's last Boot sent the fast loader, which has
    // no "W", so the write goes in frames all the same.
    const auto again = bench.run({"write", "--yes", "@changed.bin"});
    // The unit already holds the changed image, so this call finds nothing to change and leaves
    // the unit as it was.
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Contains(again.out, "Nothing to change")) << again.out;
    EXPECT_EQ(bench.sim->eeprom(), changed);
}

TEST(Torvenctl, AWriteAfterAStandardBootIsTheFullWriteWithNoQuestionOfTheFastLoader) {
    Bench bench({});
    const auto write = bench.run({"boot", "write", "--yes", "@new.bin"});
    EXPECT_EQ(write.status, 0) << write.err;
    // Neither standard output nor standard error may mention the fast loader.
    EXPECT_FALSE(Contains(write.out + write.err, "fast loader")) << write.out << write.err;
    EXPECT_EQ(bench.sim->eeprom(), kNew);
}

TEST(Torvenctl, AFastWriteToAUnitRunningTheStandardLoaderAsksAndAScriptWritesNothing) {
    Bench bench({});
    ASSERT_EQ(bench.run({"boot"}).status, 0);
    // The unit runs the standard loader; --fast expects the fast one. The
    // identification gets no answer, and only an OK would start the full
    // Write: a script cannot give it.
    const auto write = bench.run({"--fast", "write", "--yes", "@new.bin"});
    // Status 4 is the "Are you sure?" status from the usage list; --yes does not answer the
    // question asked for the full write, so nothing is written.
    EXPECT_EQ(write.status, 4) << write.err;
    EXPECT_TRUE(Contains(write.err, "did not answer as the fast loader")) << write.err;
    EXPECT_TRUE(Contains(write.err, "nothing was written")) << write.err;
    EXPECT_EQ(bench.sim->eeprom(), kDevice);
}

TEST(Torvenctl, WriteWithoutABackupItCanKeepWritesNothing) {
    // --twice stands in for a call without --fast. Either way, a backup that cannot be kept stops
    // the write with status 2 and leaves the device holding kDevice.
    for (const char* loader : {"--fast", "--twice"}) { // with and without the fast loader
        Bench bench({});
        // The data folder cannot be made: a file stands where it should be.
        WriteFile(bench.folder / "data", {});
        const auto write = bench.run({loader, "boot", "write", "--yes", "@new.bin"});
        EXPECT_EQ(write.status, 2) << write.err;
        EXPECT_TRUE(Contains(write.err, "could not be kept before the write")) << write.err;
        EXPECT_TRUE(Contains(write.err, "nothing was written")) << write.err;
        EXPECT_EQ(bench.sim->eeprom(), kDevice);
    }
}
