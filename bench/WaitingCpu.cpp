/*
 * Measures how much CPU the programmer's process burns while waiting on a silent simulated device,
 * once per run. First a ReceiveByte that must time out is measured, then a busy loop that polls
 * InBufferCount for the same wall time. Both shares compare the process CPU clock with the steady
 * clock over the same span, so they can be set side by side.
 */
#include "bench/WaitingCpu.h"

#include "device/DeviceCommands.h"
#include "device/InterruptedWriteFolder.h"
#include "device/SerialPort.h"
#include "support/Recorder.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <ctime>
#include <stdexcept>

namespace bench {

namespace {
using namespace std::chrono_literals;

// The smoke run only shows that the loop runs; the full run matches the
// receive's own wall time.
constexpr std::chrono::milliseconds kSmokeLoopMs{200};

std::chrono::nanoseconds ProcessCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Process-wide CPU time, counting every thread of the process, as one duration.
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// CPU seconds per wall second of what f does.
template <typename F> double CpuShare(F&& f, std::chrono::nanoseconds* wall = nullptr) {
    const auto cpuBefore = ProcessCpu();
    const auto wallBefore = std::chrono::steady_clock::now();
    f();
    const auto wallTaken = std::chrono::steady_clock::now() - wallBefore;
    const auto cpuTaken = ProcessCpu() - cpuBefore;
    if (wall != nullptr) {
        *wall = wallTaken;
    }
    // A share of 1.0 means one core was busy throughout and a sleeping wait stays near 0; threads
    // spinning together can push it above 1.
    return std::chrono::duration<double>(cpuTaken) / std::chrono::duration<double>(wallTaken);
}
} // namespace

std::vector<WaitingCpu> MeasureWaitingCpu(const Settings& settings) {
    testing_support::TempFolder folder;
    // A device in its bootstrap that is sent nothing never sends anything.
    testing_support::SimProcess sim(folder.path(), settings.device.options());
    device::SerialPort port(device::PortName{"COM1", sim.device()});
    if (const image::Status opened = port.open(); !opened) {
        throw std::runtime_error("cannot open " + sim.device() + ": " + opened.reason());
    }
    std::vector<std::string> log;
    testing_support::Recorder window(log);
    device::SteadyClock clock;
    device::InterruptedWriteFolder interrupted(folder / "interrupted");
    device::DeviceCommands commands(port, clock, interrupted, window, window);

    std::vector<WaitingCpu> shares;
    for (int run = 0; run < settings.runs; ++run) {
        WaitingCpu share{};
        std::chrono::nanoseconds waited{};
        device::Received received;
        share.receiveByte =
            CpuShare([&commands, &received] { received = commands.ReceiveByte(); }, &waited);
        // Any other status means the device spoke, and the span would no longer be a pure wait.
        if (received.status != device::Received::Status::TimedOut) {
            throw std::runtime_error("the silent device sent a byte");
        }
        // The busy loop runs as long as the timed-out receive took, so both shares cover equal
        // wall time.
        const std::chrono::nanoseconds loop = settings.smoke ? kSmokeLoopMs : waited;
        share.tightLoop = CpuShare([&port, loop] {
            const auto end = std::chrono::steady_clock::now() + loop;
            while (std::chrono::steady_clock::now() < end) {
                // Only the buffer count is polled and nothing is read, so an arriving byte is an
                // error rather than being consumed.
                if (port.InBufferCount() != 0) {
                    throw std::runtime_error("the silent device sent a byte");
                }
            }
        });
        shares.push_back(share);
    }
    port.close();
    return shares;
}

} // namespace bench
