#include "app/CloseOnSignal.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/QtMessageBox.h"
#include "app/SingleInstance.h"
#include "device/SerialPort.h"
#include "image/TempDir.h"
#include "torven/Version.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[]) {
    const std::string program = argc > 0 ? argv[0] : "torven-programmer";
    const app::CommandLine options =
        app::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (options.action == app::CommandLine::Action::Help) {
        std::cout << app::Usage(program);
        return 0;
    }
    if (options.action == app::CommandLine::Action::Version) {
        std::cout << "torven-programmer " << torven::kVersion << "\n";
        return 0;
    }
    if (options.action == app::CommandLine::Action::Refuse) {
        std::cerr << program << ": " << options.error << "\n" << app::Usage(program);
        return 2;
    }

    // Qt reads its own options from these; ours are already checked above.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    const auto workFile = image::WorkFilePath();
    app::SingleInstance instance(workFile);
    switch (instance.acquire()) {
    case app::SingleInstance::Result::Acquired:
        break;
    case app::SingleInstance::Result::AlreadyRunning:
        app::QtMessageBox(nullptr).show("The programmer is already running.",
                                        seams::MsgStyle::Critical, "");
        return 1;
    case app::SingleInstance::Result::LeftBehind:
    case app::SingleInstance::Result::Failed:
        app::QtMessageBox(nullptr).show(instance.failure(), seams::MsgStyle::Critical, "");
        return 1;
    }

    device::SerialPort MSComm1(options.ports.port(1));
    app::WindowServices services;
    services.link = &MSComm1;
    services.ports = options.ports;
    services.workFile = workFile;
    app::MainWindow window(services);
    app::CloseOnSignal closeOnSignal(&window, MSComm1);
    if (!window.start()) {
        return 1;
    }
    window.show();
    return application.exec();
}
