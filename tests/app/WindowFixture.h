#pragma once

#include "app/EventLoopWaiter.h"
#include "app/MainWindow.h"
#include "app/QtFileDialog.h"
#include "app/QtMessageBox.h"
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
    app::EventLoopWaiter waiter;
    app::QtMessageBox toolkitMessages;
    app::QtFileDialog toolkitDialog;
    std::unique_ptr<app::MainWindow> window;

    // The window's message boxes and file dialog: the recorder and the
    // scripted dialog, or the toolkit's own.
    enum class Dialogs { Scripted, Toolkit };

    explicit WindowFixture(Dialogs dialogs = Dialogs::Scripted) : dialogs_(dialogs) {
        makeWindow(link);
    }

    // Builds the window anew on another scripted line.
    void makeWindow(ScriptedLink& line) {
        const bool scripted = dialogs_ == Dialogs::Scripted;
        window = std::make_unique<app::MainWindow>(app::WindowServices{
            .link = &line,
            .ports = {"/dev/unit1", "/dev/scripted2"},
            .messages = scripted ? static_cast<seams::MessageBox*>(&messages) : &toolkitMessages,
            .dialog = scripted ? static_cast<files::FileDialog*>(&dialog) : &toolkitDialog,
            .clock = &line,
            .workFile = workFile(),
            .waiter = &waiter,
            .interrupted = &interrupted,
            .portList = &portList,
            .booted = &booted});
        toolkitMessages.setParentWindow(window.get());
        toolkitDialog.setParentWindow(window.get());
    }
    std::filesystem::path workFile() const { return folder / "polo.tmp"; }

private:
    Dialogs dialogs_;
};

} // namespace testing_support
