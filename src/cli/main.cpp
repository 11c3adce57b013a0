#include "cli/Arguments.h"
#include "cli/ExitStatus.h"
#include "cli/HeldSignals.h"
#include "cli/Session.h"
#include "device/InterruptedWriteFolder.h"
#include "device/SerialPort.h"
#include "device/CachedPorts.h"
#include "device/SystemPorts.h"
#include "files/ReadBackup.h"
#include "torven/Version.h"

#include <QCoreApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char* argv[]) {
    const std::string program = "torvenctl";
    const cli::Arguments arguments =
        cli::ParseArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (arguments.action == cli::Arguments::Action::Help) {
        std::cout << cli::Usage(program);
        return static_cast<int>(cli::ExitStatus::Ok);
    }
    if (arguments.action == cli::Arguments::Action::Version) {
        std::cout << program << " " << torven::kVersion << "\n";
        return static_cast<int>(cli::ExitStatus::Ok);
    }
    if (arguments.action == cli::Arguments::Action::Refuse) {
        std::cerr << program << ": " << arguments.error << "\n"
                  << "Try '" << program << " --help'.\n";
        return static_cast<int>(cli::ExitStatus::BadUsage);
    }

    // The serial class waits for the line in Qt's event loop.
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);

    // Messages name a port given by its device by that device alone.
    device::SerialPort link(device::PortName{"", arguments.port});
    device::SteadyClock clock;
    device::SystemPorts systemList;
    device::CachedPorts systemPorts(systemList);
    // The notes know a port again by its adapter's serial number, too.
    device::InterruptedWriteFolder interrupted(device::InterruptedWritesFolder(), &systemPorts);
    cli::Terminal terminal{std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1,
                           ::isatty(STDERR_FILENO) == 1};
    device::BootedLoaderFolder booted(device::BootedLoadersFolder());
    cli::Session session(arguments, link, clock, terminal,
                         {interrupted, files::BackupFolder(), systemPorts, booted}, program);
    const auto status = session.run();
    // A signal held while a write ran ends the program as it would have.
    cli::HeldSignals::carryOut();
    return static_cast<int>(status);
}
