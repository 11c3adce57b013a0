// The device commands' cases, each run three times: against a scripted unit,
// against the simulated microcontroller running the real loader, and against
// that microcontroller as a program of its own on a pseudo-terminal behind
// the product's serial class, in real time. All must give the user the same
// sequence of steps, the same outcome and leave the unit's EEPROM the same.
#include "device/BootLoaderImage.h"
#include "device/DeviceCommands.h"
#include "device/FastLoader.h"
#include "device/InterruptedWriteFolder.h"
#include "image/HexText.h"
#include "image/WorkImage.h"
#include "support/Recorder.h"
#include "support/ScriptedLink.h"
#include "support/SimulatedLink.h"
#include "support/TempFolder.h"
#include "support/UnitOnLine.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgAnswer;
using seams::MsgStyle;

namespace {
// Selects which DeviceCommands entry a case runs. BootFast and FastWrite pass Loader::Fast.
enum class Command { Boot, BootFast, Read, Write, FastWrite };

// The log entry for one byte sent. Expected logs built from it must match the Recorder's wording
// character for character.
std::string Send(std::uint8_t byte) {
    return "send " + image::HexByte(byte);
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Inclusive at both ends: Progress(1, 3) gives progress 1, 2 and 3, and from > to gives an empty
// list.
std::vector<std::string> Progress(int from, int to) {
    std::vector<std::string> steps;
    for (int i = from; i <= to; ++i) {
        steps.push_back("progress " + std::to_string(i));
    }
    return steps;
}

const auto kUnit = Ramp(256, 0x30);
const auto kNew = Ramp(256, 0x90);

// What each command shows on its way, up to where the cases part.
std::vector<std::string> BootUpload(bool fast = false) {
    // Each loader byte is preceded by its progress step, counting from 1. After the last byte,
    // progress goes back to 0 and the port is closed before the wait for the answer.
    const auto& table = fast ? device::FastLoaderImage : device::BootLoaderImage;
    std::vector<std::string> steps = {"open COM1", "max 129", "status Booting..."};
    for (std::size_t i = 1; i <= table.size(); ++i) {
        steps.push_back("progress " + std::to_string(i));
        steps.push_back(Send(table[i - 1]));
    }
    Append(steps, {"progress 0", "status Waiting for answer...", "close"});
    return steps;
}

std::vector<std::string> ReadStart() {
    // Everything a Read logs before its first received byte: the status, open, a maximum of 256
    // for the cells, progress 0, and the command byte.
    return {"status Reading...", "open COM1", "max 256", "progress 0", Send(0x52)};
}

// The name and device path that every expected box names. LineBroke spells "/dev/unit1" out
// itself, so the two must stay equal.
const device::PortName kPort{"COM1", "/dev/unit1"};

// "Are you sure?" and what the write will do.
std::string AreYouSure(int cells = 256, bool framed = false) {
    // The box text comes from ConfirmationText, so the expected wording follows the product's. A
    // full Write passes 256 unframed cells; a fast write passes the number of changed cells and
    // framed set to true.
    return BoxEntry(MsgStyle::OkCancel, "Write",
                    device::ConfirmationText({kPort, cells, framed, {}, false}));
}

std::vector<std::string> WriteStart() {
    // The confirmation comes before anything touches the line, which is why WriteCancelled's whole
    // log is this one box.
    return {AreYouSure(), "status Writing...", "open COM1", "max 256", "progress 0", Send(0x57)};
}

// The closing report, as the user reads it.
std::string Report(std::vector<int> bad, bool cellByCell = false, std::vector<int> written = {}) {
    // Only the bad offsets, the cell-by-cell flag and the written offsets are set; the other
    // fields keep their defaults.
    device::WriteOutcome outcome;
    outcome.badOffsets = std::move(bad);
    outcome.cellByCell = cellByCell;
    outcome.written = std::move(written);
    return BoxEntry(MsgStyle::Ok, "", device::WriteReportText(outcome));
}

// Write's bytes and progress for `echoes` echoes that came, and the byte
// whose echo did not.
std::vector<std::string> WriteTransfer(int echoes) {
    // Each echoed byte logs its send and then its progress step. The byte sent after the last echo
    // has no progress step. WriteTransfer(10) gives ten send/progress pairs and then send
    // kNew[10]; WriteTransfer(256) has no trailing send.
    std::vector<std::string> steps;
    for (int i = 1; i <= echoes; ++i) {
        steps.push_back(Send(kNew[static_cast<std::size_t>(i - 1)]));
        steps.push_back("progress " + std::to_string(i));
    }
    if (echoes < 256) {
        steps.push_back(Send(kNew[static_cast<std::size_t>(echoes)]));
    }
    return steps;
}

// The no-answer ending, after `answered` bytes or cells.
std::vector<std::string> NoAnswer(const char* title, int answered = 0) {
    // The port closes and the commands are disabled before the box appears. The box reports how
    // many bytes or cells were answered and the receive time-out.
    return {"close", "enabled 0", "progress 0",
            BoxEntry(MsgStyle::Critical, title,
                     device::NoAnswerText({title, kPort, device::ExchangeEnd::Silent, 0, answered,
                                           device::kReceiveTimeout})),
            "status MCU not respond"};
}

// The same when the line broke: the box says what that means under the
// usual first line.
std::vector<std::string> LineBroke(const char* title) {
    // The box text is written out in full here rather than built by a product function, so any
    // change to its wording makes the cases fail.
    return {"close", "enabled 0", "progress 0",
            BoxEntry(MsgStyle::Critical, title,
                     std::string("MCU not respond\nThe serial adapter behind COM1 (") +
                         "/dev/unit1" + ") went away during the " + title +
                         " (unplugged, or its cable pulled), or its line hung up: no byte can "
                         "come from it. Plug it in again; the unit may be waiting for the rest "
                         "of an exchange, so reset it into its bootstrap, then BOOT it."),
            "status MCU not respond"};
}

// The EEPROM after a write of kNew whose first `written` cells were
// programmed, the stuck ones keeping their old value.
std::vector<std::uint8_t> AfterWrite(int written, const std::set<int>& stuck = {}) {
    // Cells below `written` take kNew unless they are stuck. The cases count the byte sent after
    // the last echo as programmed: WriteSilentMidway has ten echoes and expects AfterWrite(11).
    auto cells = kUnit;
    for (int i = 0; i < written; ++i) {
        if (stuck.count(i) == 0) {
            cells[static_cast<std::size_t>(i)] = kNew[static_cast<std::size_t>(i)];
        }
    }
    return cells;
}

// One row of the table. `log` is the whole expected sequence, `eepromAfter` is what the unit must
// hold at the end, and `answers` are given to the message boxes in order.
struct Case {
    const char* name;
    Command command;
    UnitSetup unit;
    device::Outcome outcome;
    std::vector<std::string> log;
    std::vector<std::uint8_t> eepromAfter;
    std::vector<int> badOffsets; // Write
    std::vector<MsgAnswer> answers = {};
    std::vector<std::uint8_t> image = {}; // what Write writes; kNew when empty
};

// Gives gtest a way to print a case by its name instead of dumping its fields. It is found by
// argument-dependent lookup because it sits in the same namespace as Case.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Every unit starts with kUnit in its EEPROM; `booted` says whether a loader is already running on
// it.
UnitSetup Unit(bool booted) {
    UnitSetup setup;
    setup.eeprom = kUnit;
    setup.booted = booted;
    return setup;
}

// Lets a case change one field of the default unit with a lambda, as the fault cases do.
template <typename Change> UnitSetup Unit(bool booted, Change change) {
    UnitSetup setup = Unit(booted);
    change(setup);
    return setup;
}

// A unit booted with the fast loader.
UnitSetup FastUnit(std::function<void(UnitSetup&)> change = nullptr) {
    // A unit that is booted and running the fast loader. An empty `change` leaves it as it is.
    UnitSetup setup = Unit(true);
    setup.fastLoader = true;
    if (change) {
        change(setup);
    }
    return setup;
}

std::vector<std::string> Joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        Append(all, part);
    }
    return all;
}

