/*
 * Checks the note that marks an unfinished write: it is written before a Write's first byte goes
 * out, holds the last cell the unit echoed, outlives the program, and blocks Boot, Read and Write
 * until the user answers for the unit. Each DeviceFixture test scripts the unit's answers through
 * the link's responder and checks the sent bytes, the open count, the message log and the note
 * store. The InterruptedWriteFolder tests work on temporary folders, symlinks and a fake port list
 * to show how a note is found again under another name for the same adapter.
 */
#include "device/PortProblem.h"
#include "support/DeviceFixture.h"
#include "support/FakePortList.h"

#include <fstream>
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
    // The responder runs once for each byte the PC sends, after that byte is in `l.sent`. So the
    // first data byte after "W" sees a size of 2 and offset 0. With `answers` = 3, offsets 0, 1
    // and 2 are echoed and every later byte gets no answer.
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
    // The echoes stop partway, so the Write has to end as Silent, and that leaves its note
    // standing for the test that follows.
    ASSERT_EQ(f.commands.Write(AsImage(Ramp(256))).outcome, device::Outcome::Silent);
    // The log, the sent bytes and the responder are reset so that each test sees only what its own
    // commands do. With no responder, a later command gets no answer unless the test sets one.
    f.log.clear();
    f.link.sent.clear();
    f.link.responder = nullptr;
}

bool StartsWith(const std::string& text, const std::string& start) {
    // rfind starting at position 0 can only match at the front, so this is a prefix test that
    // never scans the rest of the text.
    return text.rfind(start, 0) == 0;
}
} // namespace

TEST(InterruptedWrite, AWriteIsNotedBeforeItsCommandGoesOutAndForgottenWhenComplete) {
    DeviceFixture f;
    bool notedWhenWSent = false;
    // The first byte sent is the "W", so the note has to exist by then. Every byte after it comes
    // back inverted, so each cell fails to match, yet the Write still runs to Done and drops its
    // note.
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
    // 0x20 echoes confirm offsets 0 through 0x1F, so the note's last confirmed offset is 0x1F.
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
    // Cancel has to stop Boot before the port is opened, so the box is the only log entry and the
    // one open is the interrupted Write's.
    EXPECT_EQ(f.commands.Boot(), device::Outcome::Cancelled);
    ASSERT_EQ(f.log.size(), 1u);
    EXPECT_TRUE(StartsWith(f.log[0], BoxEntry(MsgStyle::OkCancel, "Boot",
                                              "The last write to COM1 (/dev/unit1) did not "
                                              "finish")))
        << f.log[0];
    // The address shown is $0400 plus the offset. Three echoes leave offset 02, which is shown as
    // $0402.
    EXPECT_NE(f.log[0].find("last cell confirmed: offset 02 (address $0402)"), std::string::npos);
    EXPECT_NE(f.log[0].find("programmed into its EEPROM"), std::string::npos);
    EXPECT_EQ(f.link.opens, 1) << "only the interrupted Write opened the port";
    EXPECT_TRUE(f.link.sent.empty());
    EXPECT_TRUE(f.interrupted.find(kDevice).has_value());
}

TEST(InterruptedWrite, BootGoesOnOnceTheUserSaysTheUnitWasReset) {
    DeviceFixture f;
    InterruptAWrite(f, 3);
    // The unit answers with the ready byte only after the last byte of the loader image arrives.
    // Boot then sends the whole image and clears the note.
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
    // While the note stands, both commands stop with Unfinished and a Critical box, before any
    // open and before sending anything.
    EXPECT_EQ(f.commands.Read().outcome, device::Outcome::Unfinished);
    EXPECT_EQ(f.commands.Write(AsImage(Ramp(256))).outcome, device::Outcome::Unfinished);
    EXPECT_EQ(f.link.opens, opens);
    EXPECT_TRUE(f.link.sent.empty());
    ASSERT_EQ(f.log.size(), 2u);
    EXPECT_TRUE(StartsWith(f.log[0], BoxEntry(MsgStyle::Critical, "Read", "The last write")));
    EXPECT_TRUE(StartsWith(f.log[1], BoxEntry(MsgStyle::Critical, "Write", "The last write")));
}

