// Backups are kept by rule: the young ones and the newest of each port stay,
// and so does each port's last backup before a write; the history keeps the
// entries of the ones that go, marked as removed.
#include "files/PruneBackups.h"

#include "HistoryFixture.h"
#include "image/FileError.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;
using files::history::kRead;
using files::history::kReadBeforeWrite;

namespace {
const auto kNow = kNoonMay1 + std::chrono::days(400);

struct Kept {
    const char* device;
    int ageDays;
    const char* reason;
};

struct PruneCase {
    const char* name;
    std::vector<Kept> backups;
    files::KeepRule rule;
    std::vector<std::size_t> removed; // positions in `backups`
};

void PrintTo(const PruneCase& c, std::ostream* out) {
    *out << c.name;
}

// The backups' names by their place in the case, kept as the programs keep
// them; a second in between keeps two of the same age apart and in order.
std::vector<std::string> KeepAll(HistoryFolder& folder, const std::vector<Kept>& backups) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < backups.size(); ++i) {
        const auto when = kNow - std::chrono::days(backups[i].ageDays) -
                          std::chrono::seconds(static_cast<int>(i));
        const std::string id = folder.keepRead(
            backups[i].device, when, Ramp(256, static_cast<std::uint8_t>(i)), backups[i].reason);
        names.push_back(files::FindHistoryEntry(folder.read(), id)->backup->name);
    }
    return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

class PruneRule : public testing::TestWithParam<PruneCase> {};

