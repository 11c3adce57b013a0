/*
 * Drives the device Read command through DeviceFixture, where a ScriptedLink plays the unit by
 * queuing bytes with delays in answer to each byte sent. Each test checks the outcome, the link's
 * elapsed time, the working image and the exact sequence of log entries. Expected logs are built
 * from Start, Progress and one of two tails, kFinished or kExtraBytes, so each test states only
 * how its run differs. The parameterised suite moves stray bytes around the 256-byte answer to pin
 * down where Read stops treating a byte as part of the answer.
 */
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <utility>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgStyle;

namespace {
// Log entries every Read makes before any answer byte counts: the status text, the port open, the
// maximum of 256, a reset progress bar and the sent byte 0x52.
std::vector<std::string> Start() {
    return {"status Reading...", "open COM1", "max 256", "progress 0", Send(0x52)};
}

// One entry per counted byte, numbered from 1, so Progress(3) gives progress 1, progress 2 and
// progress 3.
std::vector<std::string> Progress(int count) {
    std::vector<std::string> steps;
    for (int i = 1; i <= count; ++i) {
        steps.push_back("progress " + std::to_string(i));
    }
    return steps;
}

// Tail of a Read that succeeds: a show entry, the port closed, progress reset, an information box,
// then the status cleared.
const std::vector<std::string> kFinished = {
    "show", "close", "progress 0", BoxEntry(MsgStyle::Information, "Read", "Reading is finished"),
    "status "};
} // namespace

TEST(Read, ALineThatFailsEndsTheCommandAtOnce) {
    DeviceFixture f;
    // The responder ignores which byte was sent. Ten bytes come 1 ms apart, then the line fails 20
    // ms after the command.
    f.link.responder = [](ScriptedLink& link, std::uint8_t) {
        link.arriveAll(Ramp(10), 1ms);
        link.failAfter(20ms);
    };
    EXPECT_EQ(f.commands.Read().outcome, device::Outcome::LineFailed);
    EXPECT_LT(f.link.elapsed(), 100ms) << "no 2-second wait on a line that is gone";
    EXPECT_EQ(f.log.back(), "status MCU not respond");
}

TEST(Read, APortThatCannotBeOpenedSaysWhyAndChangesNothing) {
    DeviceFixture f;
    // Commands start enabled so the test can see that a port failure leaves them enabled.
    f.window.deviceCommandsEnabled = true;
    f.link.openFailure = "Device or resource busy";
    EXPECT_EQ(f.commands.Read().outcome, device::Outcome::PortFailed);
    // There is no max 256 entry and no send: Read stops right after the failed open, quotes the
    // link's error text in the box and clears the status.
    EXPECT_EQ(f.log, (std::vector<std::string>{
                         "status Reading...", "open COM1", "progress 0",
                         BoxEntry(MsgStyle::Critical, "Read",
                                  "Cannot open COM1 (/dev/unit1): Device or resource busy"),
                         "status "}));
    EXPECT_TRUE(f.link.sent.empty());
    EXPECT_TRUE(f.window.deviceCommandsEnabled) << "the loader may well still be running";
}

