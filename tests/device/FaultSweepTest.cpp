// Every single-byte fault of the line during a write, on the simulated unit
// running the real loaders in simulated time: each byte lost, each byte
// replaced by each value, each value inserted before each byte, in either
// direction. Over all of them, one property: no cell the user did not choose
// ever changes, every cell left different is reported, a write is never a
// success with a wrong cell, and a write whose note is gone has left the
// unit answering in step.
#include "device/BootLoaderImage.h"
#include "device/DeviceCommands.h"
#include "device/FastLoader.h"
#include "sim/device/Mcu.h"
#include "support/NotesInMemory.h"
#include "support/SimulatedLink.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sstream>

using namespace testing_support;
using namespace std::chrono_literals;
using sim::Direction;
using Kind = sim::LineFault::Kind;

namespace {
std::vector<std::uint8_t> Cells(std::uint8_t start) {
    std::vector<std::uint8_t> cells(256);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = static_cast<std::uint8_t>(start + i);
    }
    return cells;
}

const auto kUnitCells = Cells(0x30);

// The cells the user chose to change: offsets and values that are the
// loaders' commands, the frame marker, the refusal byte and the idle line's
// 0xFF; the cells between them are to stay as they are.
const std::vector<std::pair<std::uint8_t, std::uint8_t>> kChanges = {
    {0x00, 0x80}, {0x52, 0x57}, {0x57, 0x52}, {0x0A, 0x0B}, {0xA0, 0xFF}};

device::DeviceImage ImageWithChanges() {
    device::DeviceImage image{};
    std::copy(kUnitCells.begin(), kUnitCells.end(), image.begin());
    for (const auto& [offset, value] : kChanges) {
        image[offset] = value;
    }
    return image;
}

// The window, saying nothing: every question is answered OK, the hostile
// choice (a fallback to the full Write may start).
class QuietWindow : public seams::CommandView, public seams::MessageBox {
public:
    void setStatusText(const std::string&) override {}
    void setProgressMax(int) override {}
    void setProgressValue(int) override {}
    void setProgressDetail(const std::string&) override {}
    void SetDeviceCommandsEnabled(bool) override {}
    void ShowImage() override {}
    seams::MsgAnswer show(const std::string&, seams::MsgStyle, const std::string&) override {
        return seams::MsgAnswer::Ok;
    }
};

// The line with a forger on it: once the PC has sent the identification,
// two stray bytes arrive that read as the fast loader's answer.
class ForgedIdentification : public device::SerialLink, public device::Clock {
public:
    explicit ForgedIdentification(SimulatedLink& line) : line_(line) {}

    const device::PortName& port() const override { return line_.port(); }
    void select(const device::PortName& port) override { line_.select(port); }
    image::Status open() override { return line_.open(); }
    bool inUseElsewhere() override { return false; }
    void close() override {
        forged_.clear();
        line_.close();
    }
    bool isOpen() const override { return line_.isOpen(); }
    void Output(std::uint8_t byte) override {
        line_.Output(byte);
        recent_.push_back(byte);
        if (recent_.size() > device::kIdentification.size()) {
            recent_.pop_front();
        }
        if (std::equal(recent_.begin(), recent_.end(), device::kIdentification.begin(),
                       device::kIdentification.end())) {
            forged_.assign(device::kIdentified.begin(), device::kIdentified.end());
        }
    }
    int InBufferCount() override {
        return static_cast<int>(forged_.size()) + line_.InBufferCount();
    }
    std::uint8_t Input() override {
        if (!forged_.empty()) {
            const std::uint8_t byte = forged_.front();
            forged_.pop_front();
            return byte;
        }
        return line_.Input();
    }
    void discardInput() override {
        forged_.clear();
        line_.discardInput();
    }
    void waitForData(std::chrono::microseconds timeout) override {
        if (forged_.empty()) {
            line_.waitForData(timeout);
        }
    }
    bool lineFailed() const override { return line_.lineFailed(); }
    time_point now() override { return line_.now(); }

private:
    SimulatedLink& line_;
    std::deque<std::uint8_t> recent_;
    std::deque<std::uint8_t> forged_;
};

