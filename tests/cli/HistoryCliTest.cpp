// torvenctl history and show: the record of commands sent to units, listed,
// filtered, shown in full with the image an entry kept, and its backups
// pruned by rule. Neither touches a port.
#include "cli/Session.h"
#include "device/InterruptedWriteFolder.h"
#include "files/HistoryFixture.h"
#include "files/Sha256.h"
#include "support/FakePortList.h"
#include "support/ScriptedLink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
// The exit status and everything the session wrote to its two output streams, kept so that a test
// can check all three.
struct Output {
    cli::ExitStatus status;
    std::string out;
    std::string err;
};

// A bench's history in a folder of its own, in UTC so the times read as
// written; the keeping rule's file in the same folder.
struct HistoryCall {
    ScopedVariable zone{"TZ", "UTC0"};
    HistoryFolder folder;
    // The keeping rule is looked up under this variable, so the prune test can write its
    // backups.conf into the temporary folder.
    ScopedVariable config{"XDG_CONFIG_HOME", (folder.temp / "config").c_str()};
    std::vector<std::string> log;
    // The same scripted link fills both of the session's link roles. Its open count shows whether
    // a command touched a port.
    ScriptedLink link{log};
    device::InterruptedWriteFolder interrupted{folder.temp / "notes"};
    FakePortList portList;
    device::BootedLoadersInMemory booted;

    // Parses the words as the command line would, runs one session with empty input, and returns
    // what it printed. A parse that does not give a Run action fails the test and shows the
    // parser's error.
    Output run(const std::vector<std::string>& words) {
        const cli::Arguments arguments = cli::ParseArguments(words);
        EXPECT_EQ(arguments.action, cli::Arguments::Action::Run) << arguments.error;
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        cli::Session session(arguments, link, link, {in, out, err, false, false},
                             {interrupted, folder.backups, portList, booted});
        const auto status = session.run();
        // Every history and show call is checked this way, so any test that opens a port fails
        // here.
        EXPECT_EQ(link.opens, 0) << "the history needs no port";
        return {status, out.str(), err.str()};
    }

    // The ids of `history --json` with these words, in the order printed.
    std::vector<std::string> listedIds(std::vector<std::string> words) {
        // With --json the list prints one object per line. Only the id of each object is gathered,
        // in printed order.
        words.insert(words.begin(), {"history", "--json"});
        const Output output = run(words);
        std::vector<std::string> ids;
        std::istringstream lines(output.out);
        for (std::string line; std::getline(lines, line);) {
            const auto object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            ids.push_back(object["id"].toString().toStdString());
        }
        return ids;
    }
};

// Splits text at newlines and drops them. A trailing newline adds no empty line, so the size of
// the result is the number of printed lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A bench's week: a read kept before the history began, a read on the PC's
// port, a fast write through an adapter that left a cell unprogrammed, a boot
// that got no answer.
struct Week : HistoryCall {
    std::string read;
    std::string write;
    std::string boot;

    // The entries span three days around kNoonMay1, which the listing shows as 2024-05-01
    // 12:00:00. The times are -48h, -24h, 0 and +90s, so the newest-first order is boot, write,
    // read, then the kept backup.
    Week() {
        // This backup is kept with no entry of its own. The listing shows it as i1, with no
        // program and with its port written as "COM1 (/dev/ttyS0)".
        files::KeepBackup(folder.backups, Ramp(256, 1), "COM1 (/dev/ttyS0)", kNoonMay1 - 48h);
        read = folder.keepRead("/dev/ttyS0", kNoonMay1 - 24h, Ramp(256, 2));
        files::HistoryEntry written = CommandEntry(
            "/dev/ttyUSB0", kNoonMay1, files::history::kWrite, files::history::kFastWrite);
        // The fields set here are the ones the listing and show turn into "window", "COM2
        // (/dev/ttyUSB0)" and "fast".
        written.program = files::history::kWindow;
        written.port.name = "COM2";
        written.port.byId = "/dev/serial/by-id/usb-FTDI_A10K3ZP-if00-port0";
        written.loader = files::history::kFastLoader;
        written.writtenFrom = files::NamedFile{"calibration.bin", std::string(64, 'c')};
        // Three cells written and one failed give "3 written, 1 failed" in the listing, and "(3)"
        // and "(1)" in show.
        written.written = {0x01, 0x02, 0x03};
        written.failed = {0x02};
        write = folder.append(written);
        files::HistoryEntry booted = CommandEntry("/dev/ttyUSB0", kNoonMay1 + 90s,
                                                  files::history::kBoot, files::history::kBoot);
        booted.port = written.port;
        // A boot that got no answer shows "no answer" as its outcome. The device's message is only
        // shown in full.
        booted.outcome = files::history::kNoAnswer;
        booted.message = "MCU not respond";
        boot = folder.append(booted);
    }
};
} // namespace

