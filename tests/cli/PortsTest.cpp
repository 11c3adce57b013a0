// torvenctl ports: the serial ports the system reports, one a line, through
// the same list the window's Setup menu reads.
#include "cli/Session.h"
#include "device/InterruptedWriteFolder.h"
#include "support/FakePortList.h"
#include "support/ScriptedLink.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace testing_support;

namespace {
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

    cli::ExitStatus run() {
        const cli::Arguments arguments = cli::ParseArguments({"ports"});
        cli::Session session(arguments, link, link, {in, out, err, false, false},
                             {interrupted, folder / "backups", portList, booted});
        return session.run();
    }
};
} // namespace

TEST(TorvenctlPorts, OnePortALineDevicePathFirst) {
    PortsCall call;
    device::PortInfo adapter;
    adapter.name = "ttyUSB0";
    adapter.device = "/dev/ttyUSB0";
    adapter.description = "FT232R USB UART";
    adapter.manufacturer = "FTDI";
    adapter.vendorId = 0x0403;
    adapter.productId = 0x6001;
    adapter.serialNumber = "A10K3ZP";
    device::PortInfo onBoard;
    onBoard.name = "ttyS0";
    onBoard.device = "/dev/ttyS0";
    call.portList.listed = {adapter, onBoard};
    EXPECT_EQ(call.run(), cli::ExitStatus::Ok);
    EXPECT_EQ(call.out.str(),
              "/dev/ttyUSB0  FT232R USB UART, FTDI (0403:6001), serial A10K3ZP\n/dev/ttyS0\n");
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
    std::string reason;
    ASSERT_TRUE(call.interrupted.begin(call.link.port().device, reason)) << reason;
    EXPECT_EQ(call.run(), cli::ExitStatus::Ok);
    EXPECT_EQ(call.out.str(), "no serial ports found\n");
}