template <typename Table> sim::Mcu BootedUnit(const Table& loader) {
    sim::McuConfig config;
    std::copy(kUnitCells.begin(), kUnitCells.end(), config.eeprom.begin());
    sim::Mcu mcu(config);
    mcu.receive(loader);
    mcu.runFor(sim::toPicoseconds(1s), sim::StopOn::ByteSent);
    const auto ready = mcu.takeSent();
    if (ready.size() != 1 || ready.front().value != device::kReadyByte) {
        throw std::runtime_error("the simulated unit did not boot");
    }
    return mcu;
}

// The unit's answer to a Read on a clean line, after whatever was still on
// its way has gone by: its cells, when its loader is in its command loop.
std::vector<std::uint8_t> ReadInStep(sim::Mcu& mcu) {
    mcu.disarmFaults();
    mcu.runFor(sim::toPicoseconds(3s));
    mcu.takeSent();
    mcu.receive(device::kReadCommand);
    mcu.runFor(sim::toPicoseconds(1s));
    std::vector<std::uint8_t> answer;
    for (const auto& sent : mcu.takeSent()) {
        answer.push_back(sent.value);
    }
    return answer;
}

struct Scenario {
    const sim::Mcu* unit;
    device::WritePlan plan;
    bool forgeIdentification = false;
};

struct Run {
    device::Outcome outcome = device::Outcome::Done;
    std::vector<int> reported; // the final report's differing cells
    bool noteBegun = false; // a byte that programs was about to go out
    bool noteStands = false;
    std::vector<std::uint8_t> eeprom;
    std::vector<std::uint8_t> readAfter; // when a note was begun and is gone
    std::uint64_t overruns = 0;
};

Run RunWrite(const Scenario& scenario, const std::vector<sim::LineFault>& faults) {
    SimulatedLink line(*scenario.unit);
    line.mcu().armFaults(faults);
    ForgedIdentification forged(line);
    device::SerialLink& link = scenario.forgeIdentification
                                   ? static_cast<device::SerialLink&>(forged)
                                   : static_cast<device::SerialLink&>(line);
    NotesInMemory notes;
    QuietWindow window;
    device::DeviceCommands commands(link, line, notes, window, window);
    const auto result = commands.ReadThenWrite(ImageWithChanges(), scenario.plan);
    Run run;
    run.outcome = result.outcome;
    run.reported = result.badOffsets;
    run.noteBegun = notes.begun > 0;
    run.noteStands = notes.find(link.port().device).has_value();
    run.overruns = line.mcu().receiveOverruns();
    const auto& cells = line.mcu().eeprom();
    run.eeprom.assign(cells.begin(), cells.end());
    if (run.noteBegun && !run.noteStands) {
        run.readAfter = ReadInStep(line.mcu());
    }
    return run;
}

std::string Describe(const std::vector<sim::LineFault>& faults) {
    std::ostringstream text;
    for (const auto& f : faults) {
        text << (f.direction == Direction::ToUnit ? "to unit" : "to PC") << " byte " << f.index
             << (f.kind == Kind::Lose      ? " lost"
                 : f.kind == Kind::Replace ? " replaced by "
                                           : " with before it ");
        if (f.kind != Kind::Lose) {
            text << int(f.value);
        }
        text << "; ";
    }
    return text.str();
}

// The property, over one run. Empty when it holds, else what broke.
std::string Violation(const Run& run, const std::vector<std::uint8_t>& allowedToChange) {
    const auto image = ImageWithChanges();
    for (std::size_t i = 0; i < 256; ++i) {
        const bool chosen = std::find(allowedToChange.begin(), allowedToChange.end(), i) !=
                            allowedToChange.end();
        if (!chosen && run.eeprom[i] != kUnitCells[i]) {
            return "cell " + std::to_string(i) + " changed although nobody chose it";
        }
    }
    if (run.outcome == device::Outcome::Done) {
        for (int i = 0; i < 256; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (run.eeprom[at] != image[at] &&
                std::find(run.reported.begin(), run.reported.end(), i) == run.reported.end()) {
                return "cell " + std::to_string(i) + " differs and the report does not say so";
            }
        }
    }
    // A write ended without its note is one the PC saw through: the unit
    // must be back in its command loop. (A write that failed before its
    // first frame may leave the fast loader inside a frame, which the next
    // command's first byte, "R" or the identification, refuses.)
    if (run.noteBegun && !run.noteStands && run.readAfter != run.eeprom) {
        return "the note is gone, but the unit did not answer a Read in step";
    }
    return {};
}

