#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace device {
class SerialLink;
}

namespace app {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the starting terminal, the
// terminal closing) close the window like any other way of closing it, so
// the working image is deleted and an open port closed. An open message box
// or file dialog is closed first as Escape would close it, so a question
// counts as Cancel; a box that shows up afterwards goes the same way. While
// bytes go to or from the unit (the link is open) the boxes are left alone,
// and the command's own box after the exchange is closed as it shows. As
// with any close, a command still running (the hex editor, say) ends first.
// The handler only writes to a socket; the rest happens in the event loop.
class CloseOnSignal : public QObject {
public:
    CloseOnSignal(QWidget* window, const device::SerialLink& link);
    ~CloseOnSignal() override;

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    void carryOut();

    QWidget* window_;
    const device::SerialLink& link_;
    QSocketNotifier* notifier_ = nullptr;
    bool requested_ = false;
};

} // namespace app