// Four cells differ from the unit, at offsets and with values that are
// commands of the loaders: a one-cell write must carry them as data.
const std::vector<std::pair<std::uint8_t, std::uint8_t>> kFourChanges = {
    {0x00, 0x43}, {0x52, 0x57}, {0x57, 0x52}, {0xFF, 0x00}};

// Applies the pairs to kUnit but leaves stuck offsets at their old value. A uint8_t offset always
// indexes inside the 256 cells.
std::vector<std::uint8_t>
WithChanges(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& changes,
            const std::set<int>& stuck = {}) {
    auto cells = kUnit;
    for (const auto& [offset, value] : changes) {
        if (stuck.count(offset) == 0) {
            cells[offset] = value;
        }
    }
    return cells;
}

// A fast write's read, identification and question, up to "open COM1"
// again for the cells.
std::vector<std::string> FastStart(int cells, bool identified = true) {
    // The fast write first reads the whole unit, then sends the identification. With `identified`
    // false the steps stop after the status reset, so a case can append the fallback or its own
    // box. With zero cells to change there is no question, but the port is still opened for the
    // writing stage.
    std::vector<std::string> steps = {"status Reading...", "open COM1", "max 256", "progress 0",
                                      Send(0x52)};
    Append(steps, Progress(1, 256));
    for (std::uint8_t byte : device::kIdentification) {
        steps.push_back(Send(byte));
    }
    Append(steps, {"close", "progress 0", "status "});
    if (identified && cells > 0) {
        steps.push_back(AreYouSure(cells, true));
    }
    if (identified) {
        Append(steps, {"status Writing...", "open COM1"});
    }
    return steps;
}