std::vector<std::uint8_t> ChosenCells() {
    std::vector<std::uint8_t> chosen;
    for (const auto& change : kChanges) {
        chosen.push_back(change.first);
    }
    return chosen;
}

// How many bytes go each way in the fault-free write: the positions a
// fault can name.
std::array<std::uint64_t, 2> Positions(const Scenario& scenario) {
    SimulatedLink line(*scenario.unit);
    const auto before = std::array{line.mcu().lineBytes(Direction::ToUnit),
                                   line.mcu().lineBytes(Direction::ToPc)};
    NotesInMemory notes;
    QuietWindow window;
    device::DeviceCommands commands(line, line, notes, window, window);
    commands.ReadThenWrite(ImageWithChanges(), scenario.plan);
    return {line.mcu().lineBytes(Direction::ToUnit) - before[0],
            line.mcu().lineBytes(Direction::ToPc) - before[1]};
}

std::vector<sim::LineFault> EverySingleFault(Direction direction, Kind kind,
                                              std::uint64_t positions, int shard = 0,
                                              int shards = 1) {
    std::vector<sim::LineFault> faults;
    const std::uint64_t from = positions * static_cast<std::uint64_t>(shard) /
                               static_cast<std::uint64_t>(shards);
    const std::uint64_t to = positions * static_cast<std::uint64_t>(shard + 1) /
                             static_cast<std::uint64_t>(shards);
    for (std::uint64_t at = from; at < to; ++at) {
        if (kind == Kind::Lose) {
            faults.push_back({direction, at, kind, 0});
            continue;
        }
        for (int value = 0; value < 256; ++value) {
            faults.push_back({direction, at, kind, static_cast<std::uint8_t>(value)});
        }
    }
    return faults;
}

// Runs every fault alone; the first few that break the property, and how
// many cases ran.
struct Sweep {
    std::size_t cases = 0;
    std::vector<std::string> broken;
};

Sweep SweepSingleFaults(const Scenario& scenario, const std::vector<sim::LineFault>& faults,
                        const std::vector<std::uint8_t>& allowedToChange) {
    Sweep sweep;
    for (const auto& fault : faults) {
        ++sweep.cases;
        const auto run = RunWrite(scenario, {fault});
        if (const auto why = Violation(run, allowedToChange); !why.empty()) {
            if (sweep.broken.size() < 5) {
                sweep.broken.push_back(Describe({fault}) + why);
            }
        }
    }
    return sweep;
}

const sim::Mcu& FastUnit() {
    static const sim::Mcu unit = BootedUnit(device::FastLoaderImage);
    return unit;
}

const sim::Mcu& StandardUnit() {
    static const sim::Mcu unit = BootedUnit(device::BootLoaderImage);
    return unit;
}

Scenario FastWrite() {
    return {&FastUnit(), {device::Loader::Fast}};
}

// A class of faults, and which share of its positions a test runs: the
// largest classes are split so that the shares run side by side.
struct Class {
    Direction direction;
    Kind kind;
    int shard = 0;
    int shards = 1;
};

std::string ClassName(const Class& c) {
    return std::string(c.direction == Direction::ToUnit ? "ToUnit" : "ToPc") +
           (c.kind == Kind::Lose ? "Lost" : c.kind == Kind::Replace ? "Replaced" : "Inserted") +
           (c.shards > 1 ? "Part" + std::to_string(c.shard + 1) + "Of" + std::to_string(c.shards)
                         : "");
}

const auto kClasses = testing::Values(
    Class{Direction::ToUnit, Kind::Lose}, Class{Direction::ToUnit, Kind::Replace},
    Class{Direction::ToUnit, Kind::Insert}, Class{Direction::ToPc, Kind::Lose},
    Class{Direction::ToPc, Kind::Replace, 0, 4}, Class{Direction::ToPc, Kind::Replace, 1, 4},
    Class{Direction::ToPc, Kind::Replace, 2, 4}, Class{Direction::ToPc, Kind::Replace, 3, 4},
    Class{Direction::ToPc, Kind::Insert, 0, 4}, Class{Direction::ToPc, Kind::Insert, 1, 4},
    Class{Direction::ToPc, Kind::Insert, 2, 4}, Class{Direction::ToPc, Kind::Insert, 3, 4});
} // namespace

