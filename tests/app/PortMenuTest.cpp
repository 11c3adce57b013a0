// The Setup menu's list of the ports the system reports, through the real
// window and serial class: a listed port leads to a pseudo-terminal served by
// the simulated microcontroller.
#include "support/SimProcess.h"
#include "support/TempFolder.h"
#include "support/WindowOnLine.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace testing_support;
using seams::MsgStyle;

namespace {
// Builds a port record filled as a USB serial adapter reports itself, so that its menu entry
// carries the name, description, maker, ids and serial number. Only the device path varies: in the
// first test it is the simulator's pseudo-terminal.
device::PortInfo Adapter(const std::string& name, const std::string& device) {
    device::PortInfo port;
    port.name = name;
    port.device = device;
    port.description = "FT232R USB UART";
    port.manufacturer = "FTDI";
    port.vendorId = 0x0403;
    port.productId = 0x6001;
    port.serialNumber = "A10K3ZP";
    return port;
}

// The Setup menu as the user sees it on opening it: each entry's text, with
// "*" in front of the checked one and "--" for a separator.
std::vector<std::string> OpenSetup(app::MainWindow& window) {
    // Emitting aboutToShow runs what the window does when the menu opens. These tests show that
    // this reads the port list and rebuilds the entries; without the emit, the entries of the
    // previous opening would be read.
    emit window.setupMenu->aboutToShow();
    std::vector<std::string> entries;
    for (QAction* action : window.setupMenu->actions()) {
        entries.push_back(action->isSeparator()
                              ? "--"
                              : (action->isChecked() ? "*" : "") + action->text().toStdString());
    }
    return entries;
}

// Returns the first Setup entry whose text begins with the prefix, or null if none does. The first
// two tests dereference the result directly, so they rely on OpenSetup having just filled the
// menu.
QAction* Entry(app::MainWindow& window, const std::string& startingWith) {
    for (QAction* action : window.setupMenu->actions()) {
        if (action->text().toStdString().starts_with(startingWith)) {
            return action;
        }
    }
    return nullptr;
}

// The entry expected for Adapter("ttyUSB7", ...): the name, an em dash, the description and maker,
// the vendor and product ids as four hex digits each, then the serial number.
const std::string kAdapterText = "ttyUSB7 \u2014 FT232R USB UART, FTDI (0403:6001), serial A10K3ZP";
} // namespace

TEST(PortMenu, AListedPortIsChosenWithOneCheckMarkAndBootGoesThroughIt) {
    TempFolder folder;
    SimProcess sim(folder.path(), {"--speed", "50"});
    // COM1 leads nowhere: only the listed port reaches the unit.
    WindowOnLine w((folder / "no-port").string(), folder / "polo.tmp");
    // The adapter's device is the simulator's pseudo-terminal, so a boot through this entry
    // reaches the simulated unit and not the COM1 path.
    w.portList.listed = {Adapter("ttyUSB7", sim.device())};

    EXPECT_EQ(OpenSetup(*w.window),
              (std::vector<std::string>{"*COM1", "COM2", "--", kAdapterText, "--", "Fast loader"}));
    // Choosing the listed port moves the single check mark from COM1 to it, as the second reading
    // of the menu shows.
    Entry(*w.window, "ttyUSB7")->trigger();
    EXPECT_EQ(
        OpenSetup(*w.window),
        (std::vector<std::string>{"COM1", "COM2", "--", "*" + kAdapterText, "--", "Fast loader"}));

    // bootUnit goes through the checked port. The "MCU is ready" box and the enabled Read button
    // show that the simulator answered.
    w.window->bootUnit();
    EXPECT_EQ(w.log.back(), BoxEntry(MsgStyle::Information, "", "MCU is ready"));
    EXPECT_TRUE(w.window->readButton->isEnabled());

    // Choosing COM2 takes the mark back to a fixed port, while the adapter stays listed.
    w.window->com2Action->trigger();
    EXPECT_EQ(OpenSetup(*w.window),
              (std::vector<std::string>{"COM1", "*COM2", "--", kAdapterText, "--", "Fast loader"}));
    w.window->close();
}

TEST(PortMenu, TheListIsReadAfreshAtEveryOpeningAndAVanishedChoiceSaysSoWhenUsed) {
    TempFolder folder;
    // An empty file is placed at the path the listed port will name; removing it later is what
    // makes the open fail with "no such device".
    WriteFile(folder / "ttyACM0", {});
    WindowOnLine w((folder / "no-port").string(), folder / "polo.tmp");
    EXPECT_EQ(OpenSetup(*w.window),
              (std::vector<std::string>{"*COM1", "COM2", "--", "Fast loader"}))
        << "no ports, no list";

    // An adapter plugged in while the programmer runs.
    device::PortInfo bare;
    bare.name = "ttyACM0";
    bare.device = (folder / "ttyACM0").string();
    // The fake list changes between openings, and the next OpenSetup shows the new entry at once,
    // so the list must be read again at each opening.
    w.portList.listed = {bare};
    EXPECT_EQ(OpenSetup(*w.window),
              (std::vector<std::string>{"*COM1", "COM2", "--", "ttyACM0", "--", "Fast loader"}));
    Entry(*w.window, "ttyACM0")->trigger();

    // ... and pulled out again.
    w.portList.listed.clear();
    // Both the list entry and its file are gone, so the menu drops the entry and shows no port
    // checked. The window still boots through the vanished choice and reports it in a Critical
    // box.
    std::filesystem::remove(folder / "ttyACM0");
    EXPECT_EQ(OpenSetup(*w.window),
              (std::vector<std::string>{"COM1", "COM2", "--", "Fast loader"}));
    w.window->bootUnit();
    ASSERT_FALSE(w.log.empty());
    EXPECT_EQ(w.log.back(),
              BoxEntry(MsgStyle::Critical, "Boot",
                       "Cannot open " + bare.device +
                           ": there is no such device. Check that the adapter is plugged in and "
                           "choose a port that is there: the Setup menu lists them (torvenctl "
                           "ports on the command line)."));
    // The failed boot leaves Read disabled.
    EXPECT_FALSE(w.window->readButton->isEnabled());
    // Three OpenSetup calls in this test, hence three reads of the list.
    EXPECT_EQ(w.portList.reads, 3) << "read once at each opening";
    w.window->close();
}

TEST(PortMenu, AnAmpersandInADescriptionIsShownAsItIs) {
    TempFolder folder;
    WindowOnLine w((folder / "no-port").string(), folder / "polo.tmp");
    device::PortInfo port;
    port.name = "ttyUSB0";
    port.device = "/dev/ttyUSB0";
    // Qt takes an "&" in a menu text as marking an access key, so the entry has to escape it.
    port.description = "Serial & Co adapter";
    w.portList.listed = {port};
    OpenSetup(*w.window);
    QAction* entry = Entry(*w.window, "ttyUSB0");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().toStdString(), "ttyUSB0 \u2014 Serial && Co adapter");
    // iconText strips Qt's access-key marks, turning "&&" back into "&", which gives the text as
    // it appears on screen.
    EXPECT_EQ(QAction(entry->text()).iconText().toStdString(),
              "ttyUSB0 \u2014 Serial & Co adapter");
    w.window->close();
}