// The ids count up from the oldest entry (1, 2, 3), and the backup kept with no entry comes last
// as i1. Cells and backup read "-" where the entry has none.
TEST(TorvenctlHistory, ListsEveryCommandNewestFirstUnderAHeading) {
    Week week;
    const Output output = week.run({"history"});
    EXPECT_EQ(output.status, cli::ExitStatus::Ok);
    EXPECT_EQ(output.err, "");
    EXPECT_EQ(Lines(output.out),
              (std::vector<std::string>{
                  // clang-format off
"ENTRY  TIME                        PROGRAM    PORT                 COMMAND             OUTCOME    CELLS                BACKUP",
"3      2024-05-01 12:01:30 +00:00  torvenctl  COM2 (/dev/ttyUSB0)  boot                no answer  -                    -",
"2      2024-05-01 12:00:00 +00:00  window     COM2 (/dev/ttyUSB0)  write (fast write)  done       3 written, 1 failed  -",
"1      2024-04-30 12:00:00 +00:00  torvenctl  /dev/ttyS0           read                done       -                    kept",
"i1     2024-04-29 12:00:00 +00:00  -          COM1 (/dev/ttyS0)    read                done       -                    kept",
                  // clang-format on
              }));
}

// A --port value matches the device path, the port name or the by-id path. A link to the device
// file matches the entries made on that file.
TEST(TorvenctlHistory, PortAndLastNarrowTheList) {
    Week week;
    const auto link = week.folder.temp / "by-id-link";
    // The link leads to /dev/null, so it names the same device file as the entry added below.
    std::filesystem::create_symlink("/dev/null", link);
    files::HistoryEntry onNull = CommandEntry("/dev/null", kNoonMay1 + 1h);
    const std::string nullEntry = week.folder.append(onNull);

    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> ids;
    };
    // The entry on /dev/null is an hour after noon, which makes it the newest. So with no filter
    // it comes first, and --last 2 keeps it and the boot.
    const std::vector<Case> cases = {
        {{}, {nullEntry, week.boot, week.write, week.read, "i1"}},
        {{"--last", "2"}, {nullEntry, week.boot}},
        {{"--port", "/dev/ttyUSB0"}, {week.boot, week.write}},
        {{"--port", "/dev/ttyS0", "--last", "1"}, {week.read}},
        {{"--port=COM1"}, {"i1"}},
        {{"--port", "/dev/serial/by-id/usb-FTDI_A10K3ZP-if00-port0"}, {week.boot, week.write}},
        // Another name of the same device file.
        {{"--port", link.string()}, {nullEntry}},
        {{"--port", "/dev/ttyACM0"}, {}},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const auto& word : c.words) {
            words += word + " ";
        }
        // The joined words only label a failing case.
        EXPECT_EQ(week.listedIds(c.words), c.ids) << words;
    }
    // An empty result still prints a line, and that line names the port that was asked for.
    const Output none = week.run({"history", "--port", "/dev/ttyACM0"});
    EXPECT_EQ(none.out, "No commands in the history for /dev/ttyACM0.\n");
}

