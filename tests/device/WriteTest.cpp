/*
 * Tests the Write command through a DeviceFixture, where a scripted link stands in for the unit
 * and the window records its boxes, status and progress lines into f.log. Each test sets how the
 * link answers the bytes sent, queues the answers to the window's questions in f.window.answers,
 * and then checks the outcome, the bad offsets and the exact log.
 */
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>
#include <set>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgStyle;

namespace {
// "Are you sure?" and what the window's Write will do: all 256 cells, with
// no copy kept of what the unit holds.
const std::string kAreYouSure = BoxEntry(
    MsgStyle::OkCancel, "Write",
    "Are you sure?\n\nAll 256 cells of the unit on COM1 (/dev/unit1) will be written, about 2 "
    "min 16 s.\nWhat it holds now is not kept: READ first to keep a copy of it.");

// A device that echoes each data byte, flipping the cells listed as bad, and
// stops answering after `answers` echoes.
void EchoDevice(ScriptedLink& link, std::set<int> bad, int answers = 256) {
    // The responder runs once for each byte sent, after that byte is already in l.sent. With the
    // one command byte first, the first data byte makes sent.size() 2, so offset is 0. Offsets at
    // or past `answers` get no echo at all.
    link.responder = [bad, answers](ScriptedLink& l, std::uint8_t sent) {
        const int offset = static_cast<int>(l.sent.size()) - 2; // after "W"
        if (offset < 0 || offset >= answers) {
            return;
        }
        // A bad cell echoes its byte with the lowest bit flipped, so 0x03 comes back as 0x02 and
        // the mismatch is counted at that offset.
        const auto echo = bad.count(offset) ? static_cast<std::uint8_t>(sent ^ 0x01) : sent;
        // Each echo lands 530 ms after the byte is sent.
        l.arrive(echo, 530ms);
    };
}
} // namespace

// Refusing the confirmation must leave nothing behind: only the question is logged, the link is
// never opened, and no interrupted mark is kept for the device.
TEST(Write, CancelSendsNothingAndChangesNothing) {
    DeviceFixture f;
    f.window.answers = {seams::MsgAnswer::Cancel};
    EXPECT_EQ(f.commands.Write(AsImage(Ramp(256))).outcome, device::Outcome::Cancelled);
    EXPECT_EQ(f.log, std::vector<std::string>{kAreYouSure});
    EXPECT_EQ(f.link.opens, 0);
    EXPECT_FALSE(f.interrupted.find("/dev/unit1").has_value());
}

TEST(Write, ASecondWriteStartsWithAnEmptyErrorList) {
    DeviceFixture f;
    EchoDevice(f.link, {3, 4});
    // Cells 3 and 4 echo wrongly, so the first Write reports exactly those offsets.
    EXPECT_EQ(f.commands.Write(AsImage(Ramp(256))).badOffsets, (std::vector<int>{3, 4}));
    EchoDevice(f.link, {});
    // Clearing sent restarts the responder's offset count at 0 for the second Write.
    f.link.sent.clear();
    EXPECT_TRUE(f.commands.Write(AsImage(Ramp(256))).badOffsets.empty());
    // The finishing box is the second-to-last log entry, and it reports zero errors.
    EXPECT_EQ(f.log[f.log.size() - 2],
              BoxEntry(MsgStyle::Ok, "", "Writing is finished. Number of errors=0\r\n"));
}

TEST(Write, ASlowCellWithinTheTimeOutIsWaitedFor) {
    DeviceFixture f;
    // The byte that makes sent.size() 10, which is offset 8, echoes after 1900 ms. The test
    // expects this to be inside the time-out and so not counted as an error.
    f.link.responder = [](ScriptedLink& l, std::uint8_t sent) {
        if (l.sent.size() >= 2) {
            l.arrive(sent, l.sent.size() == 10 ? 1900ms : 530ms);
        }
    };
    EXPECT_TRUE(f.commands.Write(AsImage(Ramp(256))).badOffsets.empty());
    EXPECT_EQ(f.log[f.log.size() - 2],
              BoxEntry(MsgStyle::Ok, "", "Writing is finished. Number of errors=0\r\n"));
}

TEST(Write, APortThatCannotBeOpenedSaysWhy) {
    DeviceFixture f;
    // The open fails with this text, and the test expects it appended to the critical box after
    // the port's name and path.
    f.link.openFailure = "No such file or directory";
    EXPECT_EQ(f.commands.Write(AsImage({})).outcome, device::Outcome::PortFailed);
    EXPECT_EQ(f.log, (std::vector<std::string>{
                         kAreYouSure, "status Writing...", "open COM1", "progress 0",
                         BoxEntry(MsgStyle::Critical, "Write",
                                  "Cannot open COM1 (/dev/unit1): No such file or directory"),
                         "status "}));
    // Nothing was sent, because the open came before any byte.
    EXPECT_TRUE(f.link.sent.empty());
}
