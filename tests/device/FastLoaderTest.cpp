// The loaders as the build assembles them, on the simulated microcontroller:
// the standard loader is the machine code the programmer has always sent;
// the fast loader serves "R" exactly as the standard one, writes the cell a
// frame names and no other, and refuses anything that is not a whole frame.
#include "device/BootLoaderImage.h"
#include "device/FastLoader.h"
#include "sim/cpu/InstructionSet.h"
#include "sim/device/Mcu.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

using namespace std::chrono_literals;

namespace {
constexpr auto kPatience = sim::toPicoseconds(3s);

// The PC's side of the line against an in-process unit, in simulated time.
class Unit {
public:
    explicit Unit(sim::McuConfig config = {}) : mcu_(std::move(config)) {}

    template <typename Table> bool boot(const Table& table) {
        return send(table, 1) == std::vector<std::uint8_t>{device::kReadyByte};
    }
    // Sends the bytes, then takes up to `answers` bytes, each within the
    // patience; the time the first one arrived goes to `firstAt`.
    std::vector<std::uint8_t> send(std::span<const std::uint8_t> bytes, std::size_t answers,
                                   sim::Picoseconds patience = kPatience) {
        mcu_.receive(bytes);
        std::vector<std::uint8_t> got;
        while (got.size() < answers) {
            const auto result = mcu_.runFor(patience, sim::StopOn::ByteSent);
            for (const auto& b : mcu_.takeSent()) {
                if (got.empty()) {
                    firstAt = b.at;
                }
                got.push_back(b.value);
            }
            if (result != sim::RunResult::ByteSent) {
                break;
            }
        }
        return got;
    }
    std::vector<std::uint8_t> send(std::initializer_list<std::uint8_t> bytes, std::size_t answers,
                                   sim::Picoseconds patience = kPatience) {
        const std::vector<std::uint8_t> v(bytes);
        return send(std::span<const std::uint8_t>(v), answers, patience);
    }
    std::vector<std::uint8_t> read() { return send({device::kReadCommand}, 256); }
    std::vector<std::uint8_t> writeCell(std::uint8_t offset, std::uint8_t value) {
        const auto frame = device::FrameFor(offset, value);
        return send(frame, device::kCellAnswerBytes);
    }
    // "W" and 256 bytes in lock-step, as the standard loader takes them.
    std::vector<std::uint8_t> write(const std::vector<std::uint8_t>& data) {
        mcu_.receive(device::kWriteCommand);
        std::vector<std::uint8_t> echoes;
        for (std::uint8_t byte : data) {
            const auto echo = send({byte}, 1);
            if (echo.empty()) {
                break;
            }
            echoes.push_back(echo.front());
        }
        return echoes;
    }
    std::vector<std::uint8_t> eeprom() const {
        return {mcu_.eeprom().begin(), mcu_.eeprom().end()};
    }
    // The lowest RAM address the stack has reached: return addresses leave
    // their low byte behind, and the RAM starts out all zeros.
    unsigned lowestStackByte() const {
        const auto& ram = mcu_.ram();
        unsigned lowest = 0x100;
        for (unsigned address = 0xFF; address > 0xD0; --address) {
            if (ram[address - 0x50] != 0) {
                lowest = address;
            }
        }
        return lowest;
    }

    sim::Mcu& mcu() { return mcu_; }
    sim::Picoseconds firstAt{};

private:
    sim::Mcu mcu_;
};

std::vector<std::uint8_t> Ramp(std::uint8_t start) {
    std::vector<std::uint8_t> bytes(256);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(start + i);
    }
    return bytes;
}

sim::McuConfig WithEeprom(const std::vector<std::uint8_t>& cells) {
    sim::McuConfig config;
    std::copy(cells.begin(), cells.end(), config.eeprom.begin());
    return config;
}

// The assembler's listing: address, machine code and mnemonic of every line
// that holds an instruction.
struct ListedLine {
    unsigned address;
    std::vector<std::uint8_t> code;
    std::string mnemonic;
};

