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
std::vector<std::string> OpenSetup(app::Form1& form) {
    emit form.mnuSetup->aboutToShow();
    std::vector<std::string> entries;
    for (QAction* action : form.mnuSetup->actions()) {
        entries.push_back(action->isSeparator()
                              ? "--"
                              : (action->isChecked() ? "*" : "") + action->text().toStdString());
    }
    return entries;
}

QAction* Entry(app::Form1& form, const std::string& startingWith) {
    for (QAction* action : form.mnuSetup->actions()) {
        if (action->text().toStdString().starts_with(startingWith)) {
            return action;
        }
    }
    return nullptr;
}

const std::string kAdapterText = "ttyUSB7 \u2014 FT232R USB UART, FTDI (0403:6001), serial A10K3ZP";
} // namespace

TEST(PortMenu, AListedPortIsChosenWithOneCheckMarkAndBootGoesThroughIt) {
    TempFolder folder;
    SimProcess sim(folder.path(), {"--speed", "50"});
    // COM1 leads nowhere: only the listed port reaches the unit.
    WindowOnLine window((folder / "no-port").string(), folder / "polo.tmp");
    window.portList.listed = {Adapter("ttyUSB7", sim.device())};

    EXPECT_EQ(OpenSetup(*window.form),
              (std::vector<std::string>{"*COM1", "COM2", "--", kAdapterText, "--", "Fast loader"}));
    Entry(*window.form, "ttyUSB7")->trigger();
    EXPECT_EQ(
        OpenSetup(*window.form),
        (std::vector<std::string>{"COM1", "COM2", "--", "*" + kAdapterText, "--", "Fast loader"}));

    window.form->cmdBoot_Click();
    EXPECT_EQ(window.log.back(), BoxEntry(MsgStyle::Information, "", "MCU is ready"));
    EXPECT_TRUE(window.form->cmdRead->isEnabled());

    window.form->mnuCom2->trigger();
    EXPECT_EQ(OpenSetup(*window.form),
              (std::vector<std::string>{"COM1", "*COM2", "--", kAdapterText, "--", "Fast loader"}));
    window.form->close();
}

TEST(PortMenu, TheListIsReadAfreshAtEveryOpeningAndAVanishedChoiceSaysSoWhenUsed) {
    TempFolder folder;
    WriteFile(folder / "ttyACM0", {});
    WindowOnLine window((folder / "no-port").string(), folder / "polo.tmp");
    EXPECT_EQ(OpenSetup(*window.form),
              (std::vector<std::string>{"*COM1", "COM2", "--", "Fast loader"}))
        << "no ports, no list";

    // An adapter plugged in while the programmer runs.
    device::PortInfo bare;
    bare.name = "ttyACM0";
    bare.device = (folder / "ttyACM0").string();
    window.portList.listed = {bare};
    EXPECT_EQ(OpenSetup(*window.form),
              (std::vector<std::string>{"*COM1", "COM2", "--", "ttyACM0", "--", "Fast loader"}));
    Entry(*window.form, "ttyACM0")->trigger();

    // ... and pulled out again.
    window.portList.listed.clear();
    std::filesystem::remove(folder / "ttyACM0");
    EXPECT_EQ(OpenSetup(*window.form),
              (std::vector<std::string>{"COM1", "COM2", "--", "Fast loader"}));
    window.form->cmdBoot_Click();
    ASSERT_FALSE(window.log.empty());
    EXPECT_EQ(window.log.back(),
              BoxEntry(MsgStyle::Critical, "Boot",
                       "Cannot open " + bare.device +
                           ": there is no such device. Check that the adapter is plugged in and "
                           "choose a port that is there: the Setup menu lists them (torvenctl "
                           "ports on the command line)."));
    EXPECT_FALSE(window.form->cmdRead->isEnabled());
    EXPECT_EQ(window.portList.reads, 3) << "read once at each opening";
    window.form->close();
}

TEST(PortMenu, AnAmpersandInADescriptionIsShownAsItIs) {
    TempFolder folder;
    WindowOnLine window((folder / "no-port").string(), folder / "polo.tmp");
    device::PortInfo port;
    port.name = "ttyUSB0";
    port.device = "/dev/ttyUSB0";
    port.description = "Serial & Co adapter";
    window.portList.listed = {port};
    OpenSetup(*window.form);
    QAction* entry = Entry(*window.form, "ttyUSB0");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().toStdString(), "ttyUSB0 \u2014 Serial && Co adapter");
    EXPECT_EQ(QAction(entry->text()).iconText().toStdString(),
              "ttyUSB0 \u2014 Serial & Co adapter");
    window.form->close();
}
