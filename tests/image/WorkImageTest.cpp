/*
 * Exercises WorkImage over a polo.tmp file in a fresh TempFolder. create is expected to write 256
 * bytes of 0xFF with mode 0600, replacing a leftover file of any length or a planted link without
 * touching the link's target. bytes reads whatever the file holds now, replace leaves exactly the
 * given bytes, close and reopen pick up another program's changes, and remove deletes the file.
 * Failures arrive as FileError with "Cannot read", "Cannot write" or "Cannot replace" followed by
 * the path and a reason.
 */
#include "image/WorkImage.h"

#include "image/FileError.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>

using image::FileError;
using image::WorkImage;
using testing_support::Ramp;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(WorkImage, CreateFillsTheFileWith256FF) {
    TempFolder folder;
    WorkImage work(folder / "polo.tmp");
    work.create();
    EXPECT_EQ(ReadFile(folder / "polo.tmp"), std::vector<std::uint8_t>(256, 0xFF));
    struct stat info {};
    ASSERT_EQ(::stat((folder / "polo.tmp").c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits; 0600 is read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file sits in a folder all users share";
}

TEST(WorkImage, LeftOverFileOfAnyLengthIsReplaced) {
    // Lengths below, equal to and above 256, plus empty, each in its own folder so no case sees
    // another's file.
    for (std::size_t length : {0u, 10u, 256u, 4000u}) {
        TempFolder folder;
        WriteFile(folder / "polo.tmp", std::vector<std::uint8_t>(length, 0x11));
        WorkImage work(folder / "polo.tmp");
        work.create();
        EXPECT_EQ(ReadFile(folder / "polo.tmp"), std::vector<std::uint8_t>(256, 0xFF));
    }
}

TEST(WorkImage, PlantedLinkIsRemovedAndItsTargetUntouched) {
    TempFolder folder;
    const auto victim = folder / "victim";
    WriteFile(victim, {1, 2, 3});
    // polo.tmp is a symbolic link to victim, so writing through the name would change victim.
    std::filesystem::create_symlink(victim, folder / "polo.tmp");
    WorkImage work(folder / "polo.tmp");
    work.create();
    EXPECT_EQ(ReadFile(victim), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "polo.tmp"));
    EXPECT_EQ(ReadFile(folder / "polo.tmp"), std::vector<std::uint8_t>(256, 0xFF));
}

TEST(WorkImage, SomethingThatCannotBeRemovedIsReportedAndNothingWritten) {
    TempFolder folder;
    // A non-empty folder stands where the file should be, so it cannot be removed and replaced.
    std::filesystem::create_directory(folder / "polo.tmp");
    WriteFile(folder / "polo.tmp" / "inside", {7});
    WorkImage work(folder / "polo.tmp");
    try {
        work.create();
        FAIL() << "create succeeded over a folder";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot replace " + (folder / "polo.tmp").string() + ": Is a directory");
    }
    // After the failed create the image is not open, so reads and writes would refuse.
    EXPECT_FALSE(work.isOpen());
    // remove after a failed create must leave the folder and its content in place.
    work.remove();
    EXPECT_EQ(ReadFile(folder / "polo.tmp" / "inside"), std::vector<std::uint8_t>{7})
        << "shut-down leaves alone what start-up did not create";
}

TEST(WorkImage, BytesAreWhatTheFileHoldsNowWhoeverWroteIt) {
    TempFolder folder;
    WorkImage work(folder / "polo.tmp");
    work.create();
    EXPECT_EQ(work.bytes(), std::vector<std::uint8_t>(256, 0xFF));
    // Another program writes while the image is open, past the 256 bytes.
    WriteFile(folder / "polo.tmp", Ramp(300, 0x10));
    EXPECT_EQ(work.bytes(), Ramp(300, 0x10)) << "nothing is cached";
}

TEST(WorkImage, APartStopsAtTheEndOfTheFile) {
    struct Case {
        std::uint64_t from;
        std::size_t count;
        std::size_t expected; // bytes returned, from `from` on
    };
    TempFolder folder;
    WorkImage work(folder / "polo.tmp");
    work.create();
    const auto content = Ramp(300, 0x10);
    work.replace(content);
    // From 295, 10 bytes give only 5 because the file has 300; a start at or past the end, or a
    // count of 0, gives nothing.
    for (const Case c : {Case{0, 256, 256}, Case{0, 1000, 300}, Case{250, 10, 10}, Case{295, 10, 5},
                         Case{300, 1, 0}, Case{5000, 1, 0}, Case{10, 0, 0}}) {
        // from is clamped to 300 so that the iterator for from = 5000 stays inside content.
        const auto start =
            content.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(c.from, 300));
        EXPECT_EQ(work.bytes(c.from, c.count),
                  std::vector<std::uint8_t>(start, start + static_cast<std::ptrdiff_t>(c.expected)))
            << c.count << " from " << c.from;
    }
}

