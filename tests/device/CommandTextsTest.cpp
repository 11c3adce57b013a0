// What the commands say: the texts the programmer has always shown stay
// their first line, and what is added says what the program knows.
#include "device/CommandTexts.h"
#include "device/ProgressDetail.h"
#include "image/HexText.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// Every expected text names this port as "COM1 (/dev/ttyS0)".
const device::PortName kCom1{"COM1", "/dev/ttyS0"};

struct ReportCase {
    const char* name;
    device::WriteOutcome outcome;
    std::string text;
};

// Lets gtest print a failing case by its name rather than by the struct's bytes.
void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.name;
}

// Offsets 0 through 255: a write that failed at every cell.
std::vector<int> EveryOffset() {
    std::vector<int> all(256);
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = i;
    }
    return all;
}

// Each byte is followed by a space, trailing one included, to match the report's offset line such
// as "05 1A ".
std::string EveryOffsetListed() {
    std::string list;
    for (int i = 0; i < 256; ++i) {
        list += image::HexByte(static_cast<std::uint8_t>(i)) + " ";
    }
    return list;
}

// Addresses are joined by single spaces with none at the end. As the cases below show, offset 0x05
// reads as "0405" and 0xFF as "04FF".
std::string EveryAddressListed() {
    std::string list;
    for (int i = 0; i < 256; ++i) {
        list += (i == 0 ? "" : " ") + image::CellAddress(i);
    }
    return list;
}

// Appended after the list of differing addresses whenever any cell differs.
constexpr const char* kWriteAgain =
    ". Write again; a cell that keeps differing does not program (a worn or faulty EEPROM).";
} // namespace

class WriteReportText : public testing::TestWithParam<ReportCase> {};

TEST_P(WriteReportText, CountThenEveryOffsetThenWhatToKnowByAddress) {
    EXPECT_EQ(device::WriteReportText(GetParam().outcome), GetParam().text);
}

// With no bad offsets only the first line is produced. In the positional fast case, offsets 0x52
// and 0xFF differ, cells 0x00 and 0x52 were written, and 0xFF changed unasked, followed by the
// before and after backup paths.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteReportText,
    testing::Values(
        ReportCase{"AllMatch", {}, "Writing is finished. Number of errors=0\r\n"},
        ReportCase{"At05And1A", {.badOffsets = {0x05, 0x1A}},
                   "Writing is finished. Number of errors=2\r\n05 1A \r\nCells that differ: 0405 "
                   "041A" +
                       std::string(kWriteAgain)},
        ReportCase{"Everywhere", {.badOffsets = EveryOffset()},
                   "Writing is finished. Number of errors=256\r\n" + EveryOffsetListed() +
                       "\r\nCells that differ: " + EveryAddressListed() + kWriteAgain},
        // A fast write keeps the report's first lines and adds, by device
        // address, what it wrote, what changed unasked, and where the unit's
        // content before and after is kept.
        ReportCase{"FastNothingToWrite", {.cellByCell = true},
                   "Writing is finished. Number of errors=0\r\n\r\nNo cell needed writing: the "
                   "unit already held every byte."},
        ReportCase{"FastWithAStuckCellAndOneChangedUnasked",
                   {{0x52, 0xFF}, true, {0x00, 0x52}, {0xFF}, "/b/read-1.bin", "/b/read-2.bin"},
                   "Writing is finished. Number of errors=2\r\n52 FF \r\n2 cells written: 0400 "
                   "0452\r\nCell $04FF changed although it was not written.\r\nCells that "
                   "differ: 0452 04FF" +
                       std::string(kWriteAgain) +
                       "\r\nBefore the write the unit held what is kept in /b/read-1.bin.\r\nNow "
                       "it holds what is kept in /b/read-2.bin."}),
    [](const auto& info) { return std::string(info.param.name); });

// When `received` is non-zero, the silent-unit text adds "after N of the cells". `answer` is shown
// only for a wrong answer.
struct NoAnswerCase {
    const char* name;
    device::ExchangeEnd why;
    const char* command;
    std::uint8_t answer;
    int received;
    std::string text;
};

