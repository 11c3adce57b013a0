// The History dialog: the entries newest first, narrowed by port and
// command; the chosen entry in full with the map of where its image differs
// from the working image; and its image handed to the window's callbacks.
#include "app/HistoryDialog.h"

#include "files/HistoryFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
using Bytes = std::vector<std::uint8_t>;

// One call the dialog made to an action callback: the action's name, the entry id it was given and
// the image bytes it was handed.
struct Handed {
    std::string action;
    std::string id;
    Bytes bytes;
};

// A bench's history: a read kept before the history began on the PC's port,
// a read on it, a write through an adapter, and a read on the adapter; and a
// working image each read's image differs from in a few cells.
struct Bench {
    HistoryFolder folder;
    // The working image the map compares against; onPc and onAdapter start as copies of it and the
    // constructor changes a few of their cells.
    Bytes working = Ramp(256, 0x20);
    Bytes onPc = working;
    Bytes onAdapter = working;
    // Ids returned when the entries are written; the tests find and compare list rows by these.
    std::string pcRead;
    std::string write;
    std::string adapterRead;
    // Every callback call, in order; a test that clicks one button expects exactly one entry here.
    std::vector<Handed> handed;
    // Built last in the constructor, after all four entries are in the folder, so its first
    // listing already shows them.
    std::unique_ptr<app::HistoryDialog> dialog;

    Bench() {
        // With 16 cells to a map row, offset 0x10 is row 1 column 0 ("1,0=EE"); 0x33 gives "3,3"
        // and 0xFF gives "15,15".
        onPc[0x10] = 0xEE;
        onAdapter[0x33] = 0x00;
        onAdapter[0xFF] = 0x5A;
        // Kept straight into the backups folder rather than through a command, so the list shows
        // it with the id "i1". Its port string becomes a port filter choice of its own, apart from
        // "/dev/ttyS0".
        files::KeepBackup(folder.backups, Ramp(256), "COM1 (/dev/ttyS0)", kNoonMay1 - 48h);
        // The times run from -48h through -24h and noon to +1h, which fixes the newest-first order
        // the first test expects.
        pcRead = folder.keepRead("/dev/ttyS0", kNoonMay1 - 24h, onPc);
        // A write entry with no image of its own; choosing it shows "This command kept no image."
        // and leaves the buttons off.
        write = folder.append(CommandEntry("/dev/ttyUSB0", kNoonMay1, files::history::kWrite,
                                           files::history::kWrite));
        adapterRead = folder.keepRead("/dev/ttyUSB0", kNoonMay1 + 1h, onAdapter);
        // Each call makes a callback that records its action's name; they are passed in the order
        // open, save, write.
        auto hand = [this](const char* action) {
            return [this, action](const std::string& id, const Bytes& bytes) {
                handed.push_back({action, id, bytes});
            };
        };
        dialog = std::make_unique<app::HistoryDialog>(
            folder.backups, working,
            app::HistoryActions{hand("open"), hand("save"), hand("write")});
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only return from void
    // functions, so a missing widget is reported and null is returned.
    template <typename Widget> Widget* child(const char* name) {
        auto* widget = dialog->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Column 0 holds the entry id; rows are read top to bottom, as the dialog shows them.
    std::vector<std::string> listedIds() {
        std::vector<std::string> ids;
        auto* list = child<QTreeWidget>("entries");
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            ids.push_back(list->topLevelItem(row)->text(0).toStdString());
        }
        return ids;
    }

    // An exact match in column 0 must find one row only. Setting the current item is what the
    // dialog reacts to with its details, map and buttons.
    void choose(const std::string& id) {
        auto* list = child<QTreeWidget>("entries");
        const auto found = list->findItems(QString::fromStdString(id), Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1) << id;
        list->setCurrentItem(found.front());
    }

    // The map's cells that are not "..", as "row,column=text".
    std::vector<std::string> markedCells() {
        // Cells equal to the working image read "..", so only differing cells are collected. Each
        // cell is expected to have an item.
        std::vector<std::string> marked;
        auto* map = child<QTableWidget>("map");
        for (int row = 0; row < map->rowCount(); ++row) {
            for (int column = 0; column < map->columnCount(); ++column) {
                const QString text = map->item(row, column)->text();
                if (text != "..") {
                    marked.push_back(std::to_string(row) + "," + std::to_string(column) + "=" +
                                     text.toStdString());
                }
            }
        }
        return marked;
    }

    std::string details() { return child<QPlainTextEdit>("details")->toPlainText().toStdString(); }

    std::string mapCaption() { return child<QLabel>("mapCaption")->text().toStdString(); }

    // The three buttons are expected to switch together, so save and write are checked against
    // open and only open's state is returned.
    bool buttonsEnabled() {
        const bool open = child<QPushButton>("openButton")->isEnabled();
        EXPECT_EQ(child<QPushButton>("saveButton")->isEnabled(), open);
        EXPECT_EQ(child<QPushButton>("writeButton")->isEnabled(), open);
        return open;
    }
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
} // namespace

// Row 1 is the write: column 3 is its port, 4 its command and 6 its outcome. With nothing chosen,
// details are empty and the buttons are off.
TEST(HistoryDialog, ListsTheEntriesNewestFirstWithNoneChosen) {
    Bench bench;
    EXPECT_EQ(bench.listedIds(),
              (std::vector<std::string>{bench.adapterRead, bench.write, bench.pcRead, "i1"}));
    auto* list = bench.child<QTreeWidget>("entries");
    const QTreeWidgetItem* write = list->topLevelItem(1);
    EXPECT_EQ(write->text(3), "/dev/ttyUSB0");
    EXPECT_EQ(write->text(4), "write");
    EXPECT_EQ(write->text(6), "0 written, 0 failed");
    EXPECT_EQ(list->topLevelItem(0)->text(7), "kept");
    EXPECT_EQ(bench.details(), "");
    EXPECT_FALSE(bench.buttonsEnabled());
}

TEST(HistoryDialog, ChoosingAnEntryShowsItsDetailsAndWhereItDiffers) {
    Bench bench;
    bench.choose(bench.pcRead);
    EXPECT_TRUE(Contains(bench.details(), "Entry:         " + bench.pcRead + "\n"));
    EXPECT_TRUE(Contains(bench.details(), "Port:          device /dev/ttyS0\n"));
    // Only offset 0x10 differs for the PC read, so one cell is marked and the caption counts 1
    // byte of 256.
    EXPECT_EQ(bench.markedCells(), std::vector<std::string>{"1,0=EE"});
    EXPECT_EQ(bench.mapCaption(),
              "The entry's image where it differs from the working image: 1 byte of 256.");
    EXPECT_TRUE(bench.buttonsEnabled());

    bench.choose(bench.adapterRead);
    EXPECT_TRUE(Contains(bench.details(), "Port:          device /dev/ttyUSB0\n"));
    EXPECT_EQ(bench.markedCells(), (std::vector<std::string>{"3,3=00", "15,15=5A"}));

    // The same entry against another working image.
    bench.dialog->setWorkingImage(bench.onAdapter);
    // The working image now equals the adapter read's image, so no cell differs and the caption
    // says 0 bytes.
    EXPECT_TRUE(bench.markedCells().empty());
    EXPECT_EQ(bench.mapCaption(),
              "The entry's image where it differs from the working image: 0 bytes of 256.");
}

TEST(HistoryDialog, AnEntryWithoutItsImageSaysWhyAndOffersNothing) {
    Bench bench;
    bench.choose(bench.write);
    EXPECT_TRUE(Contains(bench.details(), "Command:       write\n"));
    EXPECT_FALSE(bench.buttonsEnabled());
    EXPECT_EQ(bench.mapCaption(), "This command kept no image.");
    auto* map = bench.child<QTableWidget>("map");
    EXPECT_EQ(map->item(0, 0)->text(), "");

    // The backup file's path is the backups folder joined with the name the pcRead entry records
    // for its backup.
    const auto backup = bench.folder.backups /
                        files::FindHistoryEntry(bench.folder.read(), bench.pcRead)->backup->name;
    std::filesystem::remove(backup);
    // Reload rereads the folder, so the entry is still listed but its image can no longer be
    // opened; the caption carries the error text.
    bench.dialog->reload();
    bench.choose(bench.pcRead);
    EXPECT_FALSE(bench.buttonsEnabled());
    EXPECT_EQ(bench.mapCaption(), "Cannot open " + backup.string() + ": No such file or directory");
    // The write button is disabled, so the click hands nothing to the callback.
    QTest::mouseClick(bench.child<QPushButton>("writeButton"), Qt::LeftButton);
    EXPECT_TRUE(bench.handed.empty());
}

TEST(HistoryDialog, EachButtonHandsTheChosenEntrysImageToItsCallback) {
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"openButton", "open"}, {"saveButton", "save"}, {"writeButton", "write"}};
    for (const auto& [button, action] : buttons) {
        // A fresh Bench for each button, so handed holds only that click's call.
        Bench bench;
        bench.choose(bench.pcRead);
        // Choosing twice checks that the entry chosen last is the one whose id and image are
        // handed.
        bench.choose(bench.adapterRead);
        QTest::mouseClick(bench.child<QPushButton>(button), Qt::LeftButton);
        ASSERT_EQ(bench.handed.size(), 1u) << button;
        EXPECT_EQ(bench.handed[0].action, action);
        EXPECT_EQ(bench.handed[0].id, bench.adapterRead);
        EXPECT_EQ(bench.handed[0].bytes, bench.onAdapter) << button;
    }
}