// With --last 3 the lines are boot, write and read, so lines[1] is the write and lines[2] is the
// read.
TEST(TorvenctlHistory, JsonGivesEachEntrysFieldsAndWhatBecameOfItsBackup) {
    Week week;
    const Output output = week.run({"history", "--json", "--last", "3"});
    const auto lines = Lines(output.out);
    ASSERT_EQ(lines.size(), 3u);
    const QJsonObject written =
        QJsonDocument::fromJson(QByteArray::fromStdString(lines[1])).object();
    EXPECT_EQ(written["id"].toString(), QString::fromStdString(week.write));
    // The entry's time carries milliseconds. The local form uses +00:00 because TZ is set to UTC0.
    EXPECT_EQ(written["utc"].toString(), "2024-05-01T12:00:00.123Z");
    EXPECT_EQ(written["local"].toString(), "2024-05-01T12:00:00.123+00:00");
    EXPECT_EQ(written["reason"].toString(), "fast write");
    EXPECT_EQ(written["port"].toObject()["byId"].toString(),
              "/dev/serial/by-id/usb-FTDI_A10K3ZP-if00-port0");
    EXPECT_EQ(written["failed"].toArray().size(), 1);
    // The write kept no backup, so its state is none. The read kept one, so its state is present,
    // with the SHA-256 of the kept image.
    EXPECT_EQ(written["backupState"].toString(), "none");
    EXPECT_EQ(written["source"].toString(), "history");
    const QJsonObject read = QJsonDocument::fromJson(QByteArray::fromStdString(lines[2])).object();
    EXPECT_EQ(read["backupState"].toString(), "present");
    EXPECT_EQ(read["backup"].toObject()["sha256"].toString(),
              QString::fromStdString(files::Sha256Hex(Ramp(256, 2))));
}

// Each expected line is looked for anywhere in the output, so the test does not depend on the
// order or spacing of the other lines.
TEST(TorvenctlShow, AnEntryInFullWithItsImage) {
    Week week;
    const Output read = week.run({"show", week.read});
    EXPECT_EQ(read.status, cli::ExitStatus::Ok);
    const auto lines = Lines(read.out);
    const std::string sha = files::Sha256Hex(Ramp(256, 2));
    // The image rows come from Ramp(256, 2): the 0400 row starts at 02, and the last row wraps
    // round to 00 01.
    for (const std::string& expected : std::vector<std::string>{
             "Entry:         1",
             "Time:          2024-04-30 12:00:00 +00:00 (2024-04-30T12:00:00.123Z)",
             "Port:          device /dev/ttyS0", "Command:       read",
             "After:         SHA-256 " + sha,
             "Image:", "0400: 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11",
             "04F0: F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF 00 01"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    // The backup file's name has a time in it, so only its start, its end and the hash are
    // matched.
    const bool namesBackup = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.starts_with("Backup:        read-") && line.ends_with(".bin, SHA-256 " + sha);
    });
    EXPECT_TRUE(namesBackup) << read.out;

    const Output written = week.run({"show", week.write});
    EXPECT_EQ(written.status, cli::ExitStatus::Ok);
    const auto writeLines = Lines(written.out);
    for (const std::string& expected : std::vector<std::string>{
             "Program:       window",
             "Port:          COM2, device /dev/ttyUSB0, by-id "
             "/dev/serial/by-id/usb-FTDI_A10K3ZP-if00-port0",
             "Loader:        fast", "Command:       write (fast write)",
             "Written from:  calibration.bin, SHA-256 " + std::string(64, 'c'),
             "Backup:        none", "Cells written: 01 02 03 (3)", "Cells failed:  02 (1)"}) {
        EXPECT_NE(std::find(writeLines.begin(), writeLines.end(), expected), writeLines.end())
            << expected << "\n"
            << written.out;
    }
    // An entry with no backup prints no image section.
    EXPECT_EQ(written.out.find("Image"), std::string::npos) << "a write kept no image here";
}

