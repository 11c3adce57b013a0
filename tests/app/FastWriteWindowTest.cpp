// The window's "Fast loader": BOOT sends it, and after such a BOOT WRITE
// programs only the cells that differ, in frames, and keeps both of its
// reads, against the simulated microcontroller running the real loaders in
// simulated time. The tick chooses what the next BOOT sends, nothing more.
#include "WindowOnSimulatedUnit.h"
#include "files/ReadBackup.h"
#include "support/FakeFileDialog.h"
#include "support/FakePortList.h"
#include "support/Recorder.h"
#include "support/TempFolder.h"
#include "support/UnitOnLine.h"

#include <QAction>
#include <QPushButton>

#include <algorithm>
#include <gtest/gtest.h>

using namespace testing_support;
using seams::MsgStyle;

namespace {

std::size_t BackupCount() {
    std::error_code error;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(files::BackupFolder(), error)) {
        count += entry.path().extension() == ".bin" ? 1 : 0;
    }
    return count;
}
} // namespace

TEST(FastWriteWindow, WritesOnlyTheCellsThatDifferAndKeepsBothReads) {
    WindowOnSimulatedUnit w;
    w.window->fastLoaderAction->trigger();
    w.window->bootUnit();
    ASSERT_EQ(w.log.back(), BoxEntry(MsgStyle::Information, "", "MCU is ready"));
    auto image = kUnit;
    image[0x03] = 0x11;
    image[0x52] = 0x57; // a command byte as data
    image[0xFE] = 0x00;
    w.window->workImage().replace(image);
    const std::size_t backups = BackupCount();
    w.log.clear();

    w.window->writeUnit();
    // The report's first lines, then where what the unit held before and
    // holds now is kept.
    EXPECT_TRUE(w.log.back().starts_with(
        BoxEntry(MsgStyle::Ok, "",
                 "Writing is finished. Number of errors=0\r\n\r\n3 cells written: 0403 0452 "
                 "04FE\r\nBefore the write the unit held what is kept in ")))
        << w.log.back();
    EXPECT_EQ(w.unit->eeprom(), image);
    // "R", the identification, three framed cells, "R": no full Write.
    EXPECT_EQ(w.sends(), 1 + 6 + 3 * 9 + 1);
    EXPECT_EQ(BackupCount(), backups + 2);
    EXPECT_TRUE(w.window->writeButton->isEnabled());
}

TEST(FastWriteWindow, AfterAFastBootWriteGoesInFramesWhateverTheTickSaysNow) {
    WindowOnSimulatedUnit w;
    w.window->fastLoaderAction->trigger();
    w.window->bootUnit();
    w.window->fastLoaderAction->trigger(); // unticked again: the next BOOT is standard
    auto image = kUnit;
    image[0x40] = 0x57;
    w.window->workImage().replace(image);
    w.log.clear();
    w.window->writeUnit();
    // The fast loader has no "W": a full Write would get no echo at all.
    EXPECT_EQ(w.sends(), 1 + 6 + 9 + 1);
    EXPECT_EQ(w.unit->eeprom(), image);
}

TEST(FastWriteWindow, AfterAStandardBootTheTickOnlyChoosesTheNextBoot) {
    WindowOnSimulatedUnit w;
    w.window->bootUnit(); // the standard loader
    w.window->fastLoaderAction->trigger();
    auto image = kUnit;
    image[0x40] = 0x00;
    w.window->workImage().replace(image);
    w.log.clear();

    w.window->writeUnit();
    EXPECT_EQ(w.sends(), 1 + 256) << "the full Write, with no identification";
    EXPECT_EQ(w.unit->eeprom(), image);
    EXPECT_EQ(w.log.back(),
              BoxEntry(MsgStyle::Ok, "", "Writing is finished. Number of errors=0\r\n"));
}

TEST(FastWriteWindow, UncheckedWriteIsTheFullWriteAsEver) {
    WindowOnSimulatedUnit w;
    w.window->bootUnit();
    w.window->workImage().replace(Ramp(256, 0x10));
    w.log.clear();
    w.window->writeUnit();
    EXPECT_EQ(w.sends(), 1 + 256) << "no read before or after, no identification";
    EXPECT_EQ(w.unit->eeprom(), Ramp(256, 0x10));
}
