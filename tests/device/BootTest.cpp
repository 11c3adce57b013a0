/*
 * Runs the Boot command against DeviceFixture's scripted link and its recorded log. Silence ends
 * after two seconds of the link's elapsed time. The port opened is the one selected. A port that
 * fails to open logs the open, resets progress, shows a critical box, clears the status and
 * disables the commands, all without sending a byte.
 */
#include "support/DeviceFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;
using seams::MsgStyle;

TEST(Boot, SilenceTimesOutAfterTwoSeconds) {
    DeviceFixture f;
    EXPECT_EQ(f.commands.Boot(), device::Outcome::Silent);
    EXPECT_EQ(f.link.elapsed(), 2s);
}

TEST(Boot, OpensThePortTheSetupMenuChose) {
    DeviceFixture f;
    f.link.select({"COM2", "/dev/scripted2"});
    f.commands.Boot();
    EXPECT_EQ(f.log.front(), "open COM2");
}

TEST(Boot, APortThatCannotBeOpenedSendsNothingAndSaysWhy) {
    DeviceFixture f;
    f.window.deviceCommandsEnabled = true;
    f.window.setStatusText("MCU ready");
    // Cleared so that the comparison below holds only what Boot itself logged.
    f.log.clear();
    f.link.openFailure = "Permission denied";
    EXPECT_EQ(f.commands.Boot(), device::Outcome::PortFailed);
    EXPECT_EQ(f.log, (std::vector<std::string>{
                         "open COM1", "progress 0",
                         BoxEntry(MsgStyle::Critical, "Boot",
                                  "Cannot open COM1 (/dev/unit1): Permission denied"),
                         "status ", "enabled 0"}));
    EXPECT_EQ(f.window.statusText, "") << "no \"MCU ready\" left beside disabled commands";
    EXPECT_TRUE(f.link.sent.empty());
}