// The entry's image is Ramp(256, 2), so at the two changed cells it holds 0x07 (offset 0x05) and
// 0x21 (offset 0x1F). The map shows those entry bytes, not the file's AA and BB.
TEST(TorvenctlShow, MapsTheCellsInWhichTheEntryDiffersFromAFile) {
    Week week;
    auto against = Ramp(256, 2);
    against[0x05] = 0xAA;
    against[0x1F] = 0xBB;
    const auto file = week.folder.temp / "unit.bin";
    WriteFile(file, against);
    const Output output = week.run({"show", week.read, "--against", file.string()});
    EXPECT_EQ(output.status, cli::ExitStatus::Ok) << output.err;
    // The map starts after a newline, so Lines(map)[0] is empty and the heading is [1]. Line [2]
    // is skipped here, and [3] is the 0400 row.
    const std::string map = output.out.substr(output.out.find("\nThe entry's image"));
    EXPECT_EQ(Lines(map)[1], "The entry's image where it differs from " + file.string() + ":");
    EXPECT_EQ(Lines(map)[3], "0400: .. .. .. .. .. 07 .. .. .. .. .. .. .. .. .. ..");
    EXPECT_EQ(Lines(map)[4], "0410: .. .. .. .. .. .. .. .. .. .. .. .. .. .. .. 21");
    EXPECT_EQ(Lines(map)[5], "0420: .. .. .. .. .. .. .. .. .. .. .. .. .. .. .. ..");
    // Two of the 256 cells differ, and the summary line counts them.
    EXPECT_EQ(Lines(map).back(), "2 bytes of 256 differ.");
}

TEST(TorvenctlShow, SaysPlainlyWhatItCannotShow) {
    Week week;
    // An unknown id is a usage error that points to the history command. Nothing is printed on
    // standard output.
    const Output unknown = week.run({"show", "99"});
    EXPECT_EQ(unknown.status, cli::ExitStatus::BadUsage);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err,
              "torvenctl: show: no entry 99 in the history; torvenctl history lists them\n");

    // The --against file is checked before any output, so a missing file leaves standard output
    // empty.
    const Output noFile = week.run({"show", week.read, "--against", "/nonexistent/unit.bin"});
    EXPECT_EQ(noFile.status, cli::ExitStatus::BadUsage);
    EXPECT_EQ(noFile.out, "") << "nothing is shown before the file is known to be there";

    // The entry's backup is gone: the entry is still shown, and says why
    // there is no image; a comparison asked for cannot be made.
    const auto backup =
        week.folder.backups / files::FindHistoryEntry(week.folder.read(), week.read)->backup->name;
    // The entry still names its backup, but the file is no longer in the backups folder.
    std::filesystem::remove(backup);
    const Output gone = week.run({"show", week.read});
    EXPECT_EQ(gone.status, cli::ExitStatus::Ok);
    // Show still succeeds and explains why there is no image. The comparison below cannot be made
    // and fails as a usage error.
    EXPECT_NE(gone.out.find("missing from the backups folder\n\nNo image: Cannot open " +
                            backup.string() + ": No such file or directory\n"),
              std::string::npos)
        << gone.out;
    const auto file = week.folder.temp / "unit.bin";
    WriteFile(file, Ramp(256));
    const Output compared = week.run({"show", week.read, "--against", file.string()});
    EXPECT_EQ(compared.status, cli::ExitStatus::BadUsage);
    EXPECT_EQ(compared.err, "torvenctl: show: Cannot open " + backup.string() +
                                ": No such file or directory; nothing was compared with " +
                                file.string() + "\n");
}

