#include "device/PortProblem.h"
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgAnswer;
using seams::MsgStyle;

namespace {
constexpr const char* kDevice = "/dev/unit1";

// Echoes the first `answers` data bytes of a Write, then falls silent, as a
// unit whose cable was pulled.
void EchoThenSilence(ScriptedLink& link, int answers) {
    link.responder = [answers](ScriptedLink& l, std::uint8_t sent) {
        const int offset = static_cast<int>(l.sent.size()) - 2; // after "W"
        if (offset >= 0 && offset < answers) {
            l.arrive(sent, 530ms);
        }
    };
}

// A Write cut short after `answers` echoes, then the log and the line
// cleared for what follows.
void InterruptAWrite(DeviceFixture& f, int answers) {
    EchoThenSilence(f.link, answers);
    ASSERT_EQ(f.commands.Write(AsImage(Ramp(256))).outcome, device::Outcome::Silent);
    f.log.clear();
    f.link.sent.clear();
    f.link.responder = nullptr;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}
} // namespace

TEST(InterruptedWrite, AWriteIsNotedBeforeItsCommandGoesOutAndForgottenWhenComplete) {
    DeviceFixture f;
    bool notedWhenWSent = false;
    f.link.responder = [&](ScriptedLink& l, std::uint8_t sent) {
        if (l.sent.size() == 1) {
            notedWhenWSent = f.interrupted.find(kDevice).has_value();
        } else {
            // Every cell comes back wrong: a completed write all the same.
            l.arrive(static_cast<std::uint8_t>(~sent), 530ms);
        }
    };
    EXPECT_EQ(f.commands.Write(AsImage(Ramp(256))).outcome, device::Outcome::Done);
    EXPECT_TRUE(notedWhenWSent);
    EXPECT_FALSE(f.interrupted.find(kDevice).has_value());
}

TEST(InterruptedWrite, AWriteCutShortLeavesItsNoteWithTheLastCellConfirmed) {
    DeviceFixture f;
    InterruptAWrite(f, 0x20);
    const auto note = f.interrupted.find(kDevice);
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->lastConfirmed, 0x1F);
    EXPECT_EQ(note->device, kDevice);
    EXPECT_FALSE(note->started.empty());
}

TEST(InterruptedWrite, BootAsksFirstAndCancelSendsNothing) {
    DeviceFixture f;
    InterruptAWrite(f, 3);
    f.window.answers = {MsgAnswer::Cancel};
    EXPECT_EQ(f.commands.Boot(), device::Outcome::Cancelled);
    ASSERT_EQ(f.log.size(), 1u);
    EXPECT_TRUE(StartsWith(f.log[0], BoxEntry(MsgStyle::OkCancel, "Boot",
                                              "The last write to COM1 (/dev/unit1) did not "
                                              "finish")))
        << f.log[0];
    EXPECT_NE(f.log[0].find("last cell confirmed: offset 02 (address $0402)"), std::string::npos);
    EXPECT_NE(f.log[0].find("programmed into its EEPROM"), std::string::npos);
    EXPECT_EQ(f.link.opens, 1) << "only the interrupted Write opened the port";
    EXPECT_TRUE(f.link.sent.empty());
    EXPECT_TRUE(f.interrupted.find(kDevice).has_value());
}

TEST(InterruptedWrite, BootGoesOnOnceTheUserSaysTheUnitWasReset) {
    DeviceFixture f;
    InterruptAWrite(f, 3);
    f.link.responder = [](ScriptedLink& l, std::uint8_t) {
        if (l.sent.size() == device::BootLoaderImage.size()) {
            l.arrive(device::kReadyByte, 150ms);
        }
    };
    EXPECT_EQ(f.commands.Boot(), device::Outcome::Done);
    EXPECT_EQ(f.link.sent, std::vector<std::uint8_t>(device::BootLoaderImage.begin(),
                                                     device::BootLoaderImage.end()));
    EXPECT_FALSE(f.interrupted.find(kDevice).has_value());
}

TEST(InterruptedWrite, ReadAndWriteSendNothingWhileTheNoteStands) {
    DeviceFixture f;
    InterruptAWrite(f, 100);
    const int opens = f.link.opens;
    EXPECT_EQ(f.commands.Read().outcome, device::Outcome::Unfinished);
    EXPECT_EQ(f.commands.Write(AsImage(Ramp(256))).outcome, device::Outcome::Unfinished);
    EXPECT_EQ(f.link.opens, opens);
    EXPECT_TRUE(f.link.sent.empty());
    ASSERT_EQ(f.log.size(), 2u);
    EXPECT_TRUE(StartsWith(f.log[0], BoxEntry(MsgStyle::Critical, "Read", "The last write")));
    EXPECT_TRUE(StartsWith(f.log[1], BoxEntry(MsgStyle::Critical, "Write", "The last write")));
}