std::vector<ListedLine> Listing(const char* file) {
    std::ifstream in(file);
    EXPECT_TRUE(in.good()) << file;
    // "   0058 AD 42         [ 4]    8 cmd:    bsr     rcv"
    const std::regex line(
        R"(^\s+([0-9A-F]{4})((?: [0-9A-F]{2})+)\s+(?:\[\s*\d+\])?\s+\d+\s+(?:\w+:)?\s*([a-z.]+).*$)");
    std::vector<ListedLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) {
            continue;
        }
        ListedLine listed{static_cast<unsigned>(std::stoul(m[1], nullptr, 16)), {}, m[3]};
        std::istringstream code(m[2]);
        std::string hex;
        while (code >> hex) {
            listed.code.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
        }
        lines.push_back(listed);
    }
    return lines;
}

// The bytes the programmer has always sent to the bootstrap for the standard
// loader: what the assembled source must still give, byte for byte.
// clang-format off
constexpr std::array<std::uint8_t, 129> kStandardLoaderAsEverSent = {
    0x80, 0xA6, 0x0A, 0xCD, 0x3F, 0x02, 0xAE, 0x00, 0xCD, 0x3F, 0x00, 0xA6, 0x52, 0xB1, 0x50, 0x27,
    0x08, 0xA6, 0x57, 0xB1, 0x50, 0x27, 0x1C, 0x20, 0xED, 0xA6, 0xC6, 0xC7, 0x00, 0xCA, 0xA6, 0x04,
    0xC7, 0x00, 0xCB, 0xA6, 0x00, 0xC7, 0x00, 0xCC, 0xAD, 0x50, 0xCD, 0x3F, 0x02, 0x3C, 0xCC, 0x26,
    0xF7, 0x20, 0xD3, 0xA6, 0xC6, 0xC7, 0x00, 0xCA, 0xA6, 0x04, 0xC7, 0x00, 0xCB, 0xA6, 0x00, 0xC7,
    0x00, 0xCC, 0xAE, 0x00, 0xCD, 0x3F, 0x00, 0xB6, 0x50, 0x3C, 0xCA, 0xAD, 0x0D, 0x3A, 0xCA, 0xAD,
    0x29, 0xCD, 0x3F, 0x02, 0x3C, 0xCC, 0x26, 0xEA, 0x20, 0xAC, 0x12, 0x1C, 0x14, 0x1C, 0xAD, 0x1A,
    0x10, 0x1C, 0xAD, 0x0D, 0x3F, 0x1C, 0x12, 0x1C, 0xAD, 0x10, 0x10, 0x1C, 0xAD, 0x03, 0x3F, 0x1C,
    0x81, 0x3C, 0xCE, 0x26, 0xFC, 0x3C, 0xCF, 0x26, 0xF8, 0x81, 0x00, 0x00, 0x00, 0x81, 0x00, 0x00,
    0x00,
};
// clang-format on

using Pair = std::pair<std::uint8_t, std::uint8_t>;
} // namespace

TEST(LoaderTables, TheAssembledStandardLoaderIsTheTableAsEverSent) {
    EXPECT_EQ(device::BootLoaderImage, kStandardLoaderAsEverSent);
}

TEST(LoaderTables, EveryAssembledInstructionIsOneTheSimulatedCoreDecodesAlike) {
    // The simulator's instruction table is an independent reading of the
    // family's opcodes: every instruction of either listing must decode
    // there to its own mnemonic and length, so the assembler (made for a
    // larger member of the family) used nothing the 6805 lacks.
    const auto& set = sim::cpu::instructionSet();
    for (const char* listing : {STANDARD_LOADER_LISTING, FAST_LOADER_LISTING}) {
        const auto lines = Listing(listing);
        ASSERT_GT(lines.size(), 40u) << listing;
        for (const auto& line : lines) {
            if (line.mnemonic == ".db") {
                continue;
            }
            const auto& decoded = set[line.code.front()];
            ASSERT_TRUE(decoded.legal()) << listing << std::hex << " $" << line.address;
            std::string name(decoded.mnemonic);
            if (decoded.mode == sim::cpu::Mode::InherentA) {
                name += "A";
            } else if (decoded.mode == sim::cpu::Mode::InherentX) {
                name += "X";
            }
            for (auto& c : name) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            EXPECT_EQ(name, line.mnemonic) << listing << std::hex << " $" << line.address;
            EXPECT_EQ(sim::cpu::instructionLength(decoded.mode), line.code.size())
                << listing << std::hex << " $" << line.address;
        }
    }
}

