#include "cli/Arguments.h"
#include "cli/ExitStatus.h"
#include "cli/PrivateFolder.h"
#include "cli/Session.h"
#include "device/MSComm.h"
#include "files/ReadBackup.h"
#include "image/FileError.h"

#include <QCoreApplication>

#include <iostream>
#include <optional>
#include <unistd.h>

int main(int argc, char* argv[]) {
    const std::string program = "torvenctl";
    const cli::Arguments arguments =
        cli::ParseArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (arguments.action == cli::Arguments::Action::Help) {
        std::cout << cli::Usage(program);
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

    std::optional<cli::PrivateFolder> folder;
    try {
        folder.emplace();
    } catch (const image::FileError& error) {
        std::cerr << program << ": " << error.what() << "\n";
        return static_cast<int>(cli::ExitStatus::BadUsage);
    }

    device::PortMap ports;
    ports.com1 = arguments.port;
    device::MSComm link(ports);
    device::SteadyClock clock;
    cli::Terminal terminal{std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1,
                           ::isatty(STDERR_FILENO) == 1};
    cli::Session session(arguments, link, clock, terminal,
                         {folder->path() / "image.bin", files::BackupFolder()}, program);
    return static_cast<int>(session.run());
}