TEST(TorvenctlHistory, PruneRemovesWhatTheRuleLetsGoAndTheEntriesSaySo) {
    HistoryCall call;
    // The real clock is used because the rule's day limit counts back from now.
    const auto now = std::chrono::system_clock::now();
    const std::string oldest = call.folder.keepRead("/dev/ttyS0", now - 400 * 24h, Ramp(256, 1));
    const std::string old = call.folder.keepRead("/dev/ttyS0", now - 300 * 24h, Ramp(256, 2));
    const std::string recent = call.folder.keepRead("/dev/ttyS0", now - 24h, Ramp(256, 3));
    const auto configFile = call.folder.temp / "config" / "torven-programmer" / "backups.conf";
    std::filesystem::create_directories(configFile.parent_path());
    // Keep 30 days and 1 per port. The 1-day-old read stays on both counts. The 300- and
    // 400-day-old reads go, because neither is recent or the port's newest.
    std::ofstream(configFile) << "keep-days = 30\nkeep-per-port = 1\n";
    const auto log = call.folder.read();
    // The log is read before pruning, so the names of the removed backups can still be looked up
    // afterwards.
    auto fileOf = [&](const std::string& id) {
        return call.folder.backups / files::FindHistoryEntry(log, id)->backup->name;
    };

    const Output pruned = call.run({"history", "--prune"});
    EXPECT_EQ(pruned.status, cli::ExitStatus::Ok) << pruned.err;
    // Removals are listed newest first (old, then oldest), followed by a summary of what the rule
    // keeps.
    EXPECT_EQ(Lines(pruned.out),
              (std::vector<std::string>{
                  "Removed " + fileOf(old).string(), "Removed " + fileOf(oldest).string(),
                  "2 backups removed; kept: every backup of the last 30 days and the last 1 of "
                  "each port, and each port's last backup before a write."}));
    EXPECT_FALSE(std::filesystem::exists(fileOf(oldest)));
    EXPECT_TRUE(std::filesystem::exists(fileOf(recent)));

    // A heading plus three entries. The newest backup is marked kept and the two older ones
    // removed.
    const auto listed = Lines(call.run({"history"}).out);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_TRUE(listed[1].ends_with("kept")) << listed[1];
    EXPECT_TRUE(listed[2].ends_with("removed")) << listed[2];
    EXPECT_TRUE(listed[3].ends_with("removed")) << listed[3];
    // An entry whose backup the rule removed says so when shown, instead of failing to open the
    // file.
    const Output shown = call.run({"show", old});
    EXPECT_EQ(shown.status, cli::ExitStatus::Ok);
    EXPECT_NE(shown.out.find("\nNo image: Cannot open the image of entry 2: its backup " +
                             fileOf(old).filename().string() +
                             " was removed by the keeping rule on "),
              std::string::npos)
        << shown.out;

    // A rule that cannot be read removes nothing.
    std::ofstream(configFile) << "keep-days = a month\n";
    // A rule that cannot be parsed stops the prune before anything is removed. The error names the
    // file and the line.
    const Output refused = call.run({"history", "--prune"});
    EXPECT_EQ(refused.status, cli::ExitStatus::BadUsage);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "torvenctl: history: Cannot read " + configFile.string() +
                               ": line 1: keep-days takes a whole number of days or \"all\"; no "
                               "backup was removed\n");
    EXPECT_TRUE(std::filesystem::exists(fileOf(recent)));
}

TEST(TorvenctlHistory, DamagedLinesAreLeftOutAndSaidSo) {
    Week week;
    // Appends a line that is cut short, as a crash in the middle of a write would leave it.
    std::ofstream(files::HistoryFile(week.folder.backups), std::ios::app) << "{\"v\":1,\"ki";
    const Output output = week.run({"history"});
    EXPECT_EQ(output.status, cli::ExitStatus::Ok);
    EXPECT_EQ(Lines(output.out).size(), 5u);
    // A heading plus Week's four entries: the damaged line is skipped, and the count of skipped
    // lines goes to standard error.
    EXPECT_EQ(output.err, "torvenctl: history: 1 line of the history could not be read (cut short "
                          "by a crash, or damaged) and is left out\n");
}
