// Which loader runs on a port's unit, as the window and torvenctl share it:
// a fast Boot through the folder, a standard one only within the program.
#include "device/BootedLoaders.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

using device::Loader;

TEST(BootedLoaderFolder, AFastBootIsSharedAndTheLatestBootWins) {
    testing_support::TempFolder folder;
    device::BootedLoaderFolder window(folder / "fast-loader");
    device::BootedLoaderFolder torvenctl(folder / "fast-loader");
    const std::string port = "/dev/ttyUSB0";

    EXPECT_EQ(window.find(port), std::nullopt) << "no Boot known";
    window.remember(port, Loader::Standard);
    EXPECT_EQ(window.find(port), Loader::Standard);
    EXPECT_EQ(torvenctl.find(port), std::nullopt) << "another program's standard Boot";
    EXPECT_EQ(window.find("/dev/ttyUSB1"), std::nullopt) << "another port";

    torvenctl.remember(port, Loader::Fast);
    EXPECT_EQ(window.find(port), Loader::Fast) << "the other program booted it since";
    EXPECT_EQ(torvenctl.find(port), Loader::Fast);

    torvenctl.remember(port, std::nullopt); // reset: nothing runs
    EXPECT_EQ(torvenctl.find(port), std::nullopt);
    EXPECT_EQ(window.find(port), Loader::Standard) << "the window's own last Boot";
}