void PrintTo(const NoAnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class NoAnswerText : public testing::TestWithParam<NoAnswerCase> {};

TEST_P(NoAnswerText, SaysWhatTheProgramKnowsUnderTheUsualFirstLine) {
    const auto& c = GetParam();
    // The 2 s passed here is the wait the text quotes as "within 2 s".
    EXPECT_EQ(device::NoAnswerText({c.command, kCom1, c.why, c.answer, c.received, 2s}), c.text);
}

// The LineFailed case passes 60 received, but its text never mentions the count; it names the
// command instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoAnswerText,
    testing::Values(
        NoAnswerCase{"BootSilent", device::ExchangeEnd::Silent, "Boot", 0, 0,
                     "MCU not respond\nNo answer from the unit on COM1 (/dev/ttyS0) within 2 s. "
                     "Check:\n- that the unit is powered;\n- the cable and the level converter "
                     "between the port and the unit;\n- that the unit was started in its "
                     "bootstrap mode.\nIf BOOT already succeeded since the unit was reset, the "
                     "loader is running: reset the unit into its bootstrap, then BOOT."},
        NoAnswerCase{"WriteStoppedMidway", device::ExchangeEnd::Silent, "Write", 0, 10,
                     "MCU not respond\nNo answer from the unit on COM1 (/dev/ttyS0) within 2 s, "
                     "after 10 of the cells. Check:\n- that the unit is powered;\n- the cable "
                     "and the level converter between the port and the unit;\n- that the unit "
                     "was started in its bootstrap mode.\nIf BOOT already succeeded since the "
                     "unit was reset, the loader is running: reset the unit into its bootstrap, "
                     "then BOOT."},
        NoAnswerCase{"BootAnsweredAnotherByte", device::ExchangeEnd::WrongAnswer, "Boot", 0x30, 0,
                     "MCU not respond\nThe unit on COM1 (/dev/ttyS0) answered $30 instead of "
                     "the loader's ready byte $0A. If BOOT already succeeded since the unit was "
                     "reset, the loader is running: reset the unit into its bootstrap, then "
                     "BOOT."},
        NoAnswerCase{"AdapterGone", device::ExchangeEnd::LineFailed, "Read", 0, 60,
                     "MCU not respond\nThe serial adapter behind COM1 (/dev/ttyS0) went away "
                     "during the Read (unplugged, or its cable pulled), or its line hung up: no "
                     "byte can come from it. Plug it in again; the unit may be waiting for the "
                     "rest of an exchange, so reset it into its bootstrap, then BOOT it."}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments are port, cell count, fast loader, backup path and whether no backup was asked
// for. The quoted times are 2 min 16 s for 256 standard cells, 3 s for 3 fast cells and 2 s for
// one. A single cell takes the singular "differs".
TEST(ConfirmationText, NamesThePortTheCellsTheTimeAndTheBackup) {
    EXPECT_EQ(device::ConfirmationText({kCom1, 256, false, {}, false}),
              "Are you sure?\n\nAll 256 cells of the unit on COM1 (/dev/ttyS0) will be written, "
              "about 2 min 16 s.\nWhat it holds now is not kept: READ first to keep a copy of "
              "it.");
    EXPECT_EQ(device::ConfirmationText({kCom1, 3, true, "/b/read-1.bin", false}),
              "Are you sure?\n\n3 cells that differ of the unit on COM1 (/dev/ttyS0) will be "
              "written through the fast loader, about 3 s.\nWhat it holds now is kept in "
              "/b/read-1.bin.");
    EXPECT_EQ(device::ConfirmationText({kCom1, 1, true, {}, true}),
              "Are you sure?\n\n1 cell that differs of the unit on COM1 (/dev/ttyS0) will be "
              "written through the fast loader, about 2 s.\nWhat it holds now is not kept: no "
              "backup was asked for.");
}

TEST(ProgressDetail, CountsAndTellsTheTimeLeftFromThePaceSoFar) {
    device::ProgressDetail cells;
    const auto start = std::chrono::steady_clock::time_point{};
    cells.start(device::ProgressDetail::Unit::Cell, 256, start);
    // At cell 0 there is no pace yet, so no time left is given.
    EXPECT_EQ(cells.at(0, start), "cell 0 of 256");
    // 55 cells in 29 s: 201 more at that pace are 106 s.
    EXPECT_EQ(cells.at(55, start + 29s), "cell 55 of 256 \u00B7 1:46 left");
    // Once every cell is done the count stands alone, with no time left.
    EXPECT_EQ(cells.at(256, start + 135s), "cell 256 of 256");
    // The total is the elapsed time itself: 141 s reads as 2:21.
    EXPECT_EQ(cells.finished(start + 141s), "done in 2:21");

    device::ProgressDetail bytes;
    bytes.start(device::ProgressDetail::Unit::Byte, 256, start);
    // In bytes, as for a read, only the count is shown, even with a pace available.
    EXPECT_EQ(bytes.at(120, start + 125ms), "byte 120 of 256") << "no time left for a read";
}