TEST(FaultSweep, TheFaultFreeWritesDoWhatTheyShould) {
    const auto chosen = ChosenCells();
    const auto image = ImageWithChanges();
    for (const Scenario& scenario :
         {FastWrite(), Scenario{&StandardUnit(), {device::Loader::Standard}}}) {
        const auto run = RunWrite(scenario, {});
        EXPECT_EQ(run.outcome, device::Outcome::Done);
        EXPECT_TRUE(run.reported.empty());
        EXPECT_FALSE(run.noteStands);
        EXPECT_EQ(run.eeprom, std::vector<std::uint8_t>(image.begin(), image.end()));
        EXPECT_EQ(Violation(run, chosen), "");
    }
    // The sweep's positions: "R", the identification, five frames, "R";
    // and back the two reads, the identification's answer, five answers.
    const auto positions = Positions(FastWrite());
    EXPECT_EQ(positions[0], 1 + 6 + 5 * device::kFrameBytes + 1);
    EXPECT_EQ(positions[1], 256 + 2 + 5 * device::kCellAnswerBytes + 256);
}

class FastWriteSweep : public testing::TestWithParam<Class> {};

TEST_P(FastWriteSweep, NoFaultProgramsACellNobodyChoseOrGoesUnreported) {
    const auto& c = GetParam();
    const auto positions = Positions(FastWrite());
    const auto count = positions[c.direction == Direction::ToUnit ? 0 : 1];
    const auto sweep = SweepSingleFaults(
        FastWrite(), EverySingleFault(c.direction, c.kind, count, c.shard, c.shards),
        ChosenCells());
    RecordProperty("cases", static_cast<int>(sweep.cases));
    EXPECT_TRUE(sweep.broken.empty()) << sweep.broken.size() << " of " << sweep.cases
                                      << " broke it, first: " << sweep.broken.front();
}

INSTANTIATE_TEST_SUITE_P(EveryFault, FastWriteSweep, kClasses,
                         [](const auto& info) { return ClassName(info.param); });

TEST(FaultSweep, TenThousandDoubleFaultsOfAFastWriteKeepTheProperty) {
    const auto positions = Positions(FastWrite());
    std::mt19937 random(20261213);
    const auto pick = [&random](std::uint64_t below) {
        return std::uniform_int_distribution<std::uint64_t>(0, below - 1)(random);
    };
    std::size_t broken = 0;
    std::string first;
    constexpr int kCases = 10'000;
    for (int n = 0; n < kCases; ++n) {
        std::vector<sim::LineFault> faults;
        for (int f = 0; f < 2; ++f) {
            const auto direction = pick(2) == 0 ? Direction::ToUnit : Direction::ToPc;
            const auto kind = static_cast<Kind>(pick(3));
            faults.push_back({direction, pick(positions[direction == Direction::ToUnit ? 0 : 1]),
                              kind, static_cast<std::uint8_t>(pick(256))});
        }
        const auto run = RunWrite(FastWrite(), faults);
        if (const auto why = Violation(run, ChosenCells()); !why.empty()) {
            if (broken++ == 0) {
                first = Describe(faults) + why;
            }
        }
    }
    EXPECT_EQ(broken, 0u) << "first: " << first;
}

class StandardLoaderTakingFrames : public testing::TestWithParam<Class> {};

// The standard loader runs, and two stray bytes answer the identification as
// the fast loader would: the PC sends its frames to a loader that acts on
// "R" and "W" alone. Whatever else goes wrong on the line, no cell changes.
// Except for one fault no PC can stop: the line itself making a "W" out of a
// byte the standard loader reads as a command. Then that loader programs
// whatever comes next, as it would after any command of any program; that
// class is left out here, and the PC's part in it is that it notices and
// stops (the last test of this file).
TEST_P(StandardLoaderTakingFrames, ChangeNoCellWhateverTheLineDoes) {
    const auto& c = GetParam();
    const Scenario scenario{&StandardUnit(), {device::Loader::Fast}, true};
    const auto clean = RunWrite(scenario, {});
    ASSERT_EQ(clean.eeprom, kUnitCells);
    const auto positions = Positions(scenario);
    const auto count = positions[c.direction == Direction::ToUnit ? 0 : 1];
    auto faults = EverySingleFault(c.direction, c.kind, count);
    std::erase_if(faults, [](const sim::LineFault& f) {
        return f.kind != Kind::Lose && f.value == device::kWriteCommand;
    });
    const auto sweep = SweepSingleFaults(scenario, faults, {});
    EXPECT_TRUE(sweep.broken.empty()) << sweep.broken.size() << " of " << sweep.cases
                                      << " broke it, first: " << sweep.broken.front();
}

