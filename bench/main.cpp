// The benchmark: how close the programmer comes to the line's own limit and
// what it costs the PC. bench/run.sh gives it a private X display.
#include "bench/Report.h"
#include "bench/Settings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <csignal>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <thread>

namespace {
void Preamble(const bench::Settings& s, const bench::Measurements& m) {
    std::cout << "Simulated device: mcusim";
    for (const std::string& option : s.device.options()) {
        std::cout << ' ' << option;
    }
    std::cout << " on a pseudo-terminal, 10 bits a character at 9600 baud";
    if (s.device.speed != 1.0) {
        std::cout << " times the speed";
    }
    std::cout << ".\nLine limit: the same exchange against the device model with a PC that "
                 "loses no time;\neach written cell takes the device itself "
              << std::fixed << std::setprecision(2)
              << std::chrono::duration<double, std::milli>(m.plain.limits.writeCells).count() / 256
              << " ms.\n";
    if (m.behindAdapter) {
        const auto latency = m.behindAdapter->adapterLatency.count();
        std::cout << "The rows marked \"" << latency
                  << " ms adapter\" time the same unit behind a USB adapter that hands its\n"
                     "bytes over every "
                  << latency << " ms (mcusim --latency); their line limit is the mean over "
                  << bench::kStartsPerPeriod << " starts\nspread over that period.\n";
    }
    std::cout << '\n';
}

// The machine's one-minute load average: other programs running meanwhile
// lengthen the line figures, Boot's most, so the report says how busy it was.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string load = "unknown";
    in >> load;
    return load;
}

bench::LineLimits Scaled(bench::LineLimits limits, double speed) {
    const auto scale = [speed](std::chrono::microseconds& us) {
        us = std::chrono::microseconds(static_cast<std::int64_t>(us.count() / speed));
    };
    scale(limits.boot);
    scale(limits.read);
    scale(limits.write);
    scale(limits.writeCells);
    scale(limits.fastWrite);
    return limits;
}
} // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 0 ? argv[0] : "torven-bench";
    const bench::ParsedSettings parsed =
        bench::ParseSettings(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (parsed.help) {
        std::cout << bench::BenchUsage(program);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << program << ": " << parsed.error << '\n' << bench::BenchUsage(program);
        return 2;
    }
    const bench::Settings& settings = parsed.settings;

    // A completed Read keeps a backup in the user's data folder, and a Write
    // notes itself in the state folder while it runs; the benchmark's go to
    // folders of its own.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
    // A display or pipe that goes away must end the run with a message, not
    // silently by the signal.
    std::signal(SIGPIPE, SIG_IGN);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    const std::string loadBefore = LoadAverage();
    try {
        const bench::Images images = bench::BenchImages();
        sim::McuConfig device;
        device.clockHz = settings.device.clockHz;
        std::copy(images.device.begin(), images.device.end(), device.eeprom.begin());
        bench::Measurements m;
        const auto measure = [&](const sim::McuConfig& config) {
            const bench::LineLimitSpread spread =
                bench::MeasureLineLimits(config, images.written, images.fastWritten);
            return bench::LineLimitSpread{Scaled(spread.mean, settings.device.speed),
                                          Scaled(spread.shortest, settings.device.speed)};
        };
        const bench::LineLimitSpread plain = measure(device);
        m.plain.limits = plain.mean;
        std::vector<bench::PcLine> lines{{std::chrono::milliseconds::zero(), plain.shortest}};
        if (settings.adapterLatency > std::chrono::milliseconds::zero()) {
            sim::McuConfig behind = device;
            behind.latency = sim::toPicoseconds(settings.adapterLatency);
            const bench::LineLimitSpread spread = measure(behind);
            m.behindAdapter = bench::LineFigures{settings.adapterLatency, spread.mean, {}};
            lines.push_back({settings.adapterLatency, spread.shortest});
        }
        if (!settings.smoke) {
            // The same exchanges at the unit's real clock, in simulated time.
            sim::McuConfig real = device;
            real.clockHz = sim::McuConfig::kDefaultClockHz;
            const auto atReal =
                bench::MeasureLineLimits(real, images.written, images.fastWritten).mean;
            m.fullToFastAtRealClock = std::chrono::duration<double>(atReal.write) /
                                      std::chrono::duration<double>(atReal.fastWrite);
        }
        Preamble(settings, m);
        std::cout << "Boot, Read, Write and a fast write in the window..." << std::endl;
        const auto times = bench::TimeCommands(settings, images, lines);
        m.plain.commands = times.front();
        if (m.behindAdapter) {
            m.behindAdapter->commands = times.back();
        }
        std::cout << "CPU while waiting..." << std::endl;
        m.waiting = bench::MeasureWaitingCpu(settings);
        std::cout << "The programmer under X: start-up, a session, shut-down..." << std::endl;
        m.sessions = bench::RunWindowSessions(settings, images);
        std::cout << '\n'
                  << bench::RenderTable(bench::ReportRows(m), settings.runs, !settings.smoke)
                  << "Load average " << loadBefore << " before, " << LoadAverage() << " after, on "
                  << std::thread::hardware_concurrency() << " CPUs.\n";
    } catch (const std::exception& error) {
        std::cerr << program << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
