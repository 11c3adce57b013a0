#include "app/CloseOnSignal.h"
#include "app/CommandLine.h"
#include "app/EventLoopWaiter.h"
#include "app/MainWindow.h"
#include "app/QtFileDialog.h"
#include "app/QtMessageBox.h"
#include "app/SingleInstance.h"
#include "device/InterruptedWriteFolder.h"
#include "device/SerialPort.h"
#include "device/CachedPorts.h"
#include "device/SystemPorts.h"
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

    // The window's services, as torvenctl's main gives its session the same
    // ones: the notes and the booted loaders are shared between the two.
    device::SerialPort port(options.ports.port(1));
    device::SteadyClock clock;
    device::SystemPorts systemList;
    device::CachedPorts systemPorts(systemList);
    // The notes know a port again by its adapter's serial number, too.
    device::InterruptedWriteFolder interrupted(device::InterruptedWritesFolder(), &systemPorts);
    device::BootedLoaderFolder booted(device::BootedLoadersFolder());
    // The editor is waited for in the event loop, so the window keeps painting.
    app::EventLoopWaiter waiter;
    app::QtMessageBox messages;
    app::QtFileDialog dialog;
    app::MainWindow window({.link = &port,
                            .ports = options.ports,
                            .messages = &messages,
                            .dialog = &dialog,
                            .clock = &clock,
                            .workFile = workFile,
                            .waiter = &waiter,
                            .interrupted = &interrupted,
                            .portList = &systemPorts,
                            .booted = &booted});
    messages.setParentWindow(&window);
    dialog.setParentWindow(&window);
    app::CloseOnSignal closeOnSignal(&window, port);
    if (!window.start()) {
        return 1;
    }
    window.show();
    return application.exec();
}