INSTANTIATE_TEST_SUITE_P(EveryFault, StandardLoaderTakingFrames,
                         testing::Values(Class{Direction::ToUnit, Kind::Lose},
                                         Class{Direction::ToUnit, Kind::Replace},
                                         Class{Direction::ToUnit, Kind::Insert}),
                         [](const auto& info) { return ClassName(info.param); });

class StandardWriteSweep : public testing::TestWithParam<Class> {};

// The full Write has no frames, so a changed byte can only be reported, not
// refused: every fault shows in the report or ends the Write, and the PC
// never sends a byte the unit's one-byte receive register could lose.
TEST_P(StandardWriteSweep, EveryFaultIsReportedAndTheUnitNeverOverruns) {
    const auto& c = GetParam();
    const Scenario scenario{&StandardUnit(), {device::Loader::Standard}};
    const auto positions = Positions(scenario);
    const auto count = positions[c.direction == Direction::ToUnit ? 0 : 1];
    // Every cell may change in a full Write, so the property is the report
    // and the unit in step; the values tried are the ones that mean
    // something on this line.
    std::vector<std::uint8_t> every(256);
    for (int i = 0; i < 256; ++i) {
        every[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    const std::vector<std::uint8_t> values = {0x00, 0x0A, 0x52, 0x57, 0x80, 0xFF, 0x31};
    std::size_t cases = 0;
    std::vector<std::string> broken;
    const std::uint64_t from = count * static_cast<std::uint64_t>(c.shard) /
                               static_cast<std::uint64_t>(c.shards);
    const std::uint64_t to = count * static_cast<std::uint64_t>(c.shard + 1) /
                             static_cast<std::uint64_t>(c.shards);
    for (std::uint64_t at = from; at < to; ++at) {
        std::vector<sim::LineFault> faults;
        if (c.kind == Kind::Lose) {
            faults.push_back({c.direction, at, c.kind, 0});
        } else {
            for (std::uint8_t value : values) {
                faults.push_back({c.direction, at, c.kind, value});
            }
        }
        for (const auto& fault : faults) {
            ++cases;
            const auto run = RunWrite(scenario, {fault});
            std::string why = Violation(run, every);
            const bool insertedTowardsTheUnit =
                c.direction == Direction::ToUnit && c.kind == Kind::Insert;
            if (why.empty() && run.overruns != 0 && !insertedTowardsTheUnit) {
                why = "the unit's receive register overran";
            }
            if (!why.empty() && broken.size() < 5) {
                broken.push_back(Describe({fault}) + why);
            }
        }
    }
    EXPECT_TRUE(broken.empty()) << broken.size() << " of " << cases
                                << " broke it, first: " << broken.front();
}

INSTANTIATE_TEST_SUITE_P(EveryPosition, StandardWriteSweep, kClasses,
                         [](const auto& info) { return ClassName(info.param); });

// The fault the sweep above leaves out: a "W" that the line makes up reaches
// the standard loader, which programs what comes next. No PC can stop that
// first cell; this one notices that the answers are not its frames', stops
// sending, and keeps the note, so that nothing more reaches the unit before
// it has been reset.
TEST(FaultSweep, AWriteCommandMadeUpByTheLineIsNoticedAndTheNoteStays) {
    const Scenario scenario{&StandardUnit(), {device::Loader::Fast}, true};
    const auto positions = Positions(scenario);
    std::size_t cases = 0;
    std::vector<std::string> broken;
    for (std::uint64_t at = 0; at < positions[0]; ++at) {
        for (const auto kind : {Kind::Replace, Kind::Insert}) {
            const sim::LineFault fault{Direction::ToUnit, at, kind, device::kWriteCommand};
            ++cases;
            const auto run = RunWrite(scenario, {fault});
            std::string why;
            if (run.outcome == device::Outcome::Done && run.eeprom != kUnitCells) {
                why = "a changed unit was reported as written";
            } else if (run.noteBegun && !run.noteStands) {
                why = "the note went while the unit may wait for data";
            }
            if (!why.empty() && broken.size() < 5) {
                broken.push_back(Describe({fault}) + why);
            }
        }
    }
    EXPECT_TRUE(broken.empty()) << broken.size() << " of " << cases
                                << " broke it, first: " << broken.front();
}