std::vector<std::string>
CellWrites(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& changes,
           std::size_t answered) {
    // Each frame is followed by its progress step while answers keep coming. The frame after the
    // last answer is sent with no progress step. With answered = 2 of four changes, frames 0 and 1
    // get progress 1 and 2 and frame 2 goes out bare; with answered = 4, the size bound ends the
    // loop after four frames.
    std::vector<std::string> steps = {"max " + std::to_string(changes.size()), "progress 0"};
    for (std::size_t i = 0; i < changes.size() && i <= answered; ++i) {
        const auto [offset, value] = changes[i];
        for (std::uint8_t byte : device::FrameFor(offset, value)) {
            steps.push_back(Send(byte));
        }
        if (i < answered) {
            steps.push_back("progress " + std::to_string(i + 1));
        }
    }
    return steps;
}

std::vector<std::string> Verify(const std::string& report) {
    // The verification reads all 256 cells again without a new "open COM1", then closes and shows
    // the report.
    std::vector<std::string> steps = {"status Verifying...", "max 256", "progress 0", Send(0x52)};
    Append(steps, Progress(1, 256));
    Append(steps, {"close", report, "status "});
    return steps;
}

const std::string kNotFastQuestion =
    "The unit did not answer as the fast loader (it was reset and booted with the standard "
    "loader since, or by another program). OK writes all 256 cells as usual, with the standard "
    "loader; Cancel writes nothing.";

std::vector<std::string> FallBackToWrite() {
    // Answering OK to the fallback question leads to the full Write's own confirmation for 256
    // unframed cells, followed by a complete standard transfer.
    std::vector<std::string> steps = {BoxEntry(MsgStyle::OkCancel, "Write", kNotFastQuestion),
                                      AreYouSure(256, false),
                                      "status Writing...",
                                      "open COM1",
                                      "max 256",
                                      "progress 0",
                                      Send(0x57)};
    Append(steps, WriteTransfer(256));
    Append(steps, {"close", Report({}), "status "});
    return steps;
}

std::vector<std::string> Resync() {
    // Two resync bytes are sent after the cut-off frame, before the no-answer ending.
    return {Send(device::kResyncByte), Send(device::kResyncByte)};
}

const std::vector<std::string> kBootReady = {BoxEntry(MsgStyle::Information, "", "MCU is ready"),
                                             "status MCU ready", "enabled 1"};
// The status is cleared first, then the box, then the commands are disabled. `answer` is the byte
// the unit gave, and stays 0 for a silent unit.
std::vector<std::string> BootFailed(device::ExchangeEnd why, std::uint8_t answer = 0) {
    return {"status ",
            BoxEntry(MsgStyle::Critical, "",
                     device::NoAnswerText({"Boot", kPort, why, answer, 0, device::kReceiveTimeout})),
            "enabled 0"};
}
// "show" comes before the port closes, so the image is shown while the port is still open.
const std::vector<std::string> kReadFinished = {
    "show", "close", "progress 0", BoxEntry(MsgStyle::Information, "Read", "Reading is finished"),
    "status "};