TEST(InterruptedWrite, ANoteOfAnotherPortIsAskedAboutAndOnlyOkGoesOn) {
    // The unit on COM2 may be the one cut short on COM1, its adapter plugged
    // in again under another device: the user says whether it is.
    DeviceFixture f;
    InterruptAWrite(f, 3);
    f.link.select({"COM2", "/dev/scripted2"});
    // Any byte sent gets 256 cells back at once, enough for a full Read if one is allowed to
    // start.
    f.link.responder = [](ScriptedLink& l, std::uint8_t) { l.arriveAll(Ramp(256), 1ms); };
    f.window.answers = {MsgAnswer::Cancel};
    EXPECT_EQ(f.commands.Read().outcome, device::Outcome::Unfinished);
    ASSERT_EQ(f.log.size(), 1u);
    EXPECT_TRUE(StartsWith(f.log[0], BoxEntry(MsgStyle::OkCancel, "Read",
                                              "The last write to /dev/unit1 did not finish")))
        << f.log[0];
    EXPECT_NE(f.log[0].find("Is the unit on COM2 (/dev/scripted2) a different unit?"),
              std::string::npos)
        << f.log[0];
    EXPECT_TRUE(f.link.sent.empty());
    f.log.clear();
    // Once the user answers Ok, the other port's note no longer blocks, and the Read sends only
    // the read command.
    f.window.answers = {MsgAnswer::Ok};
    EXPECT_EQ(f.commands.Read().outcome, device::Outcome::Done);
    EXPECT_EQ(f.link.sent, std::vector<std::uint8_t>{device::kReadCommand});
}

struct NoteText {
    const char* name;
    std::string text;
    std::string shown; // what the message says of it
};

// gtest then prints only the case's name in a failure message, not the raw note text, which may
// hold control characters.
void PrintTo(const NoteText& c, std::ostream* out) {
    *out << c.name;
}

class AnOddNote : public testing::TestWithParam<NoteText> {};

