// The history of device commands: what is appended is read back whole, two
// programs appending at once lose and tear nothing, damaged lines are passed
// over, and the reads of the older backup index are part of it.
#include "HistoryFixture.h"
#include "files/HistoryJson.h"
#include "files/TextFile.h"
#include "image/FileError.h"
#include "support/InChild.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
// Writes straight to the file with no store in between, standing in for damage or a crash partway
// through a line.
void AppendText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << text;
}

// Reads the file's bytes as they are, with no parsing.
std::string Text(const std::filesystem::path& file) {
    const auto bytes = ReadFile(file);
    return {bytes.begin(), bytes.end()};
}
} // namespace

TEST(HistoryStore, AnEntryIsReadBackWithEveryFieldAndItsIdAndTimes) {
    // A fixed zone with no daylight saving makes localTime predictable: 12:00:00.123 UTC reads as
    // 07:00:00.123-05:00.
    const ScopedVariable zone("TZ", "EST5"); // UTC-05:00 all year
    HistoryFolder folder;
    // Takes id "1" an hour earlier, so the entry under test should get "2".
    folder.keepRead("/dev/ttyS0", kNoonMay1 - 1h, Ramp(256));

    files::HistoryEntry written =
        CommandEntry("/dev/ttyUSB0", kNoonMay1, files::history::kWrite, files::history::kFastWrite);
    written.program = files::history::kWindow;
    written.port = {"COM1", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_A10K3ZP-if00-port0",
                    "A10K3ZP"};
    written.loader = files::history::kFastLoader;
    written.sha256Before = std::string(64, 'a');
    written.sha256After = std::string(64, 'b');
    // Quotes in the name must be escaped in the stored line and come back unchanged.
    written.writtenFrom = files::NamedFile{"calibration \"v2\".bin", std::string(64, 'c')};
    written.written = {0x05, 0x1A, 0xFF};
    written.failed = {0x1A};
    written.outcome = files::history::kDone;
    // The newline in the message must not break the entry into two lines; the line count below
    // checks this.
    written.message = "1 cell did not program:\n1A";
    // Ids are decimal strings handed out in order from "1".
    EXPECT_EQ(folder.append(written), "2");

    const files::HistoryLog log = folder.read();
    EXPECT_EQ(log.skippedLines, 0);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].id, "1");
    const files::HistoryEntry& read = log.entries[1];
    EXPECT_EQ(read.id, "2");
    EXPECT_EQ(read.when, kNoonMay1);
    EXPECT_EQ(read.localTime, "2024-05-01T07:00:00.123-05:00");
    EXPECT_EQ(read.program, "window");
    EXPECT_EQ(read.port.name, "COM1");
    EXPECT_EQ(read.port.device, "/dev/ttyUSB0");
    EXPECT_EQ(read.port.byId, written.port.byId);
    EXPECT_EQ(read.port.serial, "A10K3ZP");
    EXPECT_EQ(read.loader, "fast");
    EXPECT_EQ(read.command, "write");
    EXPECT_EQ(read.reason, "fast write");
    EXPECT_EQ(read.sha256Before, written.sha256Before);
    EXPECT_EQ(read.sha256After, written.sha256After);
    // A write keeps no backup, so there is neither a file name nor a backup state.
    EXPECT_FALSE(read.backup);
    EXPECT_EQ(read.backupState, files::BackupState::None);
    ASSERT_TRUE(read.writtenFrom);
    EXPECT_EQ(read.writtenFrom->name, "calibration \"v2\".bin");
    EXPECT_EQ(read.writtenFrom->sha256, std::string(64, 'c'));
    EXPECT_EQ(read.written, written.written);
    EXPECT_EQ(read.failed, written.failed);
    EXPECT_EQ(read.outcome, "done");
    EXPECT_EQ(read.message, written.message);
    EXPECT_FALSE(read.fromIndex);

    // One line per entry, whatever its text holds.
    EXPECT_EQ(files::ReadTextLines(files::HistoryFile(folder.backups)).size(), 2u);
    // The pointer refers to an element of log.entries; an unknown id gives nullptr.
    EXPECT_EQ(files::FindHistoryEntry(log, "2"), &log.entries[1]);
    EXPECT_EQ(files::FindHistoryEntry(log, "3"), nullptr);
}

