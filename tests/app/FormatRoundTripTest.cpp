// The window's File commands with Intel HEX and S-record files, against the
// simulated microcontroller in simulated time: what a Read saves that way
// programs the unit back to exactly what it held.
#include "WindowOnSimulatedUnit.h"
#include "files/RecordEncoder.h"

#include <gtest/gtest.h>

using namespace testing_support;
using seams::MsgStyle;

namespace {
const std::vector<std::uint8_t> kZeros(256, 0x00);
} // namespace

TEST(WindowFormats, SaveAsHexAndSRecordsThenOpenAndWriteEachLeavesTheUnitAsItWas) {
    // The unit holds every byte value, 0x00 and 0xFF included, each at an
    // offset of its own.
    WindowOnSimulatedUnit w;
    const auto& folder = w.folder;
    auto& log = w.log;
    auto& dialog = w.dialog;
    app::MainWindow& window = *w.window;
    WriteFile(folder / "zeros.bin", kZeros);

    window.bootUnit();
    ASSERT_EQ(log.back(), BoxEntry(MsgStyle::Information, "", "MCU is ready"));
    window.readUnit();
    ASSERT_TRUE(
        log.back().starts_with(BoxEntry(MsgStyle::Information, "Read", "Reading is finished")))
        << log.back();
    for (const auto& [name, format] : {std::pair{"unit.hex", files::SaveFormat::IntelHex},
                                       std::pair{"unit.s19", files::SaveFormat::SRecords16}}) {
        dialog.names = {(folder / name).string()};
        window.saveImageAs();
        ASSERT_EQ(log.back(), "save [Save as] {}") << name << " saved without a box";
        // As text, or a raw copy would pass the round trip as well.
        ASSERT_EQ(ReadFile(folder / name), files::EncodeRecordImage(kUnit, format));
    }

    for (const char* name : {"unit.hex", "unit.s19"}) {
        // The unit changed first, so the write from the file has to undo it.
        dialog.names = {(folder / "zeros.bin").string()};
        window.openImage();
        window.writeUnit();
        ASSERT_EQ(w.unit->eeprom(), kZeros);

        dialog.names = {(folder / name).string()};
        window.openImage();
        EXPECT_EQ(ReadFile(folder / "polo.tmp"), kUnit) << "opened from " << name;
        window.writeUnit();
        EXPECT_EQ(log.back(),
                  BoxEntry(MsgStyle::Ok, "", "Writing is finished. Number of errors=0\r\n"));
        EXPECT_EQ(w.unit->eeprom(), kUnit) << "written from " << name;
    }
}