// Each case's log is the full sequence the user sees, built from the helpers above, so a change in
// one step shows up in every case that shares it.
std::vector<Case> Cases() {
    return {
        {"BootAnsweredReady",
         Command::Boot,
         Unit(false),
         device::Outcome::Done,
         Joined({BootUpload(), kBootReady}),
         kUnit,
         {}},
        {"BootOtherByteFirst",
         Command::Boot,
         Unit(false, [](UnitSetup& u) { u.firstAnswer = 0x80; }),
         device::Outcome::WrongAnswer,
         Joined({BootUpload(), BootFailed(device::ExchangeEnd::WrongAnswer, 0x80)}),
         kUnit,
         {}},
        {"BootZeroByteFirst",
         Command::Boot,
         Unit(false, [](UnitSetup& u) { u.firstAnswer = 0x00; }),
         device::Outcome::WrongAnswer,
         Joined({BootUpload(), BootFailed(device::ExchangeEnd::WrongAnswer, 0x00)}),
         kUnit,
         {}},
        {"BootNotInBootstrap",
         Command::Boot,
         Unit(false, [](UnitSetup& u) { u.noBootstrap = true; }),
         device::Outcome::Silent,
         Joined({BootUpload(), BootFailed(device::ExchangeEnd::Silent)}),
         kUnit,
         {}},
        {"ReadComplete",
         Command::Read,
         Unit(true),
         device::Outcome::Done,
         Joined({ReadStart(), Progress(1, 256), kReadFinished}),
         kUnit,
         {}},
        {"ReadSilent",
         Command::Read,
         Unit(true, [](UnitSetup& u) { u.silentAfter = 0; }),
         device::Outcome::Silent,
         Joined({ReadStart(), NoAnswer("Read")}),
         kUnit,
         {}},
        {"ReadHundredThenSilence",
         Command::Read,
         Unit(true, [](UnitSetup& u) { u.silentAfter = 100; }),
         device::Outcome::Silent,
         Joined({ReadStart(), Progress(1, 100), NoAnswer("Read", 100)}),
         kUnit,
         {}},
        {"ReadAllButTheLast",
         Command::Read,
         Unit(true, [](UnitSetup& u) { u.silentAfter = 255; }),
         device::Outcome::Silent,
         Joined({ReadStart(), Progress(1, 255), NoAnswer("Read", 255)}),
         kUnit,
         {}},
        {"ReadLineHangsUp",
         Command::Read,
         Unit(true, [](UnitSetup& u) { u.hangUpAfter = 60; }),
         device::Outcome::LineFailed,
         Joined({ReadStart(), Progress(1, 60), LineBroke("Read")}),
         kUnit,
         {}},
        {"ReadWithNoiseOnTheLine",
         Command::Read,
         Unit(true, [](UnitSetup& u) { u.noiseEvery = 100; }),
         device::Outcome::ExtraBytes,
         Joined({ReadStart(),
                 Progress(1, 256),
                 {"close", "progress 0", BoxEntry(MsgStyle::Critical, "Read", device::kExtraBytes),
                  "status Read failed: extra bytes on the line"}}),
         kUnit,
         {}},
        {"WriteEveryCellTakes",
         Command::Write,
         Unit(true),
         device::Outcome::Done,
         Joined({WriteStart(), WriteTransfer(256), {"close", Report({}), "status "}}),
         AfterWrite(256),
         {}},
        {"WriteTwoStuckCells",
         Command::Write,
         Unit(true,
              [](UnitSetup& u) {
                  // The report lists both stuck cells, and AfterWrite leaves them at kUnit's
                  // values.
                  u.stuckCells = {0x05, 0x1A};
              }),
         device::Outcome::Done,
         Joined({WriteStart(), WriteTransfer(256), {"close", Report({0x05, 0x1A}), "status "}}),
         AfterWrite(256, {0x05, 0x1A}),
         {0x05, 0x1A}},
        {"WriteStuckAtBothEnds",
         Command::Write,
         Unit(true,
              [](UnitSetup& u) {
                  // The first and last offsets, so the report and the comparison are checked at
                  // both ends of the range.
                  u.stuckCells = {0x00, 0xFF};
              }),
         device::Outcome::Done,
         Joined({WriteStart(), WriteTransfer(256), {"close", Report({0x00, 0xFF}), "status "}}),
         AfterWrite(256, {0x00, 0xFF}),
         {0x00, 0xFF}},
        {"WriteNoEchoForTheFirstByte",
         Command::Write,
         Unit(true, [](UnitSetup& u) { u.silentAfter = 0; }),
         device::Outcome::Silent,
         Joined({WriteStart(), WriteTransfer(0), NoAnswer("Write")}),
         AfterWrite(1),
         {}},
        {"WriteSilentMidway",
         Command::Write,
         Unit(true, [](UnitSetup& u) { u.silentAfter = 10; }),
         device::Outcome::Silent,
         Joined({WriteStart(), WriteTransfer(10), NoAnswer("Write", 10)}),
         AfterWrite(11),
         {}},
        {"WriteStopsWhenAStrayByteComesForAnEcho",
         Command::Write,
         // The ready byte and ten echoes, then a stray 0xFF right behind the
         // tenth: it comes sooner than a cell can be programmed.
         Unit(true, [](UnitSetup& u) { u.noiseEvery = 11; }),
         device::Outcome::ExtraBytes,
         Joined({WriteStart(),
                 WriteTransfer(10),
                 {"close", "enabled 0", "progress 0",
                  BoxEntry(MsgStyle::Critical, "Write",
                           "The line carried more bytes than the unit sends: noise on the line, "
                           "or a late answer. The echoes no longer matched the cells sent, so "
                           "the write stopped at cell $040A and sent nothing more. The unit may "
                           "still be waiting for data: reset it into its bootstrap, boot it "
                           "again, read it and write again."),
                  "status Write stopped: extra bytes on the line"}}),
         AfterWrite(11),
         {}},
        {"WriteCancelled",
         Command::Write,
         Unit(true),
         device::Outcome::Cancelled,
         {AreYouSure()},
         kUnit,
         {},
         {MsgAnswer::Cancel}},
        {"BootTheFastLoader",
         Command::BootFast,
         Unit(false),
         device::Outcome::Done,
         Joined({BootUpload(true), kBootReady}),
         kUnit,
         {}},
        {"FastWriteChangesOnlyTheCellsThatDiffer",
         Command::FastWrite,
         FastUnit(),
         device::Outcome::Done,
         Joined({FastStart(4), CellWrites(kFourChanges, 4),
                 Verify(Report({}, true, {0x00, 0x52, 0x57, 0xFF}))}),
         WithChanges(kFourChanges),
         {},
         {},
         WithChanges(kFourChanges)},
        {"FastWriteWithNothingToChange",
         Command::FastWrite,
         FastUnit(),
         device::Outcome::Done,
         Joined({FastStart(0), Verify(Report({}, true))}),
         kUnit,
         {},
         {},
         kUnit},
        {"FastWriteToAStuckCell",
         Command::FastWrite,
         FastUnit([](UnitSetup& u) { u.stuckCells = {0x52}; }),
         device::Outcome::Done,
         Joined({FastStart(4), CellWrites(kFourChanges, 4),
                 Verify(Report({0x52}, true, {0x00, 0x52, 0x57, 0xFF}))}),
         WithChanges(kFourChanges, {0x52}),
         {0x52},
         {},
         WithChanges(kFourChanges)},
        {"FastWriteWhenTheStandardLoaderRuns",
         Command::FastWrite,
         Unit(true),
         device::Outcome::Done,
         Joined({FastStart(256, false), FallBackToWrite()}),
         AfterWrite(256),
         {}},
        {"FastWriteUnitFallsSilentMidway",
         Command::FastWrite,
         // The read, the identification's two bytes, two cells' answers.
         FastUnit([](UnitSetup& u) { u.silentAfter = 256 + 2 + 2 * 2; }),
         device::Outcome::Silent,
         Joined({FastStart(4), CellWrites(kFourChanges, 2), Resync(), NoAnswer("Write", 2)}),
         WithChanges({kFourChanges[0], kFourChanges[1], kFourChanges[2]}),
         {},
         {},
         WithChanges(kFourChanges)},
        {"FastWriteOnTheStandardLoaderNotConfirmed",
         Command::FastWrite,
         Unit(true),
         device::Outcome::Cancelled,
         Joined({FastStart(256, false), {BoxEntry(MsgStyle::OkCancel, "Write", kNotFastQuestion)}}),
         kUnit,
         {},
         {MsgAnswer::Cancel}},
        {"FastWriteCancelled",
         Command::FastWrite,
         FastUnit(),
         device::Outcome::Cancelled,
         Joined({FastStart(4, false), {AreYouSure(4, true)}}),
         kUnit,
         {},
         {MsgAnswer::Cancel},
         WithChanges(kFourChanges)},
    };
}

