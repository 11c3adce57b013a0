#pragma once

#include <QObject>

class QWidget;

namespace app {

// Held while a command talks to the device or waits for the editor. The
// window keeps painting, but what the user clicks or types in it meanwhile is
// dropped, not queued for afterwards, so no second command can start. That
// holds for the window and the menus of its menu bar only: message boxes and
// file dialogs of the running command, and their own popups, still take input.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* window) : window_(window) {}
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    bool isWindowMenu(const QWidget* popup) const;

    QWidget* window_;
};

class BusyGuard {
public:
    BusyGuard(QWidget* window, bool& busy);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    InputBlocker blocker_;
    bool& busy_;
};

} // namespace app