TEST(WorkImage, ReopenSeesWhatAnotherProgramLeftIncludingItsLength) {
    TempFolder folder;
    WorkImage work(folder / "polo.tmp");
    work.create();
    work.close();
    WriteFile(folder / "polo.tmp", {0xAB, 0xCD});
    work.reopen();
    EXPECT_EQ(work.bytes(), (std::vector<std::uint8_t>{0xAB, 0xCD}));

    work.close();
    std::filesystem::remove(folder / "polo.tmp");
    work.reopen();
    // After the file is deleted, reopen does not fail, and bytes then reads nothing.
    EXPECT_TRUE(work.bytes().empty()) << "a deleted file comes back empty";
}

TEST(WorkImage, RemoveDeletesTheFileAndToleratesItsAbsence) {
    TempFolder folder;
    WorkImage work(folder / "polo.tmp");
    work.create();
    work.remove();
    EXPECT_FALSE(std::filesystem::exists(folder / "polo.tmp"));
    // A second remove, with the file already gone, must not throw.
    EXPECT_NO_THROW(work.remove());
}

TEST(WorkImage, AClosedImageRefusesWithAClearMessage) {
    TempFolder folder;
    WorkImage work(folder / "polo.tmp");
    const std::string reason = ": the working image is not open";
    const std::vector<std::uint8_t> bytes(256, 0x00);
    // Each call is paired with the start of its expected message; the image was never created, so
    // it is closed.
    for (const auto& [call, expected] :
         {std::pair<std::function<void()>, std::string>{[&] { work.bytes(); }, "Cannot read "},
          {[&] { work.bytes(0, 1); }, "Cannot read "},
          {[&] { work.replace(bytes); }, "Cannot write "}}) {
        try {
            call();
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining calls.
            ADD_FAILURE() << expected << "succeeded on a closed image";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      expected + (folder / "polo.tmp").string() + reason);
        }
    }
}

TEST(WorkImage, ReplaceLeavesExactlyTheGivenBytes) {
    struct Case {
        std::size_t before;
        std::size_t after;
    };
    // Longer files are what an editor leaves; shorter and empty ones too.
    for (const Case c : {Case{300, 256}, Case{256, 256}, Case{2, 256}, Case{0, 256}, Case{256, 10},
                         Case{256, 0}}) {
        TempFolder folder;
        WorkImage work(folder / "polo.tmp");
        work.create();
        work.close();
        WriteFile(folder / "polo.tmp", std::vector<std::uint8_t>(c.before, 0x33));
        work.reopen();
        const auto bytes = Ramp(c.after, 0x40);
        work.replace(bytes);
        // A file longer than the new bytes must be cut to their length, not merely overwritten at
        // the front.
        EXPECT_EQ(ReadFile(folder / "polo.tmp"), bytes) << c.before << " -> " << c.after;
        EXPECT_EQ(work.bytes(), bytes) << c.before << " -> " << c.after;
    }
}