using Param = std::tuple<Backend, Case>;

// The three lines every case runs on; the SerialPort backend runs the simulator as a separate
// program.
constexpr std::array kBackends = {Backend::Scripted, Backend::Simulated, Backend::SerialPort};

// The stray byte of this case follows the tenth echo by one character time.
// The in-process lines hand the echo over as it ends and then wait for the
// PC, so the eleventh byte has gone out when the stray one comes, and the
// write stops at that cell. On a real line the PC turns round when the
// operating system runs it: at the tests' speed a character takes 42 us, the
// echo and the stray byte were found waiting together, and the write stopped
// one cell sooner, as it does behind a USB adapter that hands both over in
// one packet. Both endings are safe; which one comes is a race, so the case
// keeps to the lines that fix the timing.
const std::set<std::string> kOnlyInVirtualTime = {"WriteStopsWhenAStrayByteComesForAnEcho"};

std::vector<Param> EveryCaseOnEveryLine() {
    std::vector<Param> params;
    for (const Backend backend : kBackends) {
        for (const Case& c : Cases()) {
            // Every case runs on every backend, except the cases in kOnlyInVirtualTime, which skip
            // the real serial line.
            if (backend != Backend::SerialPort || kOnlyInVirtualTime.count(c.name) == 0) {
                params.emplace_back(backend, c);
            }
        }
    }
    return params;
}
} // namespace

