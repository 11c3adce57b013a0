#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace app {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the starting terminal, the
// terminal closing) close the window like any other way of closing it, so
// the working image is deleted and an open port closed; during a command the
// close waits for its end. The handler only writes to a pipe; the window is
// closed from the event loop.
class CloseOnSignal : public QObject {
public:
    explicit CloseOnSignal(QWidget* window);
    ~CloseOnSignal() override;

private:
    QWidget* window_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace app