// Two programs on two ports, each appending as fast as it can: every line
// whole, none lost, each id given once, each program's entries in its order.
TEST(HistoryStore, TwoProcessesAppendingAtOnceLoseAndTearNothing) {
    // 300 entries from each process, 600 in all.
    constexpr int kEach = 300;
    HistoryFolder folder;
    // A long message makes each line several kilobytes: more for a torn
    // write to show.
    const std::string padding(3000, 'p');
    // Each message starts with its index, so the read-back order of each device can be checked;
    // the first failed append stops the loop.
    auto appendAll = [&](const std::string& device) {
        for (int i = 0; i < kEach; ++i) {
            files::HistoryEntry entry = CommandEntry(device, kNoonMay1 + std::chrono::seconds(i));
            entry.message = std::to_string(i) + " " + padding;
            if (!files::AppendHistory(folder.backups, entry).ok()) {
                return false;
            }
        }
        return true;
    };
    // A pipe acts as the starting gate: the child blocks on read until the parent closes both ends
    // and read returns at end of file.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(start[1]);
        char go;
        (void)::read(start[0], &go, 1);
        ::_exit(appendAll("/dev/ttyUSB0") ? 0 : 1);
    }
    ::close(start[0]);
    ::close(start[1]); // both start now
    const bool parentDone = appendAll("/dev/ttyUSB1");
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(parentDone);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const files::HistoryLog log = folder.read();
    EXPECT_EQ(log.skippedLines, 0);
    ASSERT_EQ(log.entries.size(), 2u * kEach);
    // Next expected index per device; each device's messages must read 0, 1, 2 and so on.
    std::map<std::string, int> next;
    std::set<std::string> ids;
    for (const auto& entry : log.entries) {
        ids.insert(entry.id);
        // std::stoi reads the leading number and stops at the space.
        const int number = std::stoi(entry.message);
        EXPECT_EQ(number, next[entry.port.device]++) << entry.port.device;
        // The whole message is compared, so a torn or mixed line fails here even if it still
        // parses.
        EXPECT_EQ(entry.message, std::to_string(number) + " " + padding);
    }
    EXPECT_EQ(ids.size(), 2u * kEach);
    // 600 distinct ids that include both "1" and "600" means the ids run 1 to 600 with none given
    // twice.
    EXPECT_TRUE(ids.contains("1") && ids.contains(std::to_string(2 * kEach)));
}

// A crash in the middle of a line leaves its start behind: it is passed over,
// and the next entry is a line of its own.
TEST(HistoryStore, ATornLastLineIsSkippedAndTheNextEntryStandsAlone) {
    HistoryFolder folder;
    folder.append(CommandEntry("/dev/ttyS0", kNoonMay1));
    folder.append(CommandEntry("/dev/ttyS0", kNoonMay1 + 1s));
    // The second entry's own line text; its first half is appended with no newline, as a crash
    // would leave it.
    const std::string whole = files::EntryJson(folder.read().entries[1]);
    AppendText(files::HistoryFile(folder.backups), whole.substr(0, whole.size() / 2));

    files::HistoryLog log = folder.read();
    EXPECT_EQ(log.entries.size(), 2u);
    // The fragment counts as one skipped line and neither whole entry is lost.
    EXPECT_EQ(log.skippedLines, 1);

    // The fragment took no id, and the new entry must not run on after it: reading back finds
    // three entries with the third on its own line.
    EXPECT_EQ(folder.append(CommandEntry("/dev/ttyS1", kNoonMay1 + 2s)), "3");
    log = folder.read();
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[2].port.device, "/dev/ttyS1");
    EXPECT_EQ(log.skippedLines, 1);
}

