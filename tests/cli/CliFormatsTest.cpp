// torvenctl with Intel HEX and S-record files against the simulated
// microcontroller: what read writes, what write programs from them, and what
// a faulty one is refused with before anything reaches the unit.
#include "CliRun.h"
#include "files/RecordEncoder.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {
// A full write in about a second, the line still paced as a real one.
const std::string kSpeed = kWritingSpeed;

// Every byte value, 0x00 and 0xFF included, each at an offset of its own.
const auto kUnit = Ramp(256, 0x80);

struct Unit {
    TempFolder folder;
    std::unique_ptr<SimProcess> sim;

    Unit() {
        WriteFile(folder / "unit.bin", kUnit);
        WriteFile(folder / "blank.bin", std::vector<std::uint8_t>(256, 0x00));
        sim = std::make_unique<SimProcess>(
            folder.path(),
            std::vector<std::string>{"--speed", kSpeed, "--image", (folder / "unit.bin").string()});
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    CliResult run(std::vector<std::string> words) {
        words.insert(words.begin(), {"--port", sim->device()});
        return RunCli(folder.path(), words);
    }
};
} // namespace

TEST(TorvenctlFormats, ReadAsHexAndSRecordsThenWriteEachBackLeavesTheUnitAsItWas) {
    Unit unit;
    const auto read = unit.run({"boot", "read", unit.path("u.hex"), "read", unit.path("u.s19")});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(ReadFile(unit.folder / "u.hex"),
              files::EncodeRecordImage(kUnit, files::SaveFormat::IntelHex));
    EXPECT_EQ(ReadFile(unit.folder / "u.s19"),
              files::EncodeRecordImage(kUnit, files::SaveFormat::SRecords16));

    for (const auto& [written, verified] : {std::pair{"u.hex", "u.s19"}, {"u.s19", "u.hex"}}) {
        const auto blank = unit.run({"write", "--yes", "--no-backup", unit.path("blank.bin")});
        ASSERT_EQ(blank.status, 0) << blank.err;
        ASSERT_EQ(unit.sim->eeprom(), std::vector<std::uint8_t>(256, 0x00));

        const auto write = unit.run({"write", "--yes", "--no-backup", unit.path(written)});
        EXPECT_EQ(write.status, 0) << written << ": " << write.err;
        EXPECT_EQ(unit.sim->eeprom(), kUnit) << "written from " << written;
        const auto verify = unit.run({"verify", unit.path(verified)});
        EXPECT_EQ(verify.status, 0) << verified << ": " << verify.err;
        EXPECT_TRUE(verify.out.ends_with("The device matches " + unit.path(verified) + "\n"))
            << verify.out;
    }
}

TEST(TorvenctlFormats, AFaultyRecordFileIsRefusedBeforeAnythingReachesTheUnit) {
    Unit unit;
    const std::string bad = ":0104000012E8\n:00000001FF\n";
    WriteFile(unit.folder / "bad.hex", {bad.begin(), bad.end()});
    for (const auto& verb : {"write", "verify", "diff"}) {
        const auto r = unit.run({"boot", verb, "--yes", unit.path("bad.hex")});
        EXPECT_EQ(r.status, 2) << verb;
        EXPECT_EQ(r.err, std::string("torvenctl: ") + verb + ": Cannot open " +
                             unit.path("bad.hex") +
                             ": line 1: bad checksum (the record says $E8, "
                             "its bytes give $E9)\n");
        EXPECT_EQ(r.out, "") << verb << ": not even the boot ran";
    }
    EXPECT_EQ(unit.sim->eeprom(), kUnit);
    EXPECT_TRUE(KeptBackups(unit.folder.path()).empty());
}
