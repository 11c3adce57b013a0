#include "app/BusyGuard.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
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
    // The window itself, and any menu popped up from its menu bar.
    return top == window_ || qobject_cast<const QMenu*>(top) != nullptr;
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