TEST(FastLoaderFrames, EveryByteOfEveryFrameHasItsHighBitSet) {
    // The standard loader acts on "R" and "W" alone, both below $80: no frame
    // for any cell and value means anything to it.
    for (int offset = 0; offset < 256; ++offset) {
        for (int value = 0; value < 256; ++value) {
            for (std::uint8_t byte : device::FrameFor(static_cast<std::uint8_t>(offset),
                                                      static_cast<std::uint8_t>(value))) {
                ASSERT_GE(byte, 0x80) << offset << " " << value;
            }
        }
    }
    for (std::uint8_t byte : device::kIdentification) {
        EXPECT_GE(byte, 0x80);
    }
}

TEST(FastLoader, ReadIsTheStandardLoadersOnTheLine) {
    const auto cells = Ramp(0x30);
    Unit standard(WithEeprom(cells));
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(standard.boot(device::BootLoaderImage));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    standard.mcu().receive(device::kReadCommand);
    fast.mcu().receive(device::kReadCommand);
    standard.mcu().runFor(sim::toPicoseconds(1s));
    fast.mcu().runFor(sim::toPicoseconds(1s));
    const auto standardBytes = standard.mcu().takeSent();
    const auto fastBytes = fast.mcu().takeSent();
    ASSERT_EQ(fastBytes.size(), 256u);
    ASSERT_EQ(standardBytes.size(), 256u);
    // The same bytes, back to back: the same gaps between them. (The fast
    // loader gets to its first byte a few instructions sooner.)
    for (std::size_t i = 0; i < fastBytes.size(); ++i) {
        EXPECT_EQ(fastBytes[i].value, standardBytes[i].value) << i;
        if (i > 0) {
            EXPECT_EQ(fastBytes[i].at - fastBytes[i - 1].at,
                      standardBytes[i].at - standardBytes[i - 1].at)
                << i;
        }
    }
    EXPECT_EQ(fast.read(), cells) << "and again, from cell 0";
}

TEST(FastLoader, AFrameWritesItsCellOnlyAndAnswersTheReadBackThenTheOffset) {
    const auto cells = Ramp(0x30);
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    // Offsets and values that are the loaders' commands, the marker, the
    // refusal byte and both ends.
    for (const auto& [offset, value] : {Pair{0x00, 0x52}, Pair{0x57, 0x57}, Pair{0x52, 0x80},
                                        Pair{0x80, 0x0A}, Pair{0xFF, 0x00}, Pair{0x10, 0xFF}}) {
        auto expected = fast.eeprom();
        expected[offset] = value;
        EXPECT_EQ(fast.writeCell(offset, value), (std::vector<std::uint8_t>{value, offset}));
        EXPECT_EQ(fast.eeprom(), expected) << "cell " << int(offset);
    }
    EXPECT_EQ(fast.read(), fast.eeprom()) << "R starts at cell 0 again";
}

