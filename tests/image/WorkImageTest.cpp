#include "image/WorkImage.h"

#include "image/FileError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using image::FileError;
using image::WorkImage;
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
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file sits in a folder all users share";
}

TEST(WorkImage, LeftOverFileOfAnyLengthIsReplaced) {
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
    std::filesystem::create_symlink(victim, folder / "polo.tmp");
    WorkImage work(folder / "polo.tmp");
    work.create();
    EXPECT_EQ(ReadFile(victim), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "polo.tmp"));
    EXPECT_EQ(ReadFile(folder / "polo.tmp"), std::vector<std::uint8_t>(256, 0xFF));
}

TEST(WorkImage, SomethingThatCannotBeRemovedIsReportedAndNothingWritten) {
    TempFolder folder;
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
    EXPECT_FALSE(work.isOpen());
    work.remove();
    EXPECT_EQ(ReadFile(folder / "polo.tmp" / "inside"), std::vector<std::uint8_t>{7})
        << "shut-down leaves alone what start-up did not create";
}

TEST(WorkImage, OperationsEachStartWhereTheyArePositioned) {
    TempFolder folder;
    WorkImage work(folder / "polo.tmp");
    work.create();
    work.positionStart();
    work.writeBlock(std::vector<std::uint8_t>{0x10, 0x20});
    work.writeByte(0x30);
    work.positionStart();
    EXPECT_EQ(work.readByte(), 0x10);
    EXPECT_EQ(work.readBlock(2), (std::vector<std::uint8_t>{0x20, 0x30}));
    EXPECT_EQ(work.readByte(), 0xFF);
    EXPECT_EQ(work.length(), 256u);
    work.positionStart();
    EXPECT_EQ(work.readBlock(1000).size(), 256u) << "a block read stops at the end of the file";
    EXPECT_EQ(work.readByte(), std::nullopt);
}

TEST(WorkImage, ReopenSeesWhatAnotherProgramLeftIncludingItsLength) {
    TempFolder folder;
    WorkImage work(folder / "polo.tmp");
    work.create();
    work.close();
    WriteFile(folder / "polo.tmp", {0xAB, 0xCD});
    work.reopen();
    EXPECT_EQ(work.length(), 2u);
    EXPECT_EQ(work.readAll(), (std::vector<std::uint8_t>{0xAB, 0xCD}));

    work.close();
    std::filesystem::remove(folder / "polo.tmp");
    work.reopen();
    EXPECT_EQ(work.length(), 0u) << "a deleted file comes back empty";
}

TEST(WorkImage, RemoveDeletesTheFileAndToleratesItsAbsence) {
    TempFolder folder;
    WorkImage work(folder / "polo.tmp");
    work.create();
    work.remove();
    EXPECT_FALSE(std::filesystem::exists(folder / "polo.tmp"));
    EXPECT_NO_THROW(work.remove());
}

TEST(WorkImage, AClosedImageRefusesWithAClearMessage) {
    TempFolder folder;
    WorkImage work(folder / "polo.tmp");
    try {
        work.readBlock(1);
        FAIL();
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("polo.tmp"), std::string::npos);
    }
}

TEST(WorkImage, ReplaceAllLeavesExactlyTheGivenBytes) {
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
        const auto bytes = testing_support::Ramp(c.after, 0x40);
        work.replaceAll(bytes);
        EXPECT_EQ(ReadFile(folder / "polo.tmp"), bytes) << c.before << " -> " << c.after;
        EXPECT_EQ(work.length(), c.after);
        EXPECT_EQ(work.readByte(), std::nullopt) << "the position is at the end";
    }
}
