// The fast loader, on the simulated microcontroller: its shipped table is its
// listing's machine code, it serves R and W as the standard loader does, and
// its one-cell write changes exactly the cell meant, or nothing.
#include "device/FastLoader.h"

#include "device/BootLoaderImage.h"
#include "sim/cpu/InstructionSet.h"
#include "sim/device/Mcu.h"
#include "support/TempFolder.h"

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

    // The loader's upload; true when it answered ready.
    template <typename Table> bool boot(const Table& table) {
        return send(table, 1) == std::vector<std::uint8_t>{device::kReadyByte};
    }
    // Sends the bytes, then takes up to `answers` bytes, each within the
    // patience; the time the last one arrived goes to `lastAt`.
    std::vector<std::uint8_t> send(std::span<const std::uint8_t> bytes, std::size_t answers,
                                   sim::Picoseconds patience = kPatience) {
        mcu_.receive(bytes);
        std::vector<std::uint8_t> got;
        while (got.size() < answers) {
            const auto result = mcu_.runFor(patience, sim::StopOn::ByteSent);
            for (const auto& b : mcu_.takeSent()) {
                got.push_back(b.value);
                lastAt = b.at;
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
    // "W" and the 256 bytes in lock-step; the echoes, and the time each took.
    std::vector<std::uint8_t> write(const std::vector<std::uint8_t>& data,
                                    std::vector<sim::Picoseconds>* cellTimes = nullptr) {
        mcu_.receive(device::kWriteCommand);
        std::vector<std::uint8_t> echoes;
        for (std::uint8_t byte : data) {
            const auto sentAt = mcu_.now();
            const auto echo = send({byte}, 1);
            if (echo.empty()) {
                break;
            }
            echoes.push_back(echo.front());
            if (cellTimes != nullptr) {
                cellTimes->push_back(lastAt - sentAt);
            }
        }
        return echoes;
    }
    std::vector<std::uint8_t> writeCell(std::uint8_t offset, std::uint8_t value) {
        return send({device::kCellCommand, offset, device::CellCheck(offset, value), value}, 1);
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
    sim::Picoseconds lastAt{};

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

// The listing's lines: address, the machine code, and the instruction.
struct ListedLine {
    unsigned address;
    std::vector<std::uint8_t> code;
    std::string instruction;
};

std::vector<ListedLine> Listing() {
    std::ifstream in(FAST_LOADER_LISTING);
    EXPECT_TRUE(in.good()) << FAST_LOADER_LISTING;
    const std::regex line(R"(^([0-9A-F]{4})  ((?:[0-9A-F]{2} )+)\s*(?:\w+:)?\s*([a-z]+).*$)");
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
} // namespace

TEST(FastLoaderTable, IsByteForByteTheListingsMachineCode) {
    const auto lines = Listing();
    ASSERT_FALSE(lines.empty());
    std::vector<std::uint8_t> listed = {0x80}; // the count byte
    unsigned next = 0x51;
    for (const auto& line : lines) {
        EXPECT_EQ(line.address, next) << "the listing skips or repeats an address";
        listed.insert(listed.end(), line.code.begin(), line.code.end());
        next += static_cast<unsigned>(line.code.size());
    }
    EXPECT_EQ(next, 0xD1u) << "the code ends at $00D0, as the standard loader's";
    EXPECT_EQ(listed, std::vector<std::uint8_t>(device::FastLoaderImage.begin(),
                                                device::FastLoaderImage.end()));
}

TEST(FastLoaderTable, EveryListedInstructionIsWhatTheCoreDecodes) {
    // The simulator's instruction table is an independent reading of the
    // opcodes: each listed instruction must decode to its own mnemonic and
    // length there.
    const auto& set = sim::cpu::instructionSet();
    for (const auto& line : Listing()) {
        if (line.instruction == "fcb") {
            continue;
        }
        const auto& decoded = set[line.code.front()];
        ASSERT_TRUE(decoded.legal()) << std::hex << line.address;
        std::string name(decoded.mnemonic);
        if (decoded.mode == sim::cpu::Mode::InherentA) {
            name += "A";
        }
        for (auto& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(name, line.instruction) << std::hex << line.address;
        EXPECT_EQ(sim::cpu::instructionLength(decoded.mode), line.code.size())
            << std::hex << line.address;
    }
}

TEST(FastLoader, ReadAndWriteAreTheStandardLoadersOnTheLineAndInTheCells) {
    const auto cells = Ramp(0x30);
    Unit standard(WithEeprom(cells));
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(standard.boot(device::BootLoaderImage));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    EXPECT_EQ(fast.read(), standard.read());
    EXPECT_EQ(fast.read(), cells);

    const auto data = Ramp(0x90);
    std::vector<sim::Picoseconds> standardTimes;
    std::vector<sim::Picoseconds> fastTimes;
    EXPECT_EQ(fast.write(data, &fastTimes), standard.write(data, &standardTimes));
    EXPECT_EQ(fast.eeprom(), standard.eeprom());
    EXPECT_EQ(fast.eeprom(), data);
    ASSERT_EQ(fastTimes.size(), 256u);
    // A cell takes the same two delays; the fast loader reaches the
    // read-back by falling through instead of a call: 12 bus cycles less.
    const auto cycle = fast.mcu().cycleTime();
    for (std::size_t i = 0; i < fastTimes.size(); ++i) {
        EXPECT_EQ(standardTimes[i] - fastTimes[i], 12 * cycle) << "cell " << i;
    }
    EXPECT_EQ(fast.read(), standard.read()) << "both back in their command loops";
}

TEST(FastLoader, AOneCellWriteChangesThatCellOnlyAndAnswersItsReadBack) {
    const auto cells = Ramp(0x30);
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    for (const auto& [offset, value] : {std::pair<std::uint8_t, std::uint8_t>{0x00, 0x52},
                                        {0x7F, 0x57},
                                        {0xFF, 0x00},
                                        {0x10, 0xFF}}) {
        auto expected = fast.eeprom();
        expected[offset] = value;
        EXPECT_EQ(fast.writeCell(offset, value), std::vector<std::uint8_t>{value});
        EXPECT_EQ(fast.eeprom(), expected) << "cell " << int(offset);
    }
    EXPECT_EQ(fast.read(), fast.eeprom()) << "R starts at cell 0 again";
}

TEST(FastLoader, ACheckThatDoesNotHoldIsRefusedAndTouchesNothing) {
    const auto cells = Ramp(0x30);
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    EXPECT_EQ(
        fast.send({device::kCellCommand, 0x20, device::CellCheck(0x20, 0x99) ^ 0x01, 0x99}, 1),
        std::vector<std::uint8_t>{device::kCellRefused});
    EXPECT_EQ(fast.eeprom(), cells);
    EXPECT_EQ(fast.read(), cells);
}

TEST(FastLoader, TheIdentificationIsAnsweredByTheFastLoaderOnlyAndChangesNothing) {
    const auto cells = Ramp(0x30);
    Unit fast(WithEeprom(cells));
    Unit standard(WithEeprom(cells));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    ASSERT_TRUE(standard.boot(device::BootLoaderImage));
    EXPECT_EQ(fast.send(device::kIdentification, 1),
              std::vector<std::uint8_t>{device::kCellRefused});
    EXPECT_TRUE(standard.send(device::kIdentification, 1, sim::toPicoseconds(100ms)).empty());
    EXPECT_EQ(fast.eeprom(), cells);
    EXPECT_EQ(standard.eeprom(), cells);
    EXPECT_EQ(standard.read(), cells) << "the standard loader ignored all four bytes";
    EXPECT_EQ(fast.read(), cells);
}

TEST(FastLoader, CellFaultsShowAsTheyDoWithWrite) {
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
    std::vector<sim::Picoseconds> times;
    const auto echoes = standard.write(data, &times);
    for (std::uint8_t offset : {0x12, 0x13, 0x14}) {
        const auto started = fast.mcu().now();
        EXPECT_EQ(fast.writeCell(offset, data[offset]), std::vector<std::uint8_t>{echoes[offset]})
            << "cell " << int(offset);
        if (offset == 0x14) {
            EXPECT_GE(fast.lastAt - started, sim::toPicoseconds(1900ms))
                << "the slow cell was slow";
        }
    }
    EXPECT_EQ(fast.eeprom(), standard.eeprom());
}

class FastLoaderCutShort : public testing::TestWithParam<int> {};

// A one-cell write that reached the unit only in part (or whole, with its
// answer lost), then the resynchronising bytes, then a Read: no cell but the
// one meant, and only when all four bytes arrived, has changed, and the
// loader answers the Read in step.
TEST_P(FastLoaderCutShort, NoCellButTheOneMeantChanges) {
    const int arrived = GetParam();
    const auto cells = Ramp(0x30);
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    const std::uint8_t offset = 0x40;
    const std::uint8_t value = 0x55;
    const std::vector<std::uint8_t> command = {device::kCellCommand, offset,
                                               device::CellCheck(offset, value), value};
    fast.send(std::span(command).first(static_cast<std::size_t>(arrived)), arrived == 4 ? 1 : 0);
    const auto resync = device::ResyncBytes(offset, value);
    const auto answers = fast.send(resync, 3, sim::toPicoseconds(100ms));
    EXPECT_LE(answers.size(), 1u) << "at most one refusal";
    for (auto answer : answers) {
        EXPECT_EQ(answer, device::kCellRefused);
    }
    auto expected = cells;
    if (arrived == 4) {
        expected[offset] = value;
    }
    EXPECT_EQ(fast.eeprom(), expected);
    EXPECT_EQ(fast.read(), expected);
}

INSTANTIATE_TEST_SUITE_P(BytesArrived, FastLoaderCutShort, testing::Values(0, 1, 2, 3, 4));

TEST(FastLoader, ResyncWorksForEveryOffsetAndValue) {
    // Exhaustively, on the arithmetic alone: in each state the bytes leave
    // the check failing, and none of them is a command.
    for (int offset = 0; offset < 256; ++offset) {
        for (int value = 0; value < 256; ++value) {
            const auto o = static_cast<std::uint8_t>(offset);
            const auto v = static_cast<std::uint8_t>(value);
            const auto [a, b, c] = device::ResyncBytes(o, v);
            for (auto byte : {a, b, c}) {
                ASSERT_TRUE(byte != device::kReadCommand && byte != device::kWriteCommand &&
                            byte != device::kCellCommand);
            }
            ASSERT_NE(o ^ device::CellCheck(o, v) ^ a, 0xFF) << offset << " " << value;
            ASSERT_NE(o ^ a ^ b, 0xFF) << offset << " " << value;
            ASSERT_NE(a ^ b ^ c, 0xFF) << offset << " " << value;
        }
    }
}

TEST(FastLoader, ItsStackGoesNoDeeperThanTheStandardLoaders) {
    const auto cells = Ramp(0x30);
    Unit standard(WithEeprom(cells));
    Unit fast(WithEeprom(cells));
    ASSERT_TRUE(standard.boot(device::BootLoaderImage));
    ASSERT_TRUE(fast.boot(device::FastLoaderImage));
    standard.read();
    standard.write(Ramp(0x90));
    fast.read();
    fast.write(Ramp(0x90));
    fast.writeCell(0x33, 0x44);
    fast.send(device::kIdentification, 1);
    EXPECT_GE(fast.lowestStackByte(), standard.lowestStackByte());
    EXPECT_EQ(standard.lowestStackByte(), 0xFDu) << "two return addresses deep";
}