TEST(FastLoader, AFrameTakesTheStandardLoadersTwoDelaysForItsCell) {
    const auto cells = Ramp(0x30);
    Unit standard(WithEeprom(cells));
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(standard.boot(device::BootLoaderImage));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    // From the last byte's arrival to the answer: the standard loader's
    // cell, and the fast loader's frame, checked and decoded in the same
    // time give or take a few dozen instructions.
    standard.mcu().receive(device::kWriteCommand);
    standard.mcu().runFor(sim::toPicoseconds(10ms));
    const auto sentAt = standard.mcu().now();
    standard.send({0x99}, 1);
    const auto standardCell = standard.firstAt - sentAt;
    const auto frame = device::FrameFor(0x00, 0x99);
    const auto frameSentAt = fast.mcu().now();
    fast.send(frame, 2);
    const auto lastByteIn = frameSentAt + fast.mcu().characterTime() * 8;
    const auto fastCell = fast.firstAt - lastByteIn;
    const auto cycle = fast.mcu().cycleTime();
    EXPECT_LT((fastCell > standardCell ? fastCell - standardCell : standardCell - fastCell),
              200 * cycle)
        << "standard " << standardCell.count() << " ps, fast " << fastCell.count() << " ps";
    EXPECT_EQ(fast.eeprom(), standard.eeprom());
}

struct BrokenFrame {
    const char* name;
    std::size_t at;   // which byte of the frame is replaced
    std::uint8_t by;  // and by what
};

void PrintTo(const BrokenFrame& c, std::ostream* out) {
    *out << c.name;
}

class FastLoaderRefuses : public testing::TestWithParam<BrokenFrame> {};