class DeviceCommandCases : public testing::TestWithParam<Param> {};

TEST_P(DeviceCommandCases, SameStepsOutcomeAndUnitOnEitherLine) {
    const auto& [backend, c] = GetParam();
    TempFolder folder;
    std::vector<std::string> log;
    Recorder window(log);
    // Boot cases start with the device commands disabled; every other case starts as after a
    // successful boot.
    window.deviceCommandsEnabled = c.command != Command::Boot;
    window.answers.assign(c.answers.begin(), c.answers.end());
    auto unit = MakeUnitOnLine(backend, c.unit, log);
    device::InterruptedWriteFolder interrupted(folder / "interrupted");
    image::WorkImage work(folder / "polo.tmp");
    // The freshly created work image is what a failed Read must leave unchanged. The Read branch
    // expects it to be 256 bytes of 0xFF.
    work.create();
    device::DeviceCommands commands(unit->link(), unit->clock(), interrupted, window, window,
                                    device::CommandPlaces{&work, {}});

    device::Outcome outcome{};
    device::DeviceImage image;
    // An empty case image means the write sends kNew.
    const auto& writing = c.image.empty() ? kNew : c.image;
    std::copy(writing.begin(), writing.end(), image.begin());
    switch (c.command) {
    case Command::Boot:
        outcome = commands.Boot();
        break;
    case Command::BootFast:
        outcome = commands.Boot(device::Loader::Fast);
        break;
    case Command::FastWrite: {
        // The contents before the write are checked whenever the fast write succeeds. The contents
        // after it exist only when it really ran as the fast write, so a fallback to the full
        // Write skips that check.
        const auto result = commands.ReadThenWrite(image, {device::Loader::Fast});
        outcome = result.outcome;
        EXPECT_EQ(result.badOffsets, c.badOffsets);
        if (outcome == device::Outcome::Done) {
            ASSERT_TRUE(result.before.has_value());
            EXPECT_EQ(std::vector<std::uint8_t>(result.before->begin(), result.before->end()),
                      kUnit);
            if (result.fast) {
                ASSERT_TRUE(result.after.has_value());
                EXPECT_EQ(std::vector<std::uint8_t>(result.after->begin(), result.after->end()),
                          c.eepromAfter);
            }
        }
        break;
    }
    case Command::Read: {
        const auto result = commands.Read();
        outcome = result.outcome;
        if (outcome == device::Outcome::Done) {
            EXPECT_EQ(work.bytes(), kUnit);
            EXPECT_EQ(std::vector<std::uint8_t>(result.bytes->begin(), result.bytes->end()), kUnit);
        } else {
            EXPECT_FALSE(result.bytes.has_value());
            EXPECT_EQ(work.bytes(), std::vector<std::uint8_t>(256, 0xFF))
                << "nothing of a failed read is kept";
        }
        break;
    }
    case Command::Write: {
        const auto result = commands.Write(image);
        outcome = result.outcome;
        EXPECT_EQ(result.badOffsets, c.badOffsets);
        break;
    }
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(log, c.log);
    // A write cut short leaves its note: the unit may be waiting for more.
    const bool writes = c.command == Command::Write || c.command == Command::FastWrite;
    // A write counts as cut short when nothing answered or extra or garbled bytes came. Only then,
    // and only for writes, must a note be left for the port's device.
    const bool cutShort = device::IsNoAnswer(outcome) || outcome == device::Outcome::ExtraBytes ||
                          outcome == device::Outcome::Garbled;
    EXPECT_EQ(interrupted.find(unit->link().port().device).has_value(), writes && cutShort);
    // Whatever the outcome, the command must have closed the port.
    EXPECT_FALSE(unit->link().isOpen());
    EXPECT_EQ(unit->eeprom(), c.eepromAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceCommandCases, testing::ValuesIn(EveryCaseOnEveryLine()),
                         [](const auto& info) {
                             // Test names read as the case name, "On", and the backend's name, so
                             // each combination can be filtered on its own.
                             return std::get<1>(info.param).name + std::string("On") +
                                    BackendName(std::get<0>(info.param));
                         });

TEST(DeviceCommandsOnTheSimulatedUnit, ASlowCellWithinTheTimeOutIsWaitedFor) {
    // Three cells of 1.9 s each: close to the 2-second receive time-out, and
    // still inside it. Simulated time, so the test itself takes no longer.
    std::vector<std::string> log;
    Recorder window(log);
    TempFolder folder;
    sim::McuConfig config;
    // Cells 1, 2 and 3 each take 1.9 s, just under the 2 s receive time-out.
    for (std::uint8_t cell : {0x01, 0x02, 0x03}) {
        config.faults.cells.slowCellTime[cell] =
            sim::toPicoseconds(std::chrono::milliseconds(1900));
    }
    SimulatedLink link(log, config);
    device::InterruptedWriteFolder interrupted(folder / "interrupted");
    device::DeviceCommands commands(link, link, interrupted, window, window);
    ASSERT_EQ(commands.Boot(), device::Outcome::Done);
    const auto started = link.mcu().now();
    device::DeviceImage image;
    std::copy(kNew.begin(), kNew.end(), image.begin());
    const auto result = commands.Write(image);
    EXPECT_EQ(result.outcome, device::Outcome::Done);
    EXPECT_TRUE(result.badOffsets.empty());
    // Three slow cells at 1900 ms give at least 5700 ms of simulated time; less would mean the
    // delay was never applied.
    EXPECT_GE(link.mcu().now() - started, sim::toPicoseconds(std::chrono::milliseconds(3 * 1900)))
        << "the slow cells were not slow";
    const auto& cells = link.mcu().eeprom();
    EXPECT_EQ(std::vector<std::uint8_t>(cells.begin(), cells.end()), kNew);
}

TEST(DeviceCommandsOnTheSimulatedUnit, ASecondReadWhileTheFirstOnesBytesStillArriveKeepsNothing) {
    std::vector<std::string> log;
    Recorder window(log);
    TempFolder folder;
    UnitSetup setup;
    setup.eeprom = kUnit;
    setup.booted = true;
    auto unit = MakeUnitOnLine(Backend::Simulated, setup, log);
    device::InterruptedWriteFolder interrupted(folder / "interrupted");
    device::DeviceCommands commands(unit->link(), unit->clock(), interrupted, window, window);
    // A Read given up a hundred bytes in (its program killed): the unit goes
    // on sending the rest, and a new Read starts at once.
    ASSERT_TRUE(unit->link().open());
    // This is the first Read's command sent directly. After 100 bytes the port closes with the
    // remaining 156 still coming from the unit.
    unit->link().Output(device::kReadCommand);
    for (int taken = 0; taken < 100; ++taken) {
        ASSERT_TRUE(commands.ReceiveByte().hasByte());
    }
    unit->link().close();

    // The new Read sees leftover bytes and is expected to refuse with ExtraBytes and keep nothing.
    const auto refused = commands.Read();
    EXPECT_EQ(refused.outcome, device::Outcome::ExtraBytes);
    EXPECT_FALSE(refused.bytes.has_value());
    // The refused Read let the rest of the line go by: the loader is in step,
    // and the next Read is whole.
    const auto again = commands.Read();
    ASSERT_EQ(again.outcome, device::Outcome::Done);
    EXPECT_EQ(std::vector<std::uint8_t>(again.bytes->begin(), again.bytes->end()), kUnit);
}

TEST(DeviceCommandsOnEitherLine, AWriteWhoseBackupCannotBeKeptWritesNothing) {
    // Six runs in all, three lines times two loaders, each with a fresh folder and unit.
    for (const Backend backend : kBackends) {
        for (const auto loader : {device::Loader::Standard, device::Loader::Fast}) {
            TempFolder folder;
            std::vector<std::string> log;
            Recorder window(log);
            auto unit = MakeUnitOnLine(backend, FastUnit(), log);
            device::InterruptedWriteFolder interrupted(folder / "interrupted");
            // A file stands where the backups' folder should be.
            WriteFile(folder / "data", {});
            device::DeviceCommands commands(
                unit->link(), unit->clock(), interrupted, window, window,
                device::CommandPlaces{nullptr,
                                      device::UnitRecords(folder / "data" / "backups", "window")});
            device::DeviceImage image;
            const auto changed = WithChanges(kFourChanges);
            std::copy(changed.begin(), changed.end(), image.begin());
            EXPECT_EQ(commands.ReadThenWrite(image, {loader}).outcome, device::Outcome::NotKept);
            // The read, and not a byte more: no identification, no write.
            auto expected = ReadStart();
            Append(expected, Progress(1, 256));
            Append(expected, {"close", "progress 0"});
            // The two extra entries are the failure box and the final status.
            ASSERT_EQ(log.size(), expected.size() + 2) << BackendName(backend);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), log.begin()));
            EXPECT_TRUE(log[log.size() - 2].starts_with(
                BoxEntry(MsgStyle::Critical, "Write",
                         "What the unit holds could not be kept before the write.\nCannot ")))
                << log[log.size() - 2];
            EXPECT_TRUE(log[log.size() - 2].ends_with("Nothing was written."));
            EXPECT_EQ(log.back(), "status ");
            EXPECT_EQ(unit->eeprom(), kUnit);
        }
    }
}