TEST(HistoryStore, LinesThatAreNoEntryArePassedOver) {
    // One flaw each: not JSON, not an object, no time, no id, a time not in the required form, an
    // unknown version and kind, and an embedded NUL.
    const std::vector<std::string> damaged = {
        "not json at all",
        "[1,2,3]",
        R"({"v":1,"kind":"command","id":"7","local":"","program":"window"})", // no time
        R"({"v":1,"kind":"command","utc":"2024-05-01T12:00:00.123Z"})",       // no id
        R"({"v":1,"kind":"command","id":"8","utc":"2024-05-01 12:00"})",      // not the form
        R"({"v":9,"kind":"calibration","id":"9","utc":"2024-05-01T12:00:00.123Z"})",
        std::string(R"({"v":1,"kind":"command","id":"1)") + '\0' + "\"}",
    };
    HistoryFolder folder;
    folder.append(CommandEntry("/dev/ttyS0", kNoonMay1));
    for (const std::string& line : damaged) {
        AppendText(files::HistoryFile(folder.backups), line + "\n");
    }
    // Gets id "2" despite the damaged lines naming ids 7, 8, 9 and 1.
    folder.append(CommandEntry("/dev/ttyS0", kNoonMay1 + 1s));
    const files::HistoryLog log = folder.read();
    // Each damaged line is counted once, and the two good entries on either side survive.
    EXPECT_EQ(log.skippedLines, static_cast<int>(damaged.size()));
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[1].id, "2");
}

// Reads kept before there was a history are listed in index.txt only; they
// are reads like any other, in time order among the entries.
TEST(HistoryStore, TheOlderIndexsLinesAreReadsWithWhatTheyHold) {
    HistoryFolder folder;
    // Kept with no history entry, so only the index line tells of it; "COM1 (/dev/ttyS0)" is read
    // back as name COM1 and device /dev/ttyS0.
    const auto older =
        files::KeepBackup(folder.backups, Ramp(256, 1), "COM1 (/dev/ttyS0)", kNoonMay1 - 48h);
    const auto oddPort =
        files::KeepBackup(folder.backups, Ramp(256, 2), "/dev/odd\tname\\\x01", kNoonMay1 - 24h);
    // A line that is not one of the index's own is the single skipped line.
    AppendText(folder.backups / files::kBackupIndexName, "a line of some other tool\n");
    // Kept after the history began: its entry tells of it, not its index line.
    folder.keepRead("/dev/ttyS0", kNoonMay1 - 36h, Ramp(256, 3));

    // Time order puts the three at -48h, -36h and -24h: index read, history entry, index read.
    const files::HistoryLog log = folder.read();
    EXPECT_EQ(log.skippedLines, 1);
    ASSERT_EQ(log.entries.size(), 3u);
    const auto& first = log.entries[0];
    // Index reads get ids prefixed with "i", numbered in index order.
    EXPECT_EQ(first.id, "i1");
    EXPECT_TRUE(first.fromIndex);
    EXPECT_EQ(first.when, kNoonMay1 - 48h);
    EXPECT_EQ(first.port.name, "COM1");
    EXPECT_EQ(first.port.device, "/dev/ttyS0");
    EXPECT_EQ(first.command, "read");
    EXPECT_EQ(first.outcome, "done");
    EXPECT_EQ(first.sha256After, older.sha256);
    ASSERT_TRUE(first.backup);
    EXPECT_EQ(first.backup->name, older.file.filename().string());
    EXPECT_EQ(first.backupState, files::BackupState::Present);
    // The image comes from the backup file that the index line names.
    EXPECT_EQ(files::EntryImage(folder.backups, first), Ramp(256, 1));

    EXPECT_EQ(log.entries[1].id, "1");
    EXPECT_FALSE(log.entries[1].fromIndex);
    EXPECT_EQ(log.entries[2].id, "i2");
    EXPECT_EQ(log.entries[2].port.device, "/dev/odd\tname\\\x01");
    EXPECT_EQ(log.entries[2].backup->name, oddPort.file.filename().string());
}