// Whatever a note file holds, its fields are shown only as what they read
// as, never as something else, and no control character reaches a message.
TEST_P(AnOddNote, IsShownAsFarAsItReadsAndNoFurther) {
    TempFolder folder;
    device::InterruptedWriteFolder notes(folder / "notes");
    std::filesystem::create_directories(folder / "notes");
    // The raw text goes straight into the note's file, so find() has to parse whatever it holds.
    std::ofstream(notes.noteFile(kDevice)) << GetParam().text;
    const auto note = notes.find(kDevice);
    // Even a note that is broken or cut short has to block, so find() still returns one.
    ASSERT_TRUE(note.has_value()) << "a note that cannot be read in full still stands";
    const std::string message = device::DescribeInterruptedWrite(*note, "COM1 (/dev/unit1)") +
                                device::DescribeOtherInterruptedWrite(*note);
    EXPECT_NE(message.find(GetParam().shown), std::string::npos) << message;
    // Every byte below 0x20, and 0x7F, counts as a control character. The
    // ControlCharactersInItsNames case shows them turned into "?".
    for (const char c : message) {
        ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnOddNote,
    testing::Values(
        NoteText{"Whole", "device /dev/unit1\nstarted 2026-12-13T05:56:20Z\nlast-confirmed-offset 0x1F\n",
                 "begun 2026-12-13T05:56:20Z; last cell confirmed: offset 1F (address $041F)"},
        NoteText{"EscapeSequenceInTheTime",
                 "device /dev/unit1\nstarted \x1b[2J2026-12-13T05:56:20Z\nlast-confirmed-offset none\n",
                 "begun at an unknown time; last cell confirmed: none"},
        NoteText{"OffsetThatIsNoNumber", "device /dev/unit1\nlast-confirmed-offset zz\n",
                 "last cell confirmed: unknown"},
        NoteText{"OffsetBeyondTheCells", "device /dev/unit1\nlast-confirmed-offset 0x100\n",
                 "last cell confirmed: unknown"},
        NoteText{"NoLastLine", "device /dev/unit1\nstarted 2026-12-13T05:56:20Z\n",
                 "last cell confirmed: unknown"},
        NoteText{"ControlCharactersInItsNames",
                 "device /dev/\x1b]0;owned\x07x\nname /dev/\x1b[1mx\nlast-confirmed-offset none\n",
                 "The last write to /dev/?[1mx (/dev/?]0;owned?x) did not finish"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterruptedWriteFolder, ANoteIsFoundAgainUnderTheAdaptersNewNode) {
    TempFolder folder;
    // Two device nodes, and the system's folder of stable names, where the
    // adapter's name leads to the first and later to the second.
    const auto first = folder / "ttyUSB0";
    const auto second = folder / "ttyUSB1";
    std::ofstream(first).put('\0');
    std::ofstream(second).put('\0');
    std::filesystem::create_directories(folder / "by-id");
    const auto stable = folder / "by-id" / "usb-FTDI_FT232R_A10K3ZP-if00-port0";
    // The stable name is a symlink, first to the first node and later to the second. The note
    // records it in byId so that the note can be found through it after the adapter shows up as
    // another node.
    std::filesystem::create_symlink(first, stable);
    FakePortList ports;
    device::InterruptedWriteFolder notes(folder / "notes", &ports, folder / "by-id");

    const image::Status noted = notes.begin(first.string());
    ASSERT_TRUE(noted) << noted.reason();
    const auto written = notes.find(first.string());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->byId, std::vector<std::string>{stable.string()});

    std::filesystem::remove(stable);
    std::filesystem::create_symlink(second, stable);
    EXPECT_TRUE(notes.find(second.string()).has_value()) << "by the stable name it had";
    EXPECT_TRUE(notes.find(stable.string()).has_value()) << "by the stable name itself";
    EXPECT_TRUE(notes.others(second.string()).empty());
    // Clearing through the new node removes the note that was made under the old one, so a find by
    // the first node fails too.
    const image::Status cleared = notes.clear(second.string());
    ASSERT_TRUE(cleared) << cleared.reason();
    EXPECT_FALSE(notes.find(first.string()).has_value()) << "reset under its new node";
}

TEST(InterruptedWriteFolder, ANoteIsFoundAgainByTheAdaptersSerialNumber) {
    TempFolder folder;
    const auto first = folder / "ttyUSB0";
    const auto second = folder / "ttyUSB1";
    std::ofstream(first).put('\0');
    std::ofstream(second).put('\0');
    FakePortList ports;
    // There is no by-id folder here, so the only thing that links the two nodes is the listed
    // port's serial number.
    ports.listed = {{"ttyUSB0", first.string(), "FT232R USB UART", "FTDI", 0x0403, 0x6001,
                     "A10K3ZP"}};
    device::InterruptedWriteFolder notes(folder / "notes", &ports, folder / "no-by-id");
    const image::Status noted = notes.begin(first.string());
    ASSERT_TRUE(noted) << noted.reason();
    ports.listed = {{"ttyUSB1", second.string(), "FT232R USB UART", "FTDI", 0x0403, 0x6001,
                     "A10K3ZP"}};
    EXPECT_TRUE(notes.find(second.string()).has_value());
    // With another serial number the note no longer matches the node, but it is still listed in
    // others() for that node.
    ports.listed.front().serialNumber = "B20L4AQ";
    EXPECT_FALSE(notes.find(second.string()).has_value()) << "another adapter";
    EXPECT_EQ(notes.others(second.string()).size(), 1u);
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
    // The status line ends up empty after the error box.
    EXPECT_EQ(f.log.back(), "status ");
}

TEST(InterruptedWriteFolder, ANoteOutlivesTheProgramThatLeftItAndIsFoundByAnyNameOfThePort) {
    TempFolder folder;
    WriteFile(folder / "ttyUSB0", {});
    std::filesystem::create_symlink(folder / "ttyUSB0", folder / "by-id-link");
    {
        device::InterruptedWriteFolder notes(folder / "notes");
        const image::Status noted = notes.begin((folder / "by-id-link").string());
        ASSERT_TRUE(noted) << noted.reason();
        notes.confirmed(0x00);
        notes.confirmed(0xA7);
        // Gone without finished(): the program was killed mid-write.
    }
    device::InterruptedWriteFolder later(folder / "notes");
    // The note was begun through the symlink but is stored under the node it resolves to, and it
    // keeps the highest offset confirmed, 0xA7.
    const auto note = later.find((folder / "ttyUSB0").string());
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->device, (folder / "ttyUSB0").string());
    EXPECT_EQ(note->lastConfirmed, 0xA7);
    const image::Status cleared = later.clear((folder / "by-id-link").string());
    ASSERT_TRUE(cleared) << cleared.reason();
    EXPECT_FALSE(later.find((folder / "ttyUSB0").string()).has_value());
}

TEST(InterruptedWriteFolder, FollowsTheXdgRulesForTheStateFolder) {
    // An absolute state folder is used as given. A relative or missing one falls back to
    // .local/state under the home folder, and with neither folder given the result is empty.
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
    // The port is busy, so the note might belong to a write that is still running. Both commands
    // fail to open it and never show the unfinished-write message.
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
    // A bare name and the same name under /dev give one canonical device, so they share one note.
    EXPECT_EQ(device::CanonicalDevice("ttyS0"), device::CanonicalDevice("/dev/ttyS0"));
}