TEST_P(PruneRule, RemovesWhatTheRuleLetsGoAndNothingElse) {
    const PruneCase& c = GetParam();
    HistoryFolder folder;
    const auto names = KeepAll(folder, c.backups);
    std::vector<std::string> expected;
    for (std::size_t at : c.removed) {
        expected.push_back(names[at]);
    }
    EXPECT_EQ(Sorted(files::BackupsToRemove(folder.read(), c.rule, kNow)), Sorted(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PruneRule,
    testing::Values(PruneCase{"YoungOnesStayWhateverTheirCount",
                              {{"/dev/ttyS0", 1, kRead},
                               {"/dev/ttyS0", 2, kRead},
                               {"/dev/ttyS0", 3, kRead},
                               {"/dev/ttyS0", 29, kRead}},
                              {30, 2},
                              {}},
                    PruneCase{"OldOnesPastTheNewestOfTheirPortGo",
                              {{"/dev/ttyS0", 40, kRead},
                               {"/dev/ttyS0", 50, kRead},
                               {"/dev/ttyS0", 60, kRead},
                               {"/dev/ttyS0", 70, kRead}},
                              {30, 2},
                              {2, 3}},
                    PruneCase{"AnAgeOfExactlyTheLimitStays",
                              {{"/dev/ttyS0", 30, kRead}, {"/dev/ttyS0", 31, kRead}},
                              {30, 0},
                              {1}},
                    PruneCase{"EachPortCountsItsOwn",
                              {{"/dev/ttyS0", 40, kRead},
                               {"/dev/ttyS0", 50, kRead},
                               {"/dev/ttyS0", 60, kRead},
                               {"/dev/ttyUSB0", 45, kRead},
                               {"/dev/ttyUSB0", 55, kRead},
                               {"/dev/ttyUSB0", 65, kRead}},
                              {30, 2},
                              {2, 5}},
                    PruneCase{"TheLastBackupBeforeAWriteStaysWhateverItsAge",
                              {{"/dev/ttyS0", 40, kRead},
                               {"/dev/ttyS0", 50, kRead},
                               {"/dev/ttyS0", 60, kReadBeforeWrite},
                               {"/dev/ttyS0", 70, kReadBeforeWrite}},
                              {30, 1},
                              {1, 3}},
                    PruneCase{"NothingButEachPortsLastBackupBeforeAWrite",
                              {{"/dev/ttyS0", 10, kRead},
                               {"/dev/ttyS0", 20, kReadBeforeWrite},
                               {"/dev/ttyS0", 30, kRead},
                               {"/dev/ttyUSB0", 5, kRead},
                               {"/dev/ttyUSB0", 6, kReadBeforeWrite}},
                              {0, 0},
                              {0, 2, 3}},
                    PruneCase{"NoLimitKeepsEveryBackup",
                              {{"/dev/ttyS0", 300, kRead}, {"/dev/ttyS0", 390, kRead}},
                              {std::nullopt, 0},
                              {}}));

// Reads kept before the history began cannot tell which preceded a write:
// a port's newest of them stays while the history knows no write on it.
TEST(PruneRule, APortsNewestReadFromTheOlderIndexStaysUntilAWriteIsKnown) {
    HistoryFolder folder;
    const auto oldest =
        files::KeepBackup(folder.backups, Ramp(256, 1), "COM1 (/dev/ttyS0)", kNow - 100 * 24h);
    const auto newer =
        files::KeepBackup(folder.backups, Ramp(256, 2), "COM1 (/dev/ttyS0)", kNow - 90 * 24h);
    const auto names = KeepAll(folder, {{"/dev/ttyS0", 80, kRead}});
    const files::KeepRule none{0, 0};
    EXPECT_EQ(Sorted(files::BackupsToRemove(folder.read(), none, kNow)),
              Sorted({oldest.file.filename().string(), names[0]}));

    const auto written = KeepAll(folder, {{"/dev/ttyS0", 70, kReadBeforeWrite}});
    EXPECT_EQ(Sorted(files::BackupsToRemove(folder.read(), none, kNow)),
              Sorted({oldest.file.filename().string(), newer.file.filename().string(), names[0]}));
}

TEST(PruneBackups, RemovesTheFilesAndTheirEntriesShowThemRemoved) {
    HistoryFolder folder;
    const auto names = KeepAll(
        folder,
        {{"/dev/ttyS0", 10, kRead}, {"/dev/ttyS0", 100, kRead}, {"/dev/ttyS0", 200, kRead}});
    const files::Pruned pruned = files::PruneBackups(folder.backups, {30, 1}, kNow, "torvenctl");
    EXPECT_EQ(pruned.error, "");
    EXPECT_EQ(Sorted(pruned.removed), Sorted({names[1], names[2]}));
    EXPECT_TRUE(std::filesystem::exists(folder.backups / names[0]));
    EXPECT_FALSE(std::filesystem::exists(folder.backups / names[1]));
    EXPECT_FALSE(std::filesystem::exists(folder.backups / names[2]));

    const files::HistoryLog log = folder.read();
    ASSERT_EQ(log.entries.size(), 3u) << "the entries stay";
    EXPECT_EQ(log.entries[0].backupState, files::BackupState::Present);
    for (std::size_t at : {1u, 2u}) {
        EXPECT_EQ(log.entries[at].backupState, files::BackupState::Removed);
        EXPECT_EQ(log.entries[at].removedAt, kNow);
    }
    try {
        files::EntryImage(folder.backups, log.entries[1]);
        ADD_FAILURE() << "an image of a removed backup";
    } catch (const image::FileError& error) {
        EXPECT_EQ(std::string(error.what())
                      .find("Cannot open the image of entry 2: its backup " + names[1] +
                            " was removed by the keeping rule on"),
                  0u)
            << error.what();
    }

    // Nothing is left for a second prune, and it records nothing.
    const auto historyBefore = ReadFile(files::HistoryFile(folder.backups));
    const files::Pruned again = files::PruneBackups(folder.backups, {30, 1}, kNow, "torvenctl");
    EXPECT_TRUE(again.removed.empty());
    EXPECT_EQ(again.error, "");
    EXPECT_EQ(ReadFile(files::HistoryFile(folder.backups)), historyBefore);
}

// Only what the history lists as a backup, in the backups folder, as a file
// the programs kept.
TEST(PruneBackups, NeverRemovesAFileTheHistoryDoesNotListAsABackup) {
    HistoryFolder folder;
    const auto names = KeepAll(folder, {{"/dev/ttyS0", 200, kRead}, {"/dev/ttyS0", 300, kRead}});
    // Someone's own file, older than every backup, and a file outside the
    // folder that a damaged entry names.
    const auto stranger = folder.backups / "read-20000101T000000.000Z.bin";
    WriteFile(stranger, Ramp(256));
    const auto outside = folder.temp / "outside.bin";
    WriteFile(outside, Ramp(256));
    files::HistoryEntry leading = CommandEntry("/dev/ttyS0", kNow - std::chrono::days(390));
    leading.backup = files::NamedFile{"../../outside.bin", ""};
    folder.append(leading);
    // A listed backup whose place a link now takes.
    const auto linked = folder.backups / names[1];
    std::filesystem::remove(linked);
    std::filesystem::create_symlink(outside, linked);

    // A rule that keeps nothing but each port's last backup before a write,
    // and no write is known.
    const files::Pruned pruned = files::PruneBackups(folder.backups, {0, 0}, kNow, "torvenctl");
    EXPECT_EQ(pruned.error, "");
    EXPECT_EQ(pruned.removed, std::vector<std::string>{names[0]});
    EXPECT_TRUE(std::filesystem::exists(stranger));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::is_symlink(linked));
}
