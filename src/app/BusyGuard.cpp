#include "app/BusyGuard.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace app {

namespace {
bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}
} // namespace

bool InputBlocker::eventFilter(QObject* target, QEvent* event) {
    if (!isUserInput(event->type()) || !target->isWidgetType()) {
        return false;
    }
    const QWidget* top = static_cast<QWidget*>(target)->window();
    return top == window_ || isWindowMenu(top);
}

bool InputBlocker::isWindowMenu(const QWidget* popup) const {
    // A menu of the window's menu bar, or a submenu of one. Other popups, such
    // as the context menu of the running command's file dialog, must take
    // input: a popup that never sees a click or a key can never be closed.
    const QWidget* owner = popup;
    while (qobject_cast<const QMenu*>(owner) != nullptr) {
        owner = owner->parentWidget();
    }
    return owner != popup && qobject_cast<const QMenuBar*>(owner) != nullptr &&
           owner->window() == window_;
}

BusyGuard::BusyGuard(QWidget* window, bool& busy) : blocker_(window), busy_(busy) {
    busy_ = true;
    qApp->installEventFilter(&blocker_);
}

BusyGuard::~BusyGuard() {
    qApp->removeEventFilter(&blocker_);
    busy_ = false;
}

} // namespace app
