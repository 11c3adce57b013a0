// The system's ports read again only when the folders a port's coming or
// going changes have changed.
#include "device/CachedPorts.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {
device::PortInfo Port(const char* device) {
    device::PortInfo port;
    port.device = device;
    return port;
}

struct CountingPorts : device::PortList {
    int reads = 0;
    std::vector<device::PortInfo> list;
    std::vector<device::PortInfo> ports() override {
        ++reads;
        return list;
    }
};
} // namespace

TEST(CachedPorts, AsksTheSystemAgainOnlyWhenAWatchedFolderChanged) {
    testing_support::TempFolder dev;
    testing_support::TempFolder byId;
    CountingPorts system;
    system.list = {Port("/dev/ttyUSB0")};
    device::CachedPorts cached(system, {dev.path(), byId.path()});
    const auto touch = [](const std::filesystem::path& folder, int seconds) {
        std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() +
                                                     std::chrono::seconds(seconds));
    };

    EXPECT_EQ(cached.ports().size(), 1u);
    EXPECT_EQ(cached.ports().size(), 1u);
    EXPECT_EQ(system.reads, 1) << "nothing changed";

    // An adapter plugged in: its node appears, the folder's time moves on.
    system.list.push_back(Port("/dev/ttyUSB1"));
    touch(dev.path(), 1);
    EXPECT_EQ(cached.ports().size(), 2u);
    EXPECT_EQ(system.reads, 2);
    cached.ports();
    EXPECT_EQ(system.reads, 2);

    // Its stable name appearing alone counts too.
    touch(byId.path(), 2);
    cached.ports();
    EXPECT_EQ(system.reads, 3);
}
