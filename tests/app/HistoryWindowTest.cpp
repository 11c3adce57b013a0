// The history from the window: what its commands record, File > History...
// opening an entry as the working image, and writing back what a unit held
// before a write that went wrong.
#include "WindowOnSimulatedUnit.h"
#include "app/HistoryDialog.h"
#include "files/HistoryStore.h"
#include "files/ReadBackup.h"
#include "image/HexText.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testing_support;
using seams::MsgStyle;

namespace {
// The entries added to the history since `before` entries were there.
std::vector<files::HistoryEntry> EntriesSince(std::size_t before) {
    // Skips the first `before` entries and any entry marked fromIndex, so only entries that
    // commands recorded during the test are returned.
    const auto log = files::ReadHistory(files::BackupFolder());
    std::vector<files::HistoryEntry> added;
    for (std::size_t i = 0; i < log.entries.size(); ++i) {
        if (i >= before && !log.entries[i].fromIndex) {
            added.push_back(log.entries[i]);
        }
    }
    return added;
}

// Counts every entry, fromIndex ones included, because EntriesSince skips by the same index.
std::size_t HistorySize() {
    return files::ReadHistory(files::BackupFolder()).entries.size();
}

// Gives text such as "write (fast write) done".
std::string CommandOf(const files::HistoryEntry& entry) {
    return entry.command + " (" + entry.reason + ") " + entry.outcome;
}

// Runs `act` on the dialog File > History... opens, then closes it.
void WithHistoryDialog(app::MainWindow& window,
                       const std::function<void(app::HistoryDialog&)>& act) {
    bool acted = false;
    // Queued before the trigger, so it runs only once the dialog's modal loop is processing
    // events. If no History dialog is active it returns, acted stays false and the check below
    // fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<app::HistoryDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        act(*dialog);
        acted = true;
        // Closing the dialog ends its modal loop, so trigger() returns to the test.
        dialog->reject();
    });
    window.historyAction->trigger();
    EXPECT_TRUE(acted) << "no History dialog came up";
}
} // namespace

TEST(HistoryInTheWindow, EveryCommandThatReachedTheUnitIsRecorded) {
    WindowOnSimulatedUnit w;
    const auto before = HistorySize();
    // Selects the fast loader, which is why every entry's loader is "fast" and the write's reason
    // is "fast write".
    w.window->fastLoaderAction->trigger();
    w.window->bootUnit();
    w.window->readUnit();
    auto image = kUnit;
    image[0x10] = 0x57;
    w.window->workImage().replace(image);
    w.window->writeUnit();

    const auto added = EntriesSince(before);
    // A write adds three entries: a read before it, the write itself and a verifying read after
    // it. Boot and the plain read add the other two.
    ASSERT_EQ(added.size(), 5u);
    EXPECT_EQ(CommandOf(added[0]), "boot (boot) done");
    EXPECT_EQ(CommandOf(added[1]), "read (read) done");
    EXPECT_EQ(CommandOf(added[2]), "read (read before write) done");
    EXPECT_EQ(CommandOf(added[3]), "write (fast write) done");
    EXPECT_EQ(CommandOf(added[4]), "read (verifying read) done");
    for (const auto& entry : added) {
        EXPECT_EQ(entry.program, "window");
        EXPECT_EQ(entry.port.name, "COM1");
        EXPECT_EQ(entry.loader, "fast");
    }
    EXPECT_TRUE(added[1].backup.has_value());
    EXPECT_TRUE(added[2].backup.has_value()) << "the read before the write is kept";
    // Only offset 0x10 was changed from what the unit held, so it is the one cell written.
    EXPECT_EQ(added[3].written, std::vector<int>{0x10});
    EXPECT_TRUE(added[3].failed.empty());
    // The hashes chain: the write's before-hash matches the read taken before it, and its
    // after-hash matches the verifying read.
    EXPECT_EQ(added[3].sha256Before, added[2].sha256After);
    EXPECT_EQ(added[3].sha256After, added[4].sha256After);
    EXPECT_EQ(added[3].writtenFrom->name, "polo.tmp");
}

TEST(HistoryInTheWindow, AnEntryOpenedFromTheDialogBecomesTheWorkingImageAndIsShown) {
    WindowOnSimulatedUnit w;
    w.window->bootUnit();
    w.window->readUnit();
    // A ramp the unit does not hold, so opening the read entry visibly changes the working image.
    w.window->workImage().replace(Ramp(256, 0x00));
    w.window->ShowImage();

    WithHistoryDialog(*w.window, [](app::HistoryDialog& dialog) {
        // Newest first: the read.
        auto* entries = dialog.findChild<QTreeWidget*>("entries");
        ASSERT_GT(entries->topLevelItemCount(), 0);
        entries->setCurrentItem(entries->topLevelItem(0));
        auto* open = dialog.findChild<QPushButton*>("openButton");
        ASSERT_TRUE(open->isEnabled());
        open->click();
    });
    EXPECT_EQ(w.window->workImage().bytes(), kUnit);
    std::string shown = image::HexText(kUnit);
    // The view holds no carriage returns, so they are removed from HexText's output before
    // comparing.
    std::erase(shown, '\r');
    EXPECT_EQ(w.window->hexView->toPlainText().toStdString(), shown);
}

TEST(HistoryInTheWindow, AfterCellsThatDidNotProgramWhatTheUnitHeldIsWrittenBackOnRequest) {
    auto setup = WindowOnSimulatedUnit::Unit();
    // The simulated unit will not program cell 0x20.
    setup.stuckCells = {0x20};
    WindowOnSimulatedUnit w(setup);
    w.window->fastLoaderAction->trigger();
    w.window->bootUnit();
    auto image = kUnit;
    image[0x10] = 0x11;
    image[0x20] = 0x22; // stuck: it will not take the byte
    w.window->workImage().replace(image);
    // Cleared so the search below finds only boxes shown by this write.
    w.log.clear();
    // Every question answered OK: "Are you sure?", the offer, its own
    // "Are you sure?".
    w.window->writeUnit();

    const auto offer = std::find_if(w.log.begin(), w.log.end(), [](const std::string& entry) {
        return entry.starts_with(BoxEntry(MsgStyle::OkCancel, "Write",
                                          "Write back what the unit held before?"));
    });
    ASSERT_NE(offer, w.log.end()) << "no offer after a cell that did not program";
    // Offset 0x10 did program, so its old byte coming back shows the write-back took place.
    EXPECT_EQ(w.unit->eeprom(), kUnit) << "cell 0410 is back as it was";
}

TEST(HistoryInTheWindow, NoOfferWhenEveryCellProgrammed) {
    WindowOnSimulatedUnit w;
    w.window->fastLoaderAction->trigger();
    w.window->bootUnit();
    auto image = kUnit;
    image[0x10] = 0x11;
    w.window->workImage().replace(image);
    w.log.clear();
    w.window->writeUnit();
    EXPECT_EQ(std::count_if(w.log.begin(), w.log.end(),
                            [](const std::string& entry) {
                                return entry.find("Write back what the unit held before?") !=
                                       std::string::npos;
                            }),
              0);
    // With every cell programmed, the unit holds the new image and nothing was written back.
    EXPECT_EQ(w.unit->eeprom(), image);
}
