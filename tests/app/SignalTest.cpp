/*
 * Checks that a termination signal closes the programmer only where it safely can: an open message
 * box is dismissed and the window shuts, but an exchange with the unit runs to its end first.
 * SignalFixture builds the real window with the toolkit's own message boxes and a CloseOnSignal
 * bound to the window and the line. BoxWatch watches every application event, notes each message
 * box as it shows, and can raise SIGTERM at that moment. BusyLink's whileWaiting instead raises it
 * in the middle of a wait for data. Each test then checks which boxes showed, what reached the
 * line, and that the window is hidden and the working file gone.
 */
#include "WindowFixture.h"
#include "app/CloseOnSignal.h"
#include "device/BootLoaderImage.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <gtest/gtest.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// The real window with its own message boxes (not the recorder), on a
// scripted line, taking termination signals as the program does.
struct SignalFixture {
    TempFolder folder;
    std::vector<std::string> log;
    // One log is shared by the line and the file dialog, so their events are recorded in order.
    BusyLink link{log};
    FakeFileDialog dialog{log};
    // The toolkit's own boxes, not the recorder, so the signal has a real modal box to close.
    app::QtMessageBox messages;
    app::EventLoopWaiter waiter;
    device::InterruptedWriteFolder interrupted{folder / "interrupted-writes"};
    FakePortList portList;
    device::BootedLoadersInMemory booted;
    std::unique_ptr<app::MainWindow> window;
    std::unique_ptr<app::CloseOnSignal> closeOnSignal;

    SignalFixture() {
        window = std::make_unique<app::MainWindow>(app::WindowServices{.link = &link,
                                                                       .ports = {},
                                                                       .messages = &messages,
                                                                       .dialog = &dialog,
                                                                       .clock = &link,
                                                                       .workFile = workFile(),
                                                                       .waiter = &waiter,
                                                                       .interrupted = &interrupted,
                                                                       .portList = &portList,
                                                                       .booted = &booted});
        // The boxes are parented to the window, which must exist first.
        messages.setParentWindow(window.get());
        // Declared after the window, so it is destroyed before it. It is made before start and
        // show, so the window is covered from the moment it appears.
        closeOnSignal = std::make_unique<app::CloseOnSignal>(window.get(), link);
        window->start();
        window->show();
    }
    std::filesystem::path workFile() const { return folder / "polo.tmp"; }
};

// Notes each message box as it shows and lets the test act then. A box still
// open after ten seconds fails the test and is closed with its Escape
// button, so a box the signal leaves open cannot hold up the run.
class BoxWatch : public QObject {
public:
    explicit BoxWatch(std::function<void()> onShow = nullptr) : onShow_(std::move(onShow)) {
        // Installed on the application, so the filter also sees boxes created later, during a
        // command.
        qApp->installEventFilter(this);
    }
    ~BoxWatch() override { qApp->removeEventFilter(this); }

    std::vector<std::string> shown;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(target);
        // Returns false in every case: the filter only watches, and the box still gets all of its
        // events.
        if (box == nullptr || event->type() != QEvent::Show) {
            return false;
        }
        shown.push_back(box->text().toStdString());
        // The box is the timer's context object, so the timer is dropped if the box is destroyed
        // first.
        QTimer::singleShot(10s, box, [box] {
            ADD_FAILURE() << "the box \"" << box->text().toStdString() << "\" stayed open";
            box->escapeButton()->click();
        });
        if (onShow_) {
            // Runs while the box is showing, inside its modal loop, so a signal raised here
            // arrives while the box is open.
            onShow_();
        }
        return false;
    }

private:
    std::function<void()> onShow_;
};

void Terminate() {
    ::raise(SIGTERM);
}

TEST(OnATerminationSignal, AnErrorBoxIsClosedAndTheProgrammerShutsDown) {
    SignalFixture f;
    // Opening the port fails, so Boot shows an error box; the signal raised as it shows closes
    // both the box and the window.
    f.link.openFailure = "No such file or directory";
    BoxWatch boxes(Terminate);
    f.window->bootAction->trigger();
    EXPECT_EQ(boxes.shown, std::vector<std::string>{
                               "Cannot open COM1 (/dev/unit1): No such file or directory"});
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(f.workFile()));
}

TEST(OnATerminationSignal, AreYouSureCountsAsCancelAndNothingIsSent) {
    SignalFixture f;
    // Enables the device commands without a boot, so Write goes straight to its confirmation.
    f.window->SetDeviceCommandsEnabled(true);
    f.link.responder = [](ScriptedLink& l, std::uint8_t sent) { l.arrive(sent, kCellTime); };
    BoxWatch boxes(Terminate);
    f.window->writeAction->trigger();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown.front().starts_with("Are you sure?\n\nAll 256 cells"))
        << boxes.shown.front();
    // Nothing was opened or sent: the dismissed confirmation counted as Cancel.
    EXPECT_EQ(f.link.opens, 0);
    EXPECT_TRUE(f.link.sent.empty());
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(f.workFile()));
}

TEST(OnATerminationSignal, AnExchangeRunsToItsEndAndTheBoxAfterItIsClosed) {
    SignalFixture f;
    f.link.responder = [](ScriptedLink& l, std::uint8_t) {
        // The unit answers 0x0A only once the whole loader image has gone out, 300 ms later, so
        // the boot ends with the ready box.
        if (l.sent.size() == device::BootLoaderImage.size()) {
            l.arrive(0x0A, 300ms);
        }
    };
    // Runs once, at the first wait for data. processEvents delivers the signal there, and the
    // checks show that the port stays open and the window stays up mid-exchange.
    f.link.whileWaiting = [&f] {
        Terminate();
        QApplication::processEvents();
        EXPECT_TRUE(f.link.isOpen());
        EXPECT_TRUE(f.window->isVisible()) << "closed in the middle of the exchange";
        EXPECT_TRUE(std::filesystem::exists(f.workFile()));
    };
    BoxWatch boxes;
    f.window->bootAction->trigger();
    // The ready box still shows after the exchange; the pending close then dismisses it and shuts
    // the window.
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"MCU is ready"});
    EXPECT_EQ(f.link.sent.size(), device::BootLoaderImage.size());
    EXPECT_FALSE(f.link.isOpen());
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(f.workFile()));
}

} // namespace