TEST(HistoryDialog, FiltersNarrowTheListByPortAndCommand) {
    Bench bench;
    auto* ports = bench.child<QComboBox>("portFilter");
    auto* commands = bench.child<QComboBox>("commandFilter");
    QStringList portChoices;
    for (int i = 0; i < ports->count(); ++i) {
        portChoices << ports->itemText(i);
    }
    EXPECT_EQ(portChoices,
              (QStringList{"All ports", "/dev/ttyS0", "/dev/ttyUSB0", "COM1 (/dev/ttyS0)"}));

    bench.choose(bench.adapterRead);
    // Only the adapter's entries stay listed. adapterRead is among them and remains chosen.
    ports->setCurrentText("/dev/ttyUSB0");
    EXPECT_EQ(bench.listedIds(), (std::vector<std::string>{bench.adapterRead, bench.write}));
    EXPECT_TRUE(Contains(bench.details(), "Entry:         " + bench.adapterRead + "\n"))
        << "the chosen entry stays chosen while it is listed";

    // The write filter hides adapterRead, so the choice is cleared along with its details and
    // buttons.
    commands->setCurrentText("write");
    EXPECT_EQ(bench.listedIds(), std::vector<std::string>{bench.write});
    EXPECT_EQ(bench.details(), "") << "an entry no longer listed is no longer chosen";
    EXPECT_FALSE(bench.buttonsEnabled());

    ports->setCurrentIndex(0);
    commands->setCurrentText("read");
    // Index 0 is "All ports". The read filter also lists "i1", so the kept backup counts as a
    // read.
    EXPECT_EQ(bench.listedIds(), (std::vector<std::string>{bench.adapterRead, bench.pcRead, "i1"}));
}