TEST(InterruptedWrite, ANoteOfAnotherPortDoesNotStopThisOne) {
    DeviceFixture f;
    InterruptAWrite(f, 3);
    f.link.select({"COM2", "/dev/scripted2"});
    f.link.responder = [](ScriptedLink& l, std::uint8_t) { l.arriveAll(Ramp(256), 1ms); };
    EXPECT_EQ(f.commands.Read().outcome, device::Outcome::Done);
}

TEST(InterruptedWrite, AWriteThatCannotBeNotedSendsNothing) {
    DeviceFixture f;
    // A file where the notes' folder should be.
    WriteFile(f.folder / "interrupted", {0x00});
    const auto result = f.commands.Write(AsImage(Ramp(256)));
    EXPECT_EQ(result.outcome, device::Outcome::NotRecorded);
    EXPECT_TRUE(f.link.sent.empty());
    EXPECT_FALSE(f.link.isOpen());
    ASSERT_GE(f.log.size(), 2u);
    EXPECT_TRUE(StartsWith(f.log[f.log.size() - 2],
                           BoxEntry(MsgStyle::Critical, "Write",
                                    "Cannot create " + (f.folder / "interrupted").string())))
        << f.log[f.log.size() - 2];
    EXPECT_EQ(f.log.back(), "status ");
}

TEST(InterruptedWriteFolder, ANoteOutlivesTheProgramThatLeftItAndIsFoundByAnyNameOfThePort) {
    TempFolder folder;
    WriteFile(folder / "ttyUSB0", {});
    std::filesystem::create_symlink(folder / "ttyUSB0", folder / "by-id-link");
    {
        device::InterruptedWriteFolder notes(folder / "notes");
        std::string reason;
        ASSERT_TRUE(notes.begin((folder / "by-id-link").string(), reason)) << reason;
        notes.confirmed(0x00);
        notes.confirmed(0xA7);
        // Gone without finished(): the program was killed mid-write.
    }
    device::InterruptedWriteFolder later(folder / "notes");
    const auto note = later.find((folder / "ttyUSB0").string());
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->device, (folder / "ttyUSB0").string());
    EXPECT_EQ(note->lastConfirmed, 0xA7);
    std::string reason;
    ASSERT_TRUE(later.clear((folder / "by-id-link").string(), reason)) << reason;
    EXPECT_FALSE(later.find((folder / "ttyUSB0").string()).has_value());
}

TEST(InterruptedWriteFolder, FollowsTheXdgRulesForTheStateFolder) {
    EXPECT_EQ(device::InterruptedWritesFolderFor("/state", "/home/tech"),
              "/state/torven-programmer/interrupted-writes");
    EXPECT_EQ(device::InterruptedWritesFolderFor("relative", "/home/tech"),
              "/home/tech/.local/state/torven-programmer/interrupted-writes");
    EXPECT_EQ(device::InterruptedWritesFolderFor(nullptr, "/home/tech"),
              "/home/tech/.local/state/torven-programmer/interrupted-writes");
    EXPECT_TRUE(device::InterruptedWritesFolderFor(nullptr, nullptr).empty());
}

TEST(InterruptedWrite, TheNoteOfAWriteUnderWayInAnotherProgramIsLeftToThePortsOwnLock) {
    DeviceFixture f;
    InterruptAWrite(f, 3);
    // Another program has the port open: the note may be its write, going on.
    f.link.usedElsewhere = true;
    f.link.openFailure = device::kPortBusy;
    EXPECT_EQ(f.commands.Boot(), device::Outcome::PortFailed);
    EXPECT_EQ(f.commands.Read().outcome, device::Outcome::PortFailed);
    for (const auto& entry : f.log) {
        EXPECT_EQ(entry.find("did not finish"), std::string::npos) << entry;
    }
    EXPECT_NE(f.log[f.log.size() - 2].find("in use by another program"), std::string::npos)
        << f.log[f.log.size() - 2];
    EXPECT_TRUE(f.link.sent.empty());
}

TEST(InterruptedWriteFolder, AShortPortNameFindsTheNoteOfItsDeviceInDev) {
    EXPECT_EQ(device::CanonicalDevice("ttyS0"), device::CanonicalDevice("/dev/ttyS0"));
}
