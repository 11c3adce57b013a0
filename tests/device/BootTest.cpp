#include "support/DeviceFixture.h"

#include <gtest/gtest.h>
#include <optional>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgStyle;

namespace {
std::vector<std::string> Upload() {
    std::vector<std::string> steps = {"open COM1", "max 129", "status Booting..."};
    for (std::size_t i = 1; i <= device::BootLoaderImage.size(); ++i) {
        steps.push_back("progress " + std::to_string(i));
        steps.push_back(Send(device::BootLoaderImage[i - 1]));
    }
    Append(steps, {"progress 0", "status Waiting for answer...", "close"});
    return steps;
}

const std::vector<std::string> kReady = {BoxEntry(MsgStyle::Information, "", "MCU is ready"),
                                         "status MCU ready", "enabled 1"};
const std::vector<std::string> kNotReady = {
    "status ", BoxEntry(MsgStyle::Critical, "", "MCU not respond"), "enabled 0"};

struct BootCase {
    const char* name;
    std::vector<std::uint8_t> answer; // what the device sends after the upload
    bool enabledBefore;
    device::Outcome outcome;
    std::vector<std::string> ending;
};

void PrintTo(const BootCase& c, std::ostream* out) {
    *out << c.name;
}
} // namespace

class BootAnswers : public testing::TestWithParam<BootCase> {};

TEST_P(BootAnswers, SequenceAsTheUserSeesIt) {
    const auto& param = GetParam();
    DeviceFixture f;
    f.window.deviceCommandsEnabled = param.enabledBefore;
    f.link.responder = [&param](ScriptedLink& link, std::uint8_t) {
        if (link.sent.size() == device::BootLoaderImage.size()) {
            link.arriveAll(param.answer, 150ms);
        }
    };
    EXPECT_EQ(f.commands.Boot(), param.outcome);
    auto expected = Upload();
    Append(expected, param.ending);
    EXPECT_EQ(f.log, expected);
    EXPECT_FALSE(f.link.isOpen());
    EXPECT_EQ(f.window.deviceCommandsEnabled, param.outcome == device::Outcome::Done);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootAnswers,
    testing::Values(
        BootCase{"Ready", {0x0A}, false, device::Outcome::Done, kReady},
        BootCase{"ReadyWhenAlreadyEnabled", {0x0A, 0x33}, true, device::Outcome::Done, kReady},
        BootCase{"OtherByteFirst", {0x80, 0x0A}, true, device::Outcome::WrongAnswer, kNotReady},
        BootCase{"ZeroByte", {0x00}, false, device::Outcome::WrongAnswer, kNotReady},
        BootCase{"Silent", {}, true, device::Outcome::Silent, kNotReady}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Boot, SilenceTimesOutAfterTwoSeconds) {
    DeviceFixture f;
    EXPECT_EQ(f.commands.Boot(), device::Outcome::Silent);
    EXPECT_EQ(f.link.elapsed(), 2s);
}

TEST(Boot, OpensThePortTheSetupMenuChose) {
    DeviceFixture f;
    f.link.select({"COM2", "/dev/scripted2"});
    f.commands.Boot();
    EXPECT_EQ(f.log.front(), "open COM2");
}

TEST(Boot, APortThatCannotBeOpenedSendsNothingAndSaysWhy) {
    DeviceFixture f;
    f.window.deviceCommandsEnabled = true;
    f.window.setStatusText("MCU ready");
    f.log.clear();
    f.link.openFailure = "Permission denied";
    EXPECT_EQ(f.commands.Boot(), device::Outcome::PortFailed);
    EXPECT_EQ(f.log, (std::vector<std::string>{
                         "open COM1", "progress 0",
                         BoxEntry(MsgStyle::Critical, "Boot",
                                  "Cannot open COM1 (/dev/scripted1): Permission denied"),
                         "status ", "enabled 0"}));
    EXPECT_EQ(f.window.statusText, "") << "no \"MCU ready\" left beside disabled commands";
    EXPECT_TRUE(f.link.sent.empty());
}
