/*
 * Checks the EEPROM model by replaying scripts of control writes, cell stores and waits against
 * it, then reading back the cell under test and a neighbouring cell. The Step helpers compose into
 * the loader's erase and program passes, and play() drives an Eeprom through them while keeping
 * its own clock. Further tests cover the latched read value, the control bits that stick, and the
 * stuck, unstable and slow cell faults set through CellFaults.
 */
#include "sim/device/Eeprom.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sim::test {
namespace {

using namespace std::chrono_literals;
using namespace eeprom_control;

constexpr std::uint8_t kCell = 0x10;
constexpr std::uint8_t kOtherCell = 0x11;

// One scripted action: value is used by Control and Store, offset only by Store, waitMs only by
// Wait.
struct Step {
    enum class Kind { Control, Store, Wait } kind;
    std::uint8_t value = 0;
    std::uint8_t offset = kCell;
    std::chrono::milliseconds waitMs{};
};

Step control(std::uint8_t value) {
    return {Step::Kind::Control, value};
}
Step store(std::uint8_t value, std::uint8_t offset = kCell) {
    return {Step::Kind::Store, value, offset};
}
Step wait(std::chrono::milliseconds ms) {
    return {Step::Kind::Wait, 0, kCell, ms};
}

// The two passes the loader makes for one cell.
std::vector<Step> erasePass(std::uint8_t data, std::uint8_t offset = kCell) {
    return {control(kLatch),
            control(kLatch | kErase),
            store(data, offset),
            control(kLatch | kErase | kProgramVoltage),
            wait(Eeprom::kOperationTimeMs),
            control(0)};
}
std::vector<Step> programPass(std::uint8_t data, std::uint8_t offset = kCell) {
    return {control(kLatch), store(data, offset), control(kLatch | kProgramVoltage),
            wait(Eeprom::kOperationTimeMs), control(0)};
}
// Takes the left side by value and appends the right, so passes chain as erasePass(x) +
// programPass(x) without changing either operand.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Plays the steps against the EEPROM from `now` on; returns the times until
// which it held the bus.
std::vector<Picoseconds> play(Eeprom& eeprom, const std::vector<Step>& steps,
                              Picoseconds now = {}) {
    // Collects only the control writes that return a time; the other steps never add an entry.
    std::vector<Picoseconds> holds;
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::Kind::Control:
            // Control writes are stamped with the script's current time, and an empty result means
            // the write caused no hold.
            if (const auto hold = eeprom.writeControl(s.value, now)) {
                holds.push_back(*hold);
            }
            break;
        case Step::Kind::Store:
            // Stores carry no time, so only the control writes before and after them decide
            // whether they take effect.
            eeprom.write(s.offset, s.value);
            break;
        case Step::Kind::Wait:
            // Wait is the only step that advances time, so an operation's length is the sum of the
            // waits between setting the voltage and the control(0) that ends it.
            now += s.waitMs;
            break;
        }
    }
    return holds;
}

struct SequenceCase {
    std::string name;
    std::uint8_t before;
    std::vector<Step> steps;
    std::uint8_t after;
    // Matches the 0xEE that CellAfterwards writes to kOtherCell, so only a case that touches that
    // cell needs to give this value.
    std::uint8_t otherAfter = 0xEE; // kOtherCell starts at 0xEE
};

// In ProgrammingWithoutEraseOnlySetsBits, 0x0F programmed with 0xF0 reads 0x0F | 0xF0 = 0xFF. In
// ModeCannotChangeUnderARunningOperation, the erase request made while programming runs is
// refused, which is why the cell ends at 0xFF rather than erased.
std::vector<SequenceCase> sequenceCases() {
    return {
        {"StoreWithoutLatchIsIgnored", 0x5A, {store(0x00)}, 0x5A},
        {"EraseThenProgramLeavesTheValue", 0xFF, erasePass(0x3C) + programPass(0x3C), 0x3C},
        {"EraseThenProgramOfAllOnes", 0x00, erasePass(0xFF) + programPass(0xFF), 0xFF},
        {"EraseGivesTheErasedState", 0xA5, erasePass(0x77), Eeprom::kErased},
        {"ProgrammingWithoutEraseOnlySetsBits", 0x0F, programPass(0xF0), 0xFF},
        {"AnOperationCutShortLeavesTheCell",
         0xA5,
         {control(kLatch | kErase), store(0), control(kLatch | kErase | kProgramVoltage),
          wait(Eeprom::kOperationTimeMs - 1ms), control(0)},
         0xA5},
        {"VoltageNeedsTheLatchSetBeforehand",
         0xA5,
         {control(kLatch | kErase | kProgramVoltage), store(0), wait(20ms), control(0)},
         0xA5},
        {"ModeCannotChangeUnderARunningOperation",
         0x0F,
         {control(kLatch), store(0xF0), control(kLatch | kProgramVoltage),
          control(kLatch | kErase | kProgramVoltage), wait(20ms), control(0)},
         0xFF},
        {"StoresDuringAnOperationDoNotMoveTheLatch",
         0xA5,
         {control(kLatch | kErase), store(0), control(kLatch | kErase | kProgramVoltage),
          store(0, kOtherCell), wait(20ms), control(0)},
         Eeprom::kErased,
         0xEE},
    };
}