namespace {
// Tail of a refused answer, which unlike kFinished has no show entry and uses a critical box.
const std::vector<std::string> kExtraBytes = {
    "close", "progress 0", BoxEntry(MsgStyle::Critical, "Read", device::kExtraBytes),
    "status Read failed: extra bytes on the line"};

struct StrayCase {
    const char* name;
    // Bytes on the line after "R", each with its delay from "R".
    std::vector<std::pair<std::uint8_t, std::chrono::microseconds>> line;
    // When true, Read must return ExtraBytes and leave the image untouched. When false, it must
    // return Done and keep the ramp.
    bool refused;
};

// Lets gtest print a case by its name rather than by its list of bytes.
void PrintTo(const StrayCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr auto kChar = device::kCharacterTime;

// The unit's ramp, one character apart, with `extra` more bytes spliced in
// after the ramp's byte `at`, and an optional byte `after` the last one.
std::vector<std::pair<std::uint8_t, std::chrono::microseconds>>
Line(int extra, int at, std::optional<std::chrono::microseconds> after = std::nullopt) {
    std::vector<std::pair<std::uint8_t, std::chrono::microseconds>> line;
    const auto unit = Ramp(256, 0x30);
    for (int i = 0; i < 256; ++i) {
        // The extra bytes go in ahead of ramp byte `at`, so an `at` of 0 puts them before the
        // first byte.
        if (i == at) {
            for (int k = 0; k < extra; ++k) {
                // A byte's delay is one character time times its position in the finished line, so
                // spliced bytes keep the one-character spacing. With Line(1, 100), ramp bytes 0 to
                // 99 sit at 1 to 100 characters, 0xFF at 101, and ramp byte 100 at 102.
                line.push_back({0xFF, kChar * static_cast<int>(line.size() + 1)});
            }
        }
        line.push_back(
            {unit[static_cast<std::size_t>(i)], kChar * static_cast<int>(line.size() + 1)});
    }
    if (after) {
        // The trailing byte is timed from the last byte, which sits 256 characters after the
        // command when extra is 0.
        line.push_back({0x99, line.back().second + *after});
    }
    return line;
}
} // namespace

class ReadStrayBytes : public testing::TestWithParam<StrayCase> {};

// One byte too many shifts every byte after it, so the whole answer is
// refused and nothing reaches the image; the loader is still in step, so
// Read and Write stay available for another try.
TEST_P(ReadStrayBytes, AnAnswerWithAByteTooManyKeepsNothing) {
    const auto& param = GetParam();
    DeviceFixture f;
    f.window.deviceCommandsEnabled = true;
    // Answers only the read command, feeding the case's line byte by byte. param is captured by
    // reference and outlives Read.
    f.link.responder = [&param](ScriptedLink& link, std::uint8_t sent) {
        if (sent == device::kReadCommand) {
            for (const auto& [byte, delay] : param.line) {
                link.arrive(byte, delay);
            }
        }
    };
    const auto result = f.commands.Read();

    auto expected = Start();
    // Progress stops at 256 in every case, so extra bytes never add progress entries.
    Append(expected, Progress(256));
    Append(expected, param.refused ? kExtraBytes : kFinished);
    EXPECT_EQ(f.log, expected);
    EXPECT_TRUE(f.window.deviceCommandsEnabled);
    if (param.refused) {
        EXPECT_EQ(result.outcome, device::Outcome::ExtraBytes);
        EXPECT_FALSE(result.bytes.has_value());
        EXPECT_EQ(f.work.bytes(), std::vector<std::uint8_t>(256, 0xFF)) << "nothing kept";
    } else {
        EXPECT_EQ(result.outcome, device::Outcome::Done);
        EXPECT_EQ(f.work.bytes(), Ramp(256, 0x30));
    }
}

// The quiet-time boundary is inclusive: a byte exactly kQuietAfterRead after the last one is still
// refused, while one a microsecond later is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadStrayBytes,
    testing::Values(
        StrayCase{"NoiseBeforeTheFirstByte", Line(1, 0), true},
        StrayCase{"NoiseInTheMiddle", Line(1, 100), true},
        StrayCase{"TheTailOfAnEarlierReadAhead", Line(40, 0), true},
        StrayCase{"OneMoreRightAfterTheLast", Line(0, 0, kChar), true},
        StrayCase{"OneMoreAtTheEndOfTheQuietTime", Line(0, 0, device::kQuietAfterRead), true},
        StrayCase{"OneMoreAfterTheQuietTime",
                  Line(0, 0, device::kQuietAfterRead + std::chrono::microseconds{1}), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Read, BytesWaitingBeforeTheCommandAreNotPartOfTheAnswer) {
    DeviceFixture f;
    // The end of an earlier transfer, already on the line when Read starts.
    f.link.arriveAll({0x11, 0x22, 0x33});
    f.link.responder = [](ScriptedLink& link, std::uint8_t sent) {
        if (sent == device::kReadCommand) {
            link.arriveAll(Ramp(256, 0x30), 1ms);
        }
    };
    const auto result = f.commands.Read();
    // The answer only starts after the command, so Done with exactly the ramp shows the three
    // waiting bytes were dropped, not counted.
    EXPECT_EQ(result.outcome, device::Outcome::Done);
    EXPECT_EQ(f.work.bytes(), Ramp(256, 0x30));
}

TEST(Read, BytesThatCannotBeKeptAreReportedAndHandedBackForTheBackup) {
    DeviceFixture f;
    // The working file gone from under the program (the editor has it).
    f.work.close();
    f.link.responder = [](ScriptedLink& link, std::uint8_t) { link.arriveAll(Ramp(256), 1ms); };
    const auto result = f.commands.Read();
    EXPECT_EQ(result.outcome, device::Outcome::ImageRefused);
    // The bytes must come back even though the image refused them. The box names the work file's
    // path, then the status is cleared.
    ASSERT_TRUE(result.bytes.has_value());
    EXPECT_EQ(f.log.back(), "status ");
    EXPECT_EQ(f.log[f.log.size() - 2],
              BoxEntry(MsgStyle::Critical, "Read",
                       "Cannot write " + f.work.path().string() +
                           ": the working image is not open"));
}

TEST(Read, AUnitThatNeverFallsQuietIsGivenUpAfterOneTimeOut) {
    DeviceFixture f;
    f.link.responder = [](ScriptedLink& link, std::uint8_t sent) {
        if (sent == device::kReadCommand) {
            // A byte every millisecond for 5000 ms, so the answer never goes quiet.
            for (int i = 1; i <= 5000; ++i) {
                link.arrive(0x55, std::chrono::milliseconds(i));
            }
        }
    };
    EXPECT_EQ(f.commands.Read().outcome, device::Outcome::ExtraBytes);
    // Read must give up within one receive time-out plus 300 ms of slack, and close the port,
    // instead of taking all 5000 bytes.
    EXPECT_LE(f.link.elapsed(), device::kReceiveTimeout + 300ms);
    EXPECT_FALSE(f.link.isOpen());
}
