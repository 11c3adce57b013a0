/*
 * Parses the arguments, then serves a simulated device over a pseudo-terminal until the server
 * loop ends. Help exits with 0, bad arguments with 2, and any exception while serving with 1.
 */
#include "sim/device/Mcu.h"
#include "sim/line/ImageFile.h"
#include "sim/line/Options.h"
#include "sim/line/Pty.h"
#include "sim/line/Server.h"
#include "sim/line/Signals.h"
#include "sim/line/SymbolicLink.h"

#include <exception>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitSystemError = 1;

sim::McuConfig deviceConfig(const sim::line::Options& options) {
    sim::McuConfig config;
    config.clockHz = options.clockHz;
    config.baud = options.baud;
    config.faults = options.faults;
    config.latency = options.latency;
    // The EEPROM starts filled with the fill value; a given image replaces it.
    config.eeprom = sim::McuConfig::filledCells(options.fill);
    if (options.imagePath) {
        const sim::line::LoadedImage image = sim::line::loadImage(*options.imagePath);
        // A file longer than the cell count is used only up to that count, and the user is warned.
        if (image.fileSize > image.cells.size()) {
            std::cerr << "mcusim: " << *options.imagePath << " has " << image.fileSize
                      << " bytes; only the first " << image.cells.size() << " are used\n";
        }
        config.eeprom = image.cells;
    }
    return config;
}

int serveDevice(const sim::line::Options& options) {
    // Signals is built first and so destroyed last: the mask covers the whole run, and the link
    // goes before the pty it names.
    sim::line::Signals signals;
    sim::Mcu mcu(deviceConfig(options));
    sim::line::Pty pty;
    std::optional<sim::line::SymbolicLink> link;
    if (options.linkPath) {
        link.emplace(*options.linkPath, pty.devicePath());
    }
    // Flushed so a caller reading stdout learns the device path before serving starts.
    std::cout << pty.devicePath() << '\n' << std::flush;

    sim::line::Server server(mcu, pty, signals,
                             {options.speed, options.savePath, options.exitOnStdinEof}, std::cerr);
    const sim::line::ServeEnd end = server.run();
    if (end == sim::line::ServeEnd::HungUp) {
        std::cerr << "mcusim: the line hung up as staged\n";
    }
    // Saved with reason "exit" however the loop ended, hang-up included.
    server.save("exit");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const sim::line::ParseOutcome outcome = sim::line::parseOptions(args);
    switch (outcome.kind) {
    case sim::line::ParseOutcome::Kind::Help:
        std::cout << sim::line::usageText();
        return 0;
    case sim::line::ParseOutcome::Kind::UsageError:
        std::cerr << "mcusim: " << outcome.error << "\nTry 'mcusim --help'.\n";
        return kExitUsage;
    case sim::line::ParseOutcome::Kind::Serve:
        break;
    }
    try {
        // Errors while setting up, such as a bad image, the pty or the link, end here with exit
        // code 1.
        return serveDevice(outcome.options);
    } catch (const std::exception& e) {
        std::cerr << "mcusim: " << e.what() << '\n';
        return kExitSystemError;
    }
}
