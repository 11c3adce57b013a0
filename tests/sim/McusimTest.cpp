#include "DevicePatterns.h"
#include "PtyClient.h"
#include "device/BootLoaderImage.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace sim::test {
namespace {

// Fast enough that a whole Write is over in about a second of wall time.
const std::string kTestSpeed = "500";
// How long to wait for each byte: only a device that has stopped answering
// runs out of it. Where nothing is to come, a staged hang-up ends the wait.
constexpr std::chrono::seconds kPatience{10};

using testing_support::ReadFile;
using testing_support::RunSimToEnd;
using testing_support::SimEnded;
using testing_support::SimProcess;
using testing_support::TempFolder;
using testing_support::WaitFor;
using testing_support::WriteFile;

// Each exchange opens the device and closes it again, as the programmer does.
std::vector<std::uint8_t> bootOnce(const std::string& device) {
    PtyClient port(device);
    port.send(device::BootLoaderImage);
    return port.receive(1, kPatience);
}

std::vector<std::uint8_t> readOnce(const std::string& device) {
    PtyClient port(device);
    port.send('R');
    return port.receive(256, kPatience);
}

std::vector<std::uint8_t> writeOnce(const std::string& device, const Eeprom::Cells& data) {
    PtyClient port(device);
    port.send('W');
    std::vector<std::uint8_t> echoes;
    for (const std::uint8_t b : data) {
        port.send(b);
        const PtyClient::Received echo = port.receive(kPatience);
        if (echo.outcome != PtyClient::Outcome::Byte) {
            break;
        }
        echoes.push_back(echo.value);
    }
    return echoes;
}

TEST(Mcusim, BootReadWriteAcrossPortOpensThenSavesAtStop) {
    TempFolder dir;
    const Eeprom::Cells before = cellPattern(0x40);
    const Eeprom::Cells written = cellPattern(0x07);
    WriteFile(dir / "in.bin", asVector(before));
    const std::string link = (dir / "ttyMCU").string();
    SimProcess sim(dir.path(),
                   {"--image", (dir / "in.bin").string(), "--link", link, "--speed", kTestSpeed});
    EXPECT_TRUE(sim.device().starts_with("/dev/pts/")) << sim.device();
    EXPECT_EQ(std::filesystem::read_symlink(link), sim.device());

    EXPECT_EQ(bootOnce(link), std::vector<std::uint8_t>{0x0A});
    EXPECT_EQ(readOnce(link), asVector(before));
    EXPECT_EQ(writeOnce(sim.device(), written), asVector(written));
    EXPECT_EQ(readOnce(sim.device()), asVector(written));

    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(ReadFile(sim.eepromFile), asVector(written));
    EXPECT_FALSE(std::filesystem::is_symlink(link)) << "link removed at exit";
}

// The service notices a client's close at its next look, so a client that
// opens the device the moment the last one closed it can come too early and
// still find that one's leftovers. Opens until the device starts empty, as a
// real port always does; only leftovers that are never discarded make it
// give up.
std::unique_ptr<PtyClient> openEmpty(const std::string& device) {
    std::unique_ptr<PtyClient> port;
    WaitFor([&] {
        // Closed before the next open, or the service would never see it go.
        port.reset();
        port = std::make_unique<PtyClient>(device);
        return port->queued() == 0;
    });
    return port;
}

// The programmer closes the port without reading a burst to its end; a real
// port drops what it left unread, and so must the next open.
TEST(Mcusim, ABurstLeftUnreadIsGoneAtTheNextOpen) {
    const Eeprom::Cells cells = cellPattern(0x13);
    TempFolder dir;
    WriteFile(dir / "in.bin", asVector(cells));
    SimProcess sim(dir.path(), {"--image", (dir / "in.bin").string(), "--speed", kTestSpeed});
    ASSERT_EQ(bootOnce(sim.device()), std::vector<std::uint8_t>{0x0A});
    {
        // A second upload: the loader takes it as "R" and sends 256 bytes.
        PtyClient port(sim.device());
        port.send(device::BootLoaderImage);
        ASSERT_TRUE(WaitFor([&] { return port.queued() >= 256; }))
            << port.queued() << " bytes came";
    }

    const std::unique_ptr<PtyClient> port = openEmpty(sim.device());
    EXPECT_EQ(port->queued(), 0U) << "the last client's bytes are still there";
    port->send('R');
    EXPECT_EQ(port->receive(256, kPatience), asVector(cells));
    // Nothing came between the two answers either.
    port->send('R');
    EXPECT_EQ(port->receive(256, kPatience), asVector(cells));
}

TEST(Mcusim, Usr1WritesTheEepromAtOnce) {
    TempFolder dir;
    SimProcess sim(dir.path(), {"--fill", "0x33"});
    EXPECT_EQ(sim.eeprom(), std::vector<std::uint8_t>(256, 0x33));
    EXPECT_TRUE(sim.running()) << "still serving";
}

TEST(Mcusim, HangUpAfterNBytesDropsTheLineAndEnds) {
    TempFolder dir;
    SimProcess sim(dir.path(), {"--hangup-after", "3", "--speed", kTestSpeed});
    ASSERT_EQ(bootOnce(sim.device()), std::vector<std::uint8_t>{0x0A});

    PtyClient port(sim.device());
    port.send('R');
    EXPECT_EQ(port.receive(256, kPatience), std::vector<std::uint8_t>(2, 0xFF));
    EXPECT_TRUE(port.sawHangUp());
    EXPECT_EQ(sim.waitForExit(), 0);
    EXPECT_EQ(ReadFile(sim.eepromFile).size(), 256U);
}

// Without the reset the running loader would take the second upload's
// "R" (its byte 12) and answer with the cells instead of the ready byte.
TEST(Mcusim, SighupIsAPowerOnResetThatKeepsTheEeprom) {
    TempFolder dir;
    SimProcess sim(dir.path(), {"--fill", "0x33", "--speed", kTestSpeed});
    ASSERT_EQ(bootOnce(sim.device()), std::vector<std::uint8_t>{0x0A});

    sim.sendSignal(SIGHUP);
    // The save that SIGUSR1 asks for comes after the reset: a lower-numbered
    // pending signal is taken first, and both before the next client byte.
    ASSERT_EQ(sim.eeprom(), std::vector<std::uint8_t>(256, 0x33));

    EXPECT_EQ(bootOnce(sim.device()), std::vector<std::uint8_t>{0x0A});
    EXPECT_EQ(readOnce(sim.device()), std::vector<std::uint8_t>(256, 0x33));
    EXPECT_TRUE(sim.running());
}

// Counted from power-on: the upload's 129 bytes are the first towards the
// unit, the ready byte the first towards the PC.
TEST(Mcusim, LineFaultsFromTheCommandLineHitTheBytesTheyName) {
    const Eeprom::Cells cells = cellPattern(0x60);
    TempFolder dir;
    WriteFile(dir / "in.bin", asVector(cells));
    SimProcess sim(dir.path(), {"--image", (dir / "in.bin").string(), "--speed", kTestSpeed,
                                "--fault", "to-pc:replace:0=0x0B", "--fault",
                                "to-unit:insert:129=0x52", "--fault", "to-pc:lose:2"});
    PtyClient port(sim.device());
    port.send(device::BootLoaderImage);
    EXPECT_EQ(port.receive(1, kPatience), std::vector<std::uint8_t>{0x0B});

    // The loader ignores 0x00, but an "R" arrives ahead of it; the second
    // cell of the answer is lost.
    port.send(0x00);
    std::vector<std::uint8_t> expected = asVector(cells);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(port.receive(expected.size(), kPatience), expected);
    // Each fault once: the next read is whole.
    port.send('R');
    EXPECT_EQ(port.receive(256, kPatience), asVector(cells));
}

TEST(Mcusim, EndsWhenStdinClosesIfAsked) {
    TempFolder dir;
    SimProcess sim(dir.path(), {"--exit-on-stdin-eof"});
    sim.closeInput();
    EXPECT_EQ(sim.waitForExit(), 0);
}

TEST(Mcusim, BadUsageExitsWithTwo) {
    const SimEnded run = RunSimToEnd({"--fill", "0x100"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errorOutput.find("'0x100' is not a byte"), std::string::npos) << run.errorOutput;
}

TEST(Mcusim, RefusesToReplaceAFileWithItsLink) {
    TempFolder dir;
    WriteFile(dir / "taken", {'k', 'e', 'e', 'p'});
    const SimEnded run = RunSimToEnd({"--link", (dir / "taken").string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(
        run.errorOutput.find("Cannot create link " + (dir / "taken").string() + ": File exists"),
        std::string::npos)
        << run.errorOutput;
    EXPECT_EQ(ReadFile(dir / "taken"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

struct StagedBoot {
    std::string name;
    std::vector<std::string> options;
    std::vector<std::uint8_t> answers;
};

void PrintTo(const StagedBoot& c, std::ostream* os) {
    *os << c.name;
}

class McusimStagedFault : public ::testing::TestWithParam<StagedBoot> {};

// The fault options reach the device: what the upload brings back. Each case
// has the line hang up after the device's last byte, so what came before the
// hang-up is all there is.
TEST_P(McusimStagedFault, ShowsOnTheLine) {
    std::vector<std::string> options = GetParam().options;
    options.insert(options.begin(), {"--speed", kTestSpeed});
    TempFolder dir;
    SimProcess sim(dir.path(), options);
    PtyClient port(sim.device());
    port.send(device::BootLoaderImage);
    EXPECT_EQ(port.receive(3, kPatience), GetParam().answers);
    EXPECT_TRUE(port.sawHangUp());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, McusimStagedFault,
    ::testing::Values(
        StagedBoot{"FirstAnswer", {"--first-answer", "0x80", "--hangup-after", "2"}, {0x80, 0x0A}},
        // The ready byte is sent, since the hang-up counts it, but never
        // reaches the line.
        StagedBoot{"SilentAfter", {"--silent-after", "0", "--hangup-after", "1"}, {}}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace sim::test
