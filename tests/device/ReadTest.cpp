#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgStyle;

namespace {
std::vector<std::string> Start() {
    return {"status Reading...", "open COM1", "max 256", "progress 0", Send(0x52)};
}

std::vector<std::string> Progress(int count) {
    std::vector<std::string> steps;
    for (int i = 1; i <= count; ++i) {
        steps.push_back("progress " + std::to_string(i));
    }
    return steps;
}

const std::vector<std::string> kFinished = {
    "show", "close", "progress 0", BoxEntry(MsgStyle::Information, "Read", "Reading is finished"),
    "status "};
const std::vector<std::string> kNoAnswer = {"close", "enabled 0", "progress 0",
                                            BoxEntry(MsgStyle::Critical, "Read", "MCU not respond"),
                                            "status MCU not respond"};

struct ReadCase {
    const char* name;
    std::size_t deviceSends; // bytes of the ramp the device answers
    bool complete;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}
} // namespace

class ReadAnswers : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadAnswers, SequenceAndImage) {
    const auto& param = GetParam();
    DeviceFixture f;
    f.window.deviceCommandsEnabled = true;
    const auto device = Ramp(param.deviceSends, 0x30);
    f.link.responder = [&device](ScriptedLink& link, std::uint8_t sent) {
        if (sent == device::kReadCommand) {
            // About one byte time apart, as the line delivers them.
            for (std::size_t i = 0; i < device.size(); ++i) {
                link.arrive(device[i], std::chrono::microseconds(1042 * (i + 1)));
            }
        }
    };
    const auto outcome = f.commands.Read();

    auto expected = Start();
    const auto received = static_cast<int>(std::min<std::size_t>(param.deviceSends, 256));
    Append(expected, Progress(received));
    Append(expected, param.complete ? kFinished : kNoAnswer);
    EXPECT_EQ(f.log, expected);
    EXPECT_FALSE(f.link.isOpen());
    if (param.complete) {
        EXPECT_EQ(outcome, device::Outcome::Done);
        EXPECT_EQ(f.image(), Ramp(256, 0x30));
        EXPECT_TRUE(f.window.deviceCommandsEnabled);
    } else {
        EXPECT_EQ(outcome, device::Outcome::NoAnswer);
        // Nothing of a partial answer reaches the image, so the image, the
        // view and a later Save As agree.
        EXPECT_EQ(f.image(), std::vector<std::uint8_t>(256, 0xFF));
        EXPECT_FALSE(f.window.deviceCommandsEnabled);
        EXPECT_EQ(f.commands.TimedOut, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadAnswers,
                         testing::Values(ReadCase{"Complete", 256, true},
                                         ReadCase{"MoreThan256", 300, true},
                                         ReadCase{"Silent", 0, false},
                                         ReadCase{"HundredThenSilence", 100, false},
                                         ReadCase{"AllButTheLast", 255, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Read, ResetsATimedOutLeftByAnEarlierCommand) {
    DeviceFixture f;
    f.commands.TimedOut = 1;
    f.link.responder = [](ScriptedLink& link, std::uint8_t) { link.arriveAll(Ramp(256), 1ms); };
    EXPECT_EQ(f.commands.Read(), device::Outcome::Done);
    EXPECT_EQ(f.commands.TimedOut, 0);
}

TEST(Read, KeepsTheBytesOfALongerWorkingFileAndFillsAShorterOne) {
    for (std::size_t length : {3u, 300u}) {
        DeviceFixture f;
        f.work.close();
        WriteFile(f.folder / "polo.tmp", std::vector<std::uint8_t>(length, 0x77));
        f.work.reopen();
        f.link.responder = [](ScriptedLink& link, std::uint8_t) { link.arriveAll(Ramp(256), 1ms); };
        f.commands.Read();
        auto expected = Ramp(256);
        if (length > 256) {
            expected.resize(length, 0x77);
        }
        EXPECT_EQ(f.image(), expected) << "working file of " << length << " bytes";
    }
}

TEST(Read, ALineThatFailsEndsTheCommandAtOnce) {
    DeviceFixture f;
    f.link.responder = [](ScriptedLink& link, std::uint8_t) {
        link.arriveAll(Ramp(10), 1ms);
        link.failAfter(20ms);
    };
    EXPECT_EQ(f.commands.Read(), device::Outcome::NoAnswer);
    EXPECT_LT(f.link.elapsed(), 100ms) << "no 2-second wait on a line that is gone";
    EXPECT_EQ(f.log.back(), "status MCU not respond");
}

TEST(Read, APortThatCannotBeOpenedSaysWhyAndChangesNothing) {
    DeviceFixture f;
    f.window.deviceCommandsEnabled = true;
    f.link.openFailure = "Device or resource busy";
    EXPECT_EQ(f.commands.Read(), device::Outcome::PortFailed);
    EXPECT_EQ(f.log, (std::vector<std::string>{
                         "status Reading...", "open COM1", "progress 0",
                         BoxEntry(MsgStyle::Critical, "Read",
                                  "Cannot open COM1 (/dev/scripted1): Device or resource busy"),
                         "status "}));
    EXPECT_TRUE(f.link.sent.empty());
    EXPECT_TRUE(f.window.deviceCommandsEnabled) << "the loader may well still be running";
}
