#include "support/DeviceFixture.h"

#include <gtest/gtest.h>
#include <set>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgStyle;

namespace {
const std::vector<std::string> kStart = {BoxEntry(MsgStyle::OkCancel, "Write", "Are you sure?"),
                                         "status Writing...",
                                         "open COM1",
                                         "max 256",
                                         "progress 0",
                                         Send(0x57)};

// A device that echoes each data byte, flipping the cells listed as bad, and
// stops answering after `answers` echoes.
void EchoDevice(ScriptedLink& link, std::set<int> bad, int answers = 256) {
    link.responder = [bad, answers](ScriptedLink& l, std::uint8_t sent) {
        const int offset = static_cast<int>(l.sent.size()) - 2; // after "W"
        if (offset < 0 || offset >= answers) {
            return;
        }
        const auto echo = bad.count(offset) ? static_cast<std::uint8_t>(sent ^ 0x01) : sent;
        l.arrive(echo, 530ms);
    };
}

std::vector<std::string> Transfer(const std::vector<std::uint8_t>& image, int iterations,
                                  bool lastAnswered) {
    std::vector<std::string> steps;
    for (int i = 1; i <= iterations; ++i) {
        steps.push_back(Send(image[static_cast<std::size_t>(i - 1)]));
        if (i < iterations || lastAnswered) {
            steps.push_back("progress " + std::to_string(i));
        }
    }
    return steps;
}

struct WriteCase {
    const char* name;
    std::set<int> bad;
    std::string report; // as the recorder logs the offsets handed over
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

std::string EveryOffset() {
    std::string list = "report";
    for (int i = 0; i < 256; ++i) {
        list += " " + image::HexByte(static_cast<std::uint8_t>(i));
    }
    return list;
}

std::set<int> AllOffsets() {
    std::set<int> all;
    for (int i = 0; i < 256; ++i) {
        all.insert(i);
    }
    return all;
}
} // namespace

class WriteEchoes : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteEchoes, ReportsTheOffsetsThatCameBackDifferent) {
    const auto& param = GetParam();
    DeviceFixture f;
    f.window.deviceCommandsEnabled = true;
    const auto image = Ramp(256, 0x80);
    EchoDevice(f.link, param.bad);

    const auto result = f.commands.Write(AsImage(image));
    EXPECT_EQ(result.outcome, device::Outcome::Done);
    EXPECT_EQ(result.badOffsets, std::vector<int>(param.bad.begin(), param.bad.end()));
    auto expected = kStart;
    Append(expected, Transfer(image, 256, true));
    Append(expected, {"close", param.report, "status "});
    EXPECT_EQ(f.log, expected);
    EXPECT_EQ(f.window.progressValue, 256) << "the bar stays full after a completed Write";
    EXPECT_TRUE(f.window.deviceCommandsEnabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteEchoes,
                         testing::Values(WriteCase{"AllMatch", {}, "report"},
                                         WriteCase{"At05And1A", {0x05, 0x1A}, "report 05 1A"},
                                         WriteCase{"At00AndFF", {0x00, 0xFF}, "report 00 FF"},
                                         WriteCase{"Everywhere", AllOffsets(), EveryOffset()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Write, CancelSendsNothingAndChangesNothing) {
    DeviceFixture f;
    f.window.answers = {seams::MsgAnswer::Cancel};
    EXPECT_EQ(f.commands.Write(AsImage(Ramp(256))).outcome, device::Outcome::Cancelled);
    EXPECT_EQ(f.log,
              std::vector<std::string>{BoxEntry(MsgStyle::OkCancel, "Write", "Are you sure?")});
    EXPECT_EQ(f.link.opens, 0);
    EXPECT_FALSE(f.interrupted.find("/dev/scripted1").has_value());
}

TEST(Write, NoEchoForTheFirstByteEndsWithoutAReport) {
    DeviceFixture f;
    f.window.deviceCommandsEnabled = true;
    EchoDevice(f.link, {}, 0);
    EXPECT_EQ(f.commands.Write(AsImage({})).outcome, device::Outcome::Silent);
    auto expected = kStart;
    Append(expected,
           {Send(0xFF), "close", "enabled 0", "progress 0",
            BoxEntry(MsgStyle::Critical, "Write", "MCU not respond"), "status MCU not respond"});
    EXPECT_EQ(f.log, expected);
    EXPECT_EQ(f.link.sent, (std::vector<std::uint8_t>{0x57, 0xFF}));
    EXPECT_FALSE(f.window.deviceCommandsEnabled);
}

TEST(Write, ASecondWriteStartsWithAnEmptyErrorList) {
    DeviceFixture f;
    EchoDevice(f.link, {3, 4});
    EXPECT_EQ(f.commands.Write(AsImage(Ramp(256))).badOffsets, (std::vector<int>{3, 4}));
    EchoDevice(f.link, {});
    f.link.sent.clear();
    EXPECT_TRUE(f.commands.Write(AsImage(Ramp(256))).badOffsets.empty());
    EXPECT_EQ(f.log[f.log.size() - 2], "report");
}

TEST(Write, ASlowCellWithinTheTimeOutIsWaitedFor) {
    DeviceFixture f;
    f.link.responder = [](ScriptedLink& l, std::uint8_t sent) {
        if (l.sent.size() >= 2) {
            l.arrive(sent, l.sent.size() == 10 ? 1900ms : 530ms);
        }
    };
    EXPECT_TRUE(f.commands.Write(AsImage(Ramp(256))).badOffsets.empty());
    EXPECT_EQ(f.log[f.log.size() - 2], "report");
}

TEST(Write, APortThatCannotBeOpenedSaysWhy) {
    DeviceFixture f;
    f.link.openFailure = "No such file or directory";
    EXPECT_EQ(f.commands.Write(AsImage({})).outcome, device::Outcome::PortFailed);
    EXPECT_EQ(f.log, (std::vector<std::string>{
                         BoxEntry(MsgStyle::OkCancel, "Write", "Are you sure?"),
                         "status Writing...", "open COM1", "progress 0",
                         BoxEntry(MsgStyle::Critical, "Write",
                                  "Cannot open COM1 (/dev/scripted1): No such file or directory"),
                         "status "}));
    EXPECT_TRUE(f.link.sent.empty());
}
