#include "app/CloseOnSignal.h"

#include "device/SerialLink.h"

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {
int signalPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void NoteSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(signalPipe[0], &byte, 1);
}

// Innermost first, so each closes into the box or dialog that opened it.
void CloseModalWindows() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) {
            break;
        }
    }
    while (QWidget* box = QApplication::activeModalWidget()) {
        // close() answers a message box with its Escape button (Cancel for a
        // question) and rejects a dialog; a box that refuses is hidden, which
        // ends its wait with no button chosen.
        if (!box->close()) {
            box->hide();
        }
        if (QApplication::activeModalWidget() == box) {
            break;
        }
    }
}
} // namespace

CloseOnSignal::CloseOnSignal(QWidget* window, const device::SerialLink& link)
    : window_(window), link_(link) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const auto ignored = ::read(signalPipe[1], &byte, 1);
        if (!requested_) {
            requested_ = true;
            qApp->installEventFilter(this);
        }
        carryOut();
    });
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

CloseOnSignal::~CloseOnSignal() {
    for (int signal : kSignals) {
        std::signal(signal, SIG_DFL);
    }
    delete notifier_;
    for (int& end : signalPipe) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

void CloseOnSignal::carryOut() {
    // Cutting an exchange short could leave a cell half programmed; the
    // command closes the link at each of its endings, and shows its box after.
    if (!link_.isOpen()) {
        CloseModalWindows();
    }
    // During a command the window puts this off until the command has ended.
    window_->close();
}

bool CloseOnSignal::eventFilter(QObject* target, QEvent* event) {
    // A box opened once the signal has come (the one that ends an exchange,
    // or one more of the same command) is closed from inside its own wait:
    // closed while it is still being shown, its wait would never end.
    if (event->type() == QEvent::Show && target->isWidgetType() &&
        static_cast<QWidget*>(target)->isWindow()) {
        QMetaObject::invokeMethod(this, &CloseOnSignal::carryOut, Qt::QueuedConnection);
    }
    return false;
}

} // namespace app