TEST(DeviceCommandsOnAScriptedUnit, AnIdentificationAnsweredLateIsStillTheFastLoaders) {
    // Behind a slow link the answer takes 1.9 s, inside the receive time-out:
    // the write goes on in frames, and no full Write starts meanwhile.
    std::vector<std::string> log;
    Recorder window(log);
    ScriptedLink link(log);
    TempFolder folder;
    device::InterruptedWriteFolder interrupted(folder / "interrupted");
    device::DeviceCommands commands(link, link, interrupted, window, window);
    std::vector<std::uint8_t> cells = kUnit;
    // Called for each byte the commands send, it decides what arrives back by looking at
    // everything sent so far.
    link.responder = [&cells](ScriptedLink& l, std::uint8_t) {
        const auto& sent = l.sent;
        // Both the fast write's first read and its verification read are answered with the current
        // cells.
        if (sent.back() == device::kReadCommand) {
            l.arriveAll(cells, 1ms);
        } else if (sent.size() >= device::kIdentification.size() &&
                   std::equal(sent.end() - 6, sent.end(), device::kIdentification.begin())) {
            // After the identification, two refused-frame bytes arrive 1.9 s later, inside the
            // time-out, so they still count as the fast loader's answer.
            l.arriveAll({device::kFrameRefused, device::kFrameRefused}, 1900ms);
        } else if (sent.size() >= device::kFrameBytes) {
            // A whole frame, as the loader would take it.
            const auto nibble = [&sent](std::size_t back) {
                // Takes bits 3 to 6 of the byte `back` places from the end. For 0x28, (0x28 >> 3)
                // & 0x0F is 5.
                return (sent[sent.size() - back] >> 3) & 0x0F;
            };
            const auto offset = static_cast<std::uint8_t>(nibble(8) << 4 | nibble(6));
            const auto value = static_cast<std::uint8_t>(nibble(4) << 4 | nibble(2));
            const auto frame = device::FrameFor(offset, value);
            // A cell is changed only if re-encoding the decoded offset and value gives exactly the
            // last frame sent; anything else gets no answer.
            if (std::equal(frame.begin(), frame.end(), sent.end() - device::kFrameBytes)) {
                cells[offset] = value;
                // The value is echoed after a cell's programming time, and the offset follows 1 ms
                // later.
                l.arrive(value, kCellTime);
                l.arrive(offset, 1ms);
            }
        }
    };
    auto wanted = kUnit;
    wanted[0x33] = 0x44;
    device::DeviceImage image;
    std::copy(wanted.begin(), wanted.end(), image.begin());
    const auto result = commands.ReadThenWrite(image, {device::Loader::Fast});
    EXPECT_EQ(result.outcome, device::Outcome::Done);
    EXPECT_TRUE(result.fast);
    EXPECT_EQ(result.written, std::vector<int>{0x33});
    EXPECT_EQ(cells, wanted);
    // A fast write answered late must never fall back to the full Write, so the write command byte
    // must not appear among the bytes sent.
    EXPECT_EQ(std::count(link.sent.begin(), link.sent.end(), device::kWriteCommand), 0)
        << "no full Write";
}
