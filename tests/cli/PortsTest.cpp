// torvenctl ports: the serial ports the system reports, through the same list
// the window's Setup menu reads, with all the system knows of each.
#include "cli/Session.h"
#include "device/InterruptedWriteFolder.h"
#include "device/PortIdentity.h"
#include "support/FakePortList.h"
#include "support/ScriptedLink.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace testing_support;

namespace {
// The devices stand in the call's own folder, "dev/ttyUSB0" and the like,
// with udev's links to them in "dev/serial/by-id".
struct PortsCall {
    TempFolder folder;
    std::vector<std::string> log;
    ScriptedLink link{log};
    device::InterruptedWriteFolder interrupted{folder / "notes"};
    FakePortList portList;
    device::BootedLoadersInMemory booted;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;

    PortsCall() { std::filesystem::create_directories(byId()); }

    std::filesystem::path byId() const { return folder / "dev/serial/by-id"; }

    // A port whose device is a file of the folder; only its names are set.
    device::PortInfo port(const std::string& name) {
        const auto device = folder / "dev" / name;
        WriteFile(device, {});
        device::PortInfo info;
        info.name = name;
        info.device = device.string();
        return info;
    }

    void addLink(const std::string& name, const std::string& to) {
        std::filesystem::create_symlink("../../" + to, byId() / name);
    }

    cli::ExitStatus run() {
        const cli::Arguments arguments = cli::ParseArguments({"ports"});
        cli::Session session(arguments, link, link, {in, out, err, false, false},
                             {interrupted, folder / "backups", portList, booted, byId()});
        return session.run();
    }
};
} // namespace

TEST(TorvenctlPorts, EachPortWithAllTheSystemKnowsOfIt) {
    PortsCall call;
    auto adapter = call.port("ttyUSB0");
    adapter.description = "FT232R USB UART";
    adapter.manufacturer = "FTDI";
    adapter.vendorId = 0x0403;
    adapter.productId = 0x6001;
    adapter.serialNumber = "A10K3ZP";
    call.addLink("usb-FTDI_FT232R_USB_UART_A10K3ZP-if00-port0", "ttyUSB0");
    // Nothing but its name: an on-board port.
    const auto onBoard = call.port("ttyS0");
    // Ids, but no description or maker, and a link of its own.
    auto bare = call.port("ttyACM0");
    bare.vendorId = 0x2341;
    bare.productId = 0x0043;
    call.addLink("usb-2341_0043-if00", "ttyACM0");
    // A name the program knows nothing of.
    const auto unknown = call.port("ttyXRUSB0");
    call.portList.listed = {adapter, onBoard, bare, unknown};

    EXPECT_EQ(call.run(), cli::ExitStatus::Ok);
    const std::string byId = call.byId().string() + "/";
    EXPECT_EQ(call.out.str(), adapter.device +
                                  "\n"
                                  "  description     FT232R USB UART\n"
                                  "  manufacturer    FTDI\n"
                                  "  vendor:product  0403:6001\n"
                                  "  serial number   A10K3ZP\n"
                                  "  by-id link      " +
                                  byId + "usb-FTDI_FT232R_USB_UART_A10K3ZP-if00-port0\n\n" +
                                  onBoard.device +
                                  "\n"
                                  "  description     none reported; by its name, a serial port "
                                  "of the PC itself\n\n" +
                                  bare.device +
                                  "\n"
                                  "  description     none reported; by its name, a USB device "
                                  "of the modem class\n"
                                  "  vendor:product  2341:0043\n"
                                  "  by-id link      " +
                                  byId + "usb-2341_0043-if00\n\n" + unknown.device +
                                  "\n"
                                  "  description     none reported\n");
    EXPECT_EQ(call.err.str(), "");
    EXPECT_EQ(call.link.opens, 0) << "listing touches no port";
}

TEST(TorvenctlPorts, NoneIsSaidPlainly) {
    PortsCall call;
    EXPECT_EQ(call.run(), cli::ExitStatus::Ok);
    EXPECT_EQ(call.out.str(), "no serial ports found\n");
}

TEST(TorvenctlPorts, WorkEvenWhileAnUnfinishedWriteIsNoted) {
    PortsCall call;
    const image::Status noted = call.interrupted.begin(call.link.port().device);
    ASSERT_TRUE(noted) << noted.reason();
    EXPECT_EQ(call.run(), cli::ExitStatus::Ok);
    EXPECT_EQ(call.out.str(), "no serial ports found\n");
}

TEST(PortLinks, OnlyTheLinksThatLeadToTheDeviceTheirOwnWay) {
    PortsCall call;
    const auto usb0 = call.port("ttyUSB0");
    call.port("ttyUSB1");
    call.addLink("usb-B-port0", "ttyUSB0");
    call.addLink("usb-A-port0", "ttyUSB0");
    call.addLink("usb-C-port0", "ttyUSB1");
    call.addLink("usb-gone-port0", "ttyUSB9"); // dangling: its adapter was pulled
    WriteFile(call.byId() / "not-a-link", {});
    // The device named through a link of its own leads to the same links.
    std::filesystem::create_symlink(usb0.device, call.folder / "alias");
    const std::vector<std::filesystem::path> expected{call.byId() / "usb-A-port0",
                                                      call.byId() / "usb-B-port0"};
    EXPECT_EQ(device::LinksTo(call.byId(), usb0.device), expected);
    EXPECT_EQ(device::LinksTo(call.byId(), (call.folder / "alias").string()), expected);
    EXPECT_TRUE(device::LinksTo(call.folder / "no-such-folder", usb0.device).empty())
        << "no USB serial device plugged in";
    EXPECT_TRUE(device::LinksTo(call.byId(), (call.folder / "dev/ttyUSB9").string()).empty());
}
