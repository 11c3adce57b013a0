#include "DevicePatterns.h"
#include "PtyClient.h"
#include "device/BootLoaderImage.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace sim::test {
namespace {

using namespace std::chrono_literals;

// Fast enough that a whole Write is over in about a second of wall time.
const std::string kTestSpeed = "500";
constexpr std::chrono::milliseconds kPatienceMs{2000};

using testing_support::ReadFile;
using testing_support::RunSimToEnd;
using testing_support::SimEnded;
using testing_support::SimProcess;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Each exchange opens the device and closes it again, as the programmer does.
std::vector<std::uint8_t> bootOnce(const std::string& device, std::size_t answers = 1) {
    PtyClient port(device);
    port.send(device::BootLoaderImage);
    return port.receive(answers, kPatienceMs);
}

std::vector<std::uint8_t> readOnce(const std::string& device) {
    PtyClient port(device);
    port.send('R');
    return port.receive(256, kPatienceMs);
}

std::vector<std::uint8_t> writeOnce(const std::string& device, const Eeprom::Cells& data) {
    PtyClient port(device);
    port.send('W');
    std::vector<std::uint8_t> echoes;
    for (const std::uint8_t b : data) {
        port.send(b);
        const PtyClient::Received echo = port.receive(kPatienceMs);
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

// The programmer closes the port after the first byte of a burst; a real
// port drops the rest, and so must the next open.
TEST(Mcusim, BytesSentWhileNoClientListensAreGoneAtTheNextOpen) {
    const Eeprom::Cells cells = cellPattern(0x13);
    TempFolder dir;
    WriteFile(dir / "in.bin", asVector(cells));
    SimProcess sim(dir.path(), {"--image", (dir / "in.bin").string(), "--speed", kTestSpeed});
    ASSERT_EQ(bootOnce(sim.device()), std::vector<std::uint8_t>{0x0A});

    // A second upload: the loader takes it as "R" and sends 256 bytes.
    EXPECT_EQ(bootOnce(sim.device()), std::vector<std::uint8_t>{cells[0]});
    std::this_thread::sleep_for(100ms); // the rest of the burst goes out unheard

    PtyClient port(sim.device());
    port.send('R');
    EXPECT_EQ(port.receive(256, kPatienceMs), asVector(cells));
    EXPECT_EQ(port.receive(100ms).outcome, PtyClient::Outcome::TimedOut);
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
    EXPECT_EQ(port.receive(256, kPatienceMs), std::vector<std::uint8_t>(2, 0xFF));
    EXPECT_TRUE(port.sawHangUp());
    EXPECT_EQ(sim.waitForExit(), 0);
    EXPECT_EQ(ReadFile(sim.eepromFile).size(), 256U);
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
    std::string option;
    std::string value;
    std::vector<std::uint8_t> answers;
};

void PrintTo(const StagedBoot& c, std::ostream* os) {
    *os << c.option << ' ' << c.value;
}

class McusimStagedFault : public ::testing::TestWithParam<StagedBoot> {};

// The fault options reach the device: what the upload brings back.
TEST_P(McusimStagedFault, ShowsOnTheLine) {
    std::vector<std::string> args = {"--speed", kTestSpeed, GetParam().option};
    if (!GetParam().value.empty()) {
        args.push_back(GetParam().value);
    }
    TempFolder dir;
    SimProcess sim(dir.path(), args);
    PtyClient port(sim.device());
    port.send(device::BootLoaderImage);
    EXPECT_EQ(port.receive(3, 300ms), GetParam().answers);
}

INSTANTIATE_TEST_SUITE_P(Faults, McusimStagedFault,
                         ::testing::Values(StagedBoot{"--no-bootstrap", "", {}},
                                           StagedBoot{"--first-answer", "0x80", {0x80, 0x0A}},
                                           StagedBoot{"--silent-after", "0", {}}),
                         [](const auto& info) {
                             std::string name;
                             for (char c : info.param.option) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     name += c;
                                 }
                             }
                             return name;
                         });

} // namespace
} // namespace sim::test