void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class EepromSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(EepromSequence, CellAfterwards) {
    const SequenceCase& c = GetParam();
    Eeprom eeprom;
    // Both cells are seeded before the script runs, so each case starts from known contents in
    // both.
    eeprom.setCell(kCell, c.before);
    eeprom.setCell(kOtherCell, 0xEE);
    play(eeprom, c.steps);
    EXPECT_EQ(eeprom.read(kCell), c.after);
    EXPECT_EQ(eeprom.read(kOtherCell), c.otherAfter);
}

INSTANTIATE_TEST_SUITE_P(Sequences, EepromSequence, ::testing::ValuesIn(sequenceCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Eeprom, ReadsGiveFFWhileLatched) {
    Eeprom eeprom;
    eeprom.setCell(kCell, 0x12);
    eeprom.writeControl(kLatch, {});
    EXPECT_EQ(eeprom.read(kCell), Eeprom::kReadWhileLatched);
    eeprom.writeControl(0, {});
    EXPECT_EQ(eeprom.read(kCell), 0x12);
}

TEST(Eeprom, ControlRegisterReadsBackItsThreeBits) {
    Eeprom eeprom;
    eeprom.writeControl(0xFF, {});
    // All eight bits are asked for at once. Voltage is not kept because the latch was not set by
    // an earlier write, and bits outside the three never read back.
    EXPECT_EQ(eeprom.control(), kLatch | kErase) << "voltage refused without an earlier latch";
}

TEST(Eeprom, StuckCellIgnoresEraseAndProgram) {
    CellFaults faults;
    faults.stuck.set(kCell);
    Eeprom eeprom(faults);
    eeprom.setCell(kCell, 0x81);
    eeprom.setCell(kOtherCell, 0x81);
    // The same two passes run on both cells. kOtherCell reaching 0x42 shows the passes work, so
    // 0x81 staying in kCell is due to the stuck fault alone.
    play(eeprom, erasePass(0x42) + programPass(0x42) + erasePass(0x42, kOtherCell) +
                     programPass(0x42, kOtherCell));
    EXPECT_EQ(eeprom.read(kCell), 0x81);
    EXPECT_EQ(eeprom.read(kOtherCell), 0x42);
}

TEST(Eeprom, UnstableCellFlipsBitZeroOnEveryOtherRead) {
    CellFaults faults;
    faults.unstable.set(kCell);
    Eeprom eeprom(faults);
    eeprom.setCell(kCell, 0x40);
    eeprom.setCell(kOtherCell, 0x40);
    EXPECT_EQ(eeprom.read(kCell), 0x40);
    // The second read flips bit 0: 0x40 ^ 0x01 = 0x41. The third read is back to 0x40, while the
    // fault-free neighbour never changes.
    EXPECT_EQ(eeprom.read(kCell), 0x41);
    EXPECT_EQ(eeprom.read(kCell), 0x40);
    EXPECT_EQ(eeprom.read(kOtherCell), 0x40);
    EXPECT_EQ(eeprom.read(kOtherCell), 0x40);
    EXPECT_EQ(eeprom.cells()[kCell], 0x40) << "the cell itself holds its value";
}

// A slow cell holds the bus at the end of its programming until the staged
// time has passed since its erase began.
TEST(Eeprom, SlowCellHoldsTheBusUntilItsTimeIsUp) {
    CellFaults faults;
    faults.slowCellTime[kCell] = toPicoseconds(2s);
    Eeprom eeprom(faults);
    const Picoseconds start = toPicoseconds(5s);
    // The hold is measured from the erase that begins at 5 s, so it ends at 5 s + 2 s = 7 s. It is
    // not measured from the later programming write.
    const std::vector<Picoseconds> holds = play(eeprom, erasePass(0x42) + programPass(0x42), start);
    ASSERT_EQ(holds.size(), 1U) << "one hold, at the end of the programming";
    EXPECT_EQ(holds[0], start + toPicoseconds(2s));
    EXPECT_EQ(eeprom.read(kCell), 0x42);
}

} // namespace
} // namespace sim::test
