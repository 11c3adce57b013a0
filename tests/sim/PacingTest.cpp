// How the served device keeps to the wall clock, shown on a made-up wall
// clock: every time here is exact, so nothing depends on how busy the
// machine running the tests is.
#include "sim/line/Pacing.h"

#include "DevicePatterns.h"
#include "device/BootLoaderImage.h"
#include "sim/device/Mcu.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace sim::test {
namespace {

using namespace std::chrono_literals;
using line::Pacing;
using WallClock = Pacing::WallClock;

// A byte the device sent, and the look at which the service took it out for
// the PC.
struct Delivered {
    SentByte byte;
    WallClock::time_point at;
};

// The service's loop without its terminal: at each look it catches the device
// up and takes out what it sent, then the made-up clock moves on by as long
// as the service would wait. A look takes at least a nanosecond, as a real
// one takes some time.
class ServiceOnMadeUpClock {
public:
    ServiceOnMadeUpClock(Mcu& mcu, double speed) : mcu_(mcu), pacing_(mcu, speed, wall_) {}

    [[nodiscard]] WallClock::time_point now() const { return wall_; }
    [[nodiscard]] const Pacing& pacing() const { return pacing_; }

    void send(std::span<const std::uint8_t> bytes) { pacing_.receive(bytes, wall_); }
    void send(std::uint8_t byte) { send(std::span(&byte, 1)); }

    void runUntil(WallClock::time_point until) {
        while (wall_ < until) {
            look(until);
        }
    }

    // The device's next `count` bytes; fewer if they have not all come within
    // a few seconds of made-up time.
    std::vector<Delivered> receive(std::size_t count) {
        const WallClock::time_point giveUp = wall_ + 5s;
        while (out_.size() < count && wall_ < giveUp) {
            look(giveUp);
        }
        const auto taken = out_.begin() + static_cast<std::ptrdiff_t>(std::min(count, out_.size()));
        std::vector<Delivered> bytes(out_.begin(), taken);
        out_.erase(out_.begin(), taken);
        return bytes;
    }

private:
    void look(WallClock::time_point limit) {
        pacing_.catchUp(wall_);
        for (const SentByte& b : mcu_.takeSent()) {
            out_.push_back({b, wall_});
        }
        const WallClock::duration wait =
            std::max<WallClock::duration>(pacing_.waitAfter(wall_), 1ns);
        wall_ = std::min(limit, wall_ + wait);
    }

    Mcu& mcu_;
    WallClock::time_point wall_{};
    Pacing pacing_;
    std::vector<Delivered> out_;
};

// After the device has waited idle for a while, the line still runs at its
// own rate: an upload of 129 bytes and the ready byte take 130 character
// times, not less as they would if the device's clock had fallen behind the
// wall clock and were catching up.
TEST(Pacing, AnIdleSpellDoesNotSpeedUpTheNextExchange) {
    Mcu mcu;
    ServiceOnMadeUpClock service(mcu, 1.0);
    service.runUntil(service.now() + 1500ms);

    const WallClock::time_point uploaded = service.now();
    service.send(device::BootLoaderImage);
    const std::vector<Delivered> ready = service.receive(1);
    ASSERT_EQ(ready.size(), 1U);
    EXPECT_EQ(ready[0].byte.value, 0x0A);
    EXPECT_GE(ready[0].at - uploaded, mcu.characterTime() * 130)
        << "130 characters at 9600 baud take 135 ms";
}

class PacingAtSpeed : public ::testing::TestWithParam<double> {};

// With the wall clock following the device, each byte reaches the PC once
// its own time has come, divided by the speed factor: never sooner, and at
// most one core slice later. At speed 1 a written cell then takes the
// loader's two delays, about 0.53 s, on the wall clock too.
TEST_P(PacingAtSpeed, EachByteIsOutWhenItsTimeHasCome) {
    const double speed = GetParam();
    const Eeprom::Cells cells = cellPattern(0x31);
    McuConfig config;
    config.eeprom = cells;
    Mcu mcu(config);
    ServiceOnMadeUpClock service(mcu, speed);

    std::vector<Delivered> out;
    const auto keep = [&out](const std::vector<Delivered>& bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    };
    service.send(device::BootLoaderImage);
    keep(service.receive(1));
    service.send('R');
    keep(service.receive(256));
    service.send('W');
    const WallClock::time_point dataSent = service.now();
    service.send(0x42);
    keep(service.receive(1));

    ASSERT_EQ(out.size(), 1U + 256U + 1U);
    EXPECT_EQ(out[0].byte.value, 0x0A);
    EXPECT_EQ(out[256].byte.value, cells[255]);
    EXPECT_EQ(out[257].byte.value, 0x42);
    // A core slice of the wall clock, in the device's time.
    const auto slice = toPicoseconds(Pacing::kCoreSlice) * speed;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Picoseconds due = out[i].byte.at;
        const Picoseconds lookedAt = service.pacing().simulatedAt(out[i].at);
        EXPECT_GE(lookedAt, due) << "byte " << i << " went out early";
        EXPECT_LE(lookedAt - due, slice) << "byte " << i << " went out late";
    }
    const std::chrono::duration<double> cellOnTheWall = out[257].at - dataSent;
    EXPECT_NEAR(cellOnTheWall.count() * speed, 0.53,
                0.01 + std::chrono::duration<double>(slice).count());
}

INSTANTIATE_TEST_SUITE_P(Speeds, PacingAtSpeed, ::testing::Values(1.0, 50.0, 500.0),
                         [](const auto& info) {
                             return "Times" + std::to_string(static_cast<int>(info.param));
                         });

} // namespace
} // namespace sim::test