// A frame broken anywhere is refused with one $0A once its pair is complete,
// touches nothing, and leaves the loader serving "R" in step.
TEST_P(FastLoaderRefuses, ABrokenFrameAndTouchesNothing) {
    const auto& c = GetParam();
    const auto cells = Ramp(0x30);
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    auto frame = device::FrameFor(0x20, 0x99);
    frame[c.at] = c.by;
    const auto answer = fast.send(frame, 3, sim::toPicoseconds(100ms));
    EXPECT_EQ(answer, std::vector<std::uint8_t>{device::kFrameRefused});
    EXPECT_EQ(fast.eeprom(), cells);
    EXPECT_EQ(fast.read(), cells);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FastLoaderRefuses,
    testing::Values(
        BrokenFrame{"OffsetNibbleChanged", 1, device::PairByte(0, 3)},
        BrokenFrame{"OffsetCheckChanged", 2, device::PairByte(0, 3) ^ device::kPairCheck},
        BrokenFrame{"LowOffsetNibbleWithHighBitClear", 3, device::PairByte(1, 0) & 0x7F},
        BrokenFrame{"ValueNibbleWithWrongTag", 5, device::PairByte(3, 9)},
        BrokenFrame{"CheckInPlaceOfData", 5, device::PairByte(2, 9) ^ device::kPairCheck},
        BrokenFrame{"LastCheckIsTheIdleLineGlitch", 8, 0xFF},
        BrokenFrame{"LastCheckIsTheResyncByte", 8, device::kResyncByte}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FastLoader, TheIdentificationIsAnsweredByTheFastLoaderOnlyAndChangesNothing) {
    const auto cells = Ramp(0x30);
    Unit fast(WithEeprom(cells));
    Unit standard(WithEeprom(cells));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    ASSERT_TRUE(standard.boot(device::BootLoaderImage));
    EXPECT_EQ(fast.send(device::kIdentification, 3, sim::toPicoseconds(100ms)),
              std::vector<std::uint8_t>(device::kIdentified.begin(), device::kIdentified.end()));
    EXPECT_TRUE(standard.send(device::kIdentification, 1, sim::toPicoseconds(100ms)).empty());
    EXPECT_EQ(fast.eeprom(), cells);
    EXPECT_EQ(standard.eeprom(), cells);
    EXPECT_EQ(standard.read(), cells) << "the standard loader ignored every byte";
    EXPECT_EQ(fast.read(), cells);
}

TEST(FastLoader, CellFaultsShowAsTheyDoWithTheStandardWrite) {
    sim::McuConfig config = WithEeprom(Ramp(0x30));
    config.faults.cells.stuck.set(0x12);
    config.faults.cells.unstable.set(0x13);
    config.faults.cells.slowCellTime[0x14] = sim::toPicoseconds(1900ms);
    Unit standard(config);
    Unit fast(config);
    ASSERT_TRUE(standard.boot(device::BootLoaderImage));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    auto data = Ramp(0x30);
    data[0x12] = 0xA1;
    data[0x13] = 0xA2;
    data[0x14] = 0xA3;
    const auto echoes = standard.write(data);
    ASSERT_EQ(echoes.size(), 256u);
    for (std::uint8_t offset : {0x12, 0x13, 0x14}) {
        const auto started = fast.mcu().now();
        EXPECT_EQ(fast.writeCell(offset, data[offset]),
                  (std::vector<std::uint8_t>{echoes[offset], offset}))
            << "cell " << int(offset);
        if (offset == 0x14) {
            EXPECT_GE(fast.firstAt - started, sim::toPicoseconds(1900ms))
                << "the slow cell was slow";
        }
    }
    EXPECT_EQ(fast.eeprom(), standard.eeprom());
}

class FastLoaderCutShort : public testing::TestWithParam<int> {};

// A frame that reached the unit only in part (or whole, with its answer
// lost), then the resync byte, then a Read: no cell but the one meant, and
// only when the whole frame arrived, has changed, and the loader answers
// the Read in step.
TEST_P(FastLoaderCutShort, NoCellButTheOneMeantChanges) {
    const int arrived = GetParam();
    const auto cells = Ramp(0x30);
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    const auto frame = device::FrameFor(0x40, 0x55);
    fast.send(std::span(frame).first(static_cast<std::size_t>(arrived)),
              arrived == static_cast<int>(frame.size()) ? 2 : 0);
    const auto answers = fast.send(device::kResync, 2, sim::toPicoseconds(100ms));
    // A frame cut short is refused once; after a whole one, the bytes fall
    // on the command loop.
    EXPECT_LE(answers.size(), 1u);
    for (auto answer : answers) {
        EXPECT_EQ(answer, device::kFrameRefused);
    }
    auto expected = cells;
    if (arrived == static_cast<int>(frame.size())) {
        expected[0x40] = 0x55;
    }
    EXPECT_EQ(fast.eeprom(), expected);
    EXPECT_EQ(fast.read(), expected);
}

INSTANTIATE_TEST_SUITE_P(BytesArrived, FastLoaderCutShort, testing::Range(0, 10));

TEST(FastLoader, ItsStackGoesNoDeeperThanTheStandardLoaders) {
    const auto cells = Ramp(0x30);
    Unit standard(WithEeprom(cells));
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(standard.boot(device::BootLoaderImage));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    standard.read();
    standard.write(Ramp(0x90));
    fast.read();
    fast.writeCell(0x33, 0x44);
    fast.send(device::kIdentification, 2);
    EXPECT_GE(fast.lowestStackByte(), standard.lowestStackByte());
    EXPECT_EQ(standard.lowestStackByte(), 0xFDu) << "two return addresses deep";
}

class BootOnARunningFastLoader : public testing::TestWithParam<int> {};

// A BOOT while the fast loader still runs (the unit not reset), whatever
// part of a frame it holds: the loader table's bytes fall on the fast loader,
// and no run of them is a frame that holds, so no cell changes.
TEST_P(BootOnARunningFastLoader, ProgramsNoCellWithEitherTable) {
    const int frameBytesHeld = GetParam();
    const auto cells = Ramp(0x30);
    for (const auto* table : {&device::BootLoaderImage, &device::FastLoaderImage}) {
        Unit fast(WithEeprom(cells));
        ASSERT_TRUE(fast.boot(device::FastLoaderImage));
        const auto frame = device::FrameFor(0x40, 0x55);
        fast.send(std::span(frame).first(static_cast<std::size_t>(frameBytesHeld)), 0);
        fast.send(*table, 300, sim::toPicoseconds(3s));
        EXPECT_EQ(fast.eeprom(), cells);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameBytesHeld, BootOnARunningFastLoader, testing::Range(0, 9));