// Five entries, ids 1 to 5: one intact backup, one deleted, one with a changed byte, one cut
// short, and a boot command that keeps no backup.
TEST(HistoryStore, AnEntrysImageOrWhyThereIsNone) {
    HistoryFolder folder;
    const std::string kept = folder.keepRead("/dev/ttyS0", kNoonMay1, Ramp(256, 5));
    const std::string gone = folder.keepRead("/dev/ttyS0", kNoonMay1 + 1s, Ramp(256, 6));
    const std::string changed = folder.keepRead("/dev/ttyS0", kNoonMay1 + 2s, Ramp(256, 7));
    const std::string shortened = folder.keepRead("/dev/ttyS0", kNoonMay1 + 3s, Ramp(256, 8));
    const std::string none = folder.append(
        CommandEntry("/dev/ttyS0", kNoonMay1 + 4s, files::history::kBoot, files::history::kBoot));
    // Reads the history afresh on each call and joins the entry's backup name to the backups
    // folder.
    auto fileOf = [&](const std::string& id) {
        return folder.backups / files::FindHistoryEntry(folder.read(), id)->backup->name;
    };
    std::filesystem::remove(fileOf(gone));
    auto bytes = Ramp(256, 7);
    // Flipping one byte keeps the length at 256, so only the SHA-256 check can tell the file
    // changed.
    bytes[0x40] ^= 0xFF;
    WriteFile(fileOf(changed), bytes);
    WriteFile(fileOf(shortened), Ramp(200, 8));

    const files::HistoryLog log = folder.read();
    // Returns "the image" when the image loads, and otherwise the FileError's text.
    auto told = [&](const std::string& id) {
        try {
            files::EntryImage(folder.backups, *files::FindHistoryEntry(log, id));
            return std::string("the image");
        } catch (const image::FileError& error) {
            return std::string(error.what());
        }
    };
    EXPECT_EQ(files::EntryImage(folder.backups, *files::FindHistoryEntry(log, kept)), Ramp(256, 5));
    // A deleted file is already marked Missing when the history is read, before any image is asked
    // for.
    EXPECT_EQ(files::FindHistoryEntry(log, gone)->backupState, files::BackupState::Missing);
    EXPECT_EQ(told(gone), "Cannot open " + fileOf(gone).string() + ": No such file or directory");
    EXPECT_EQ(told(changed), "Cannot open " + fileOf(changed).string() +
                                 ": its SHA-256 is not the one the history recorded: the file "
                                 "has changed since it was kept");
    EXPECT_EQ(told(shortened),
              "Cannot open " + fileOf(shortened).string() + ": it holds 200 bytes, not 256");
    EXPECT_EQ(told(none), "Cannot open the image of entry 5: the command kept no backup");
}

TEST(HistoryStore, AnAppendThatCannotBeMadeSaysWhy) {
    TempFolder temp;
    WriteFile(temp / "plain-file", {1});
    // The parent of the backups folder is a regular file, so no folder can be created below it.
    const auto backups = temp / "plain-file" / "backups";
    const files::Appended appended =
        files::AppendHistory(backups, CommandEntry("/dev/ttyS0", kNoonMay1));
    EXPECT_FALSE(appended.ok());
    EXPECT_EQ(appended.error,
              "Cannot create " + (temp / "plain-file").string() + ": Not a directory");
    // An empty backups path gets the error shown and no write.
    EXPECT_EQ(files::AppendHistory({}, CommandEntry("/dev/ttyS0", kNoonMay1)).error,
              "Cannot keep the history: neither XDG_DATA_HOME nor HOME names a folder");
}

// A file size limit stands in for a full disk: the line does not fit, and
// none of it is left to run into the next one.
TEST(HistoryStore, ALineThatDoesNotFitLeavesNothingOfItself) {
    HistoryFolder folder;
    folder.append(CommandEntry("/dev/ttyS0", kNoonMay1));
    const auto file = files::HistoryFile(folder.backups);
    const std::string before = Text(file);
    // The size limit and signal handling are set inside the lambda passed to InChild; its result
    // is the append's error text.
    const std::string told = InChild([&] {
        // Past the limit, SIGXFSZ would end the process; ignored, the write fails instead with
        // "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
        // 40 bytes more than the file holds now, less than a whole entry line, so only part of the
        // line could fit.
        const rlimit limit{before.size() + 40, before.size() + 40};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return files::AppendHistory(folder.backups, CommandEntry("/dev/ttyS0", kNoonMay1 + 1s))
            .error;
    });
    EXPECT_EQ(told, "Cannot write " + file.string() + ": File too large");
    // Not a byte of the refused line is left, so the next entry cannot run into it.
    EXPECT_EQ(Text(file), before);
    // The failed append took no id, so this one still gets "2".
    EXPECT_EQ(folder.append(CommandEntry("/dev/ttyS0", kNoonMay1 + 2s)), "2");
}
