#pragma once

#include "app/MainWindow.h"
#include "device/InterruptedWriteFolder.h"
#include "support/FakeFileDialog.h"
#include "support/FakePortList.h"
#include "support/Recorder.h"
#include "support/ScriptedLink.h"
#include "support/TempFolder.h"

#include <functional>
#include <memory>

namespace testing_support {

// A line whose waits let the test act as the user in the middle of a command.
class BusyLink : public ScriptedLink {
public:
    using ScriptedLink::ScriptedLink;
    std::function<void()> whileWaiting;
    void waitForData(std::chrono::microseconds timeout) override {
        if (whileWaiting) {
            auto act = std::move(whileWaiting);
            whileWaiting = nullptr;
            act();
        }
        ScriptedLink::waitForData(timeout);
    }
};

// The real window with a scripted line, a recorder for message boxes and a
// scripted file dialog, its working file in a temporary folder.
struct WindowFixture {
    TempFolder folder;
    std::vector<std::string> log;
    Recorder messages{log};
    ScriptedLink link{log};
    FakeFileDialog dialog{log};
    device::BootedLoadersInMemory booted;
    device::InterruptedWriteFolder interrupted{folder / "interrupted-writes"};
    FakePortList portList;
    std::unique_ptr<app::MainWindow> window;

    // The window's message boxes and file dialog: the recorder and the
    // scripted dialog, or the toolkit's own.
    enum class Dialogs { Scripted, Toolkit };

    explicit WindowFixture(Dialogs dialogs = Dialogs::Scripted) : dialogs_(dialogs) {
        makeForm(link);
    }

    // Builds the window anew on another scripted line.
    void makeForm(ScriptedLink& line) {
        app::WindowServices services;
        services.link = &line;
        services.ports = {"/dev/unit1", "/dev/scripted2"};
        services.interrupted = &interrupted;
        services.booted = &booted;
        services.portList = &portList;
        if (dialogs_ == Dialogs::Scripted) {
            services.messages = &messages;
            services.dialog = &dialog;
        }
        services.clock = &line;
        services.workFile = folder / "polo.tmp";
        window = std::make_unique<app::MainWindow>(services);
    }
    std::filesystem::path workFile() const { return folder / "polo.tmp"; }

private:
    Dialogs dialogs_;
};

} // namespace testing_support
