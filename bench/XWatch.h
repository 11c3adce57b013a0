#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <sys/types.h>

struct _XDisplay;
union _XEvent;

namespace bench {

// Watches the X server from outside the programmer, as a person in front of
// the screen would: which of its top-level windows appear and go, and what
// they show. Reads the server only; the programmer is not told.
class XWatch {
public:
    using Deadline = std::chrono::steady_clock::time_point;
    // An X window id; 0 is none. Kept apart from Xlib's names, which clash
    // with the toolkit's.
    using WindowId = unsigned long;
    struct Area {
        int x, y, width, height;
    };

    XWatch(); // throws when there is no display
    ~XWatch();
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;

    // The next top-level window of process pid to be mapped from now on, or
    // 0 when none is by the deadline. Menus and other pop-ups are not
    // counted.
    WindowId awaitWindow(pid_t pid, Deadline deadline);
    // Until the window is unmapped or gone; false when it still shows at the deadline.
    bool awaitGone(WindowId window, Deadline deadline);
    // Whether the area (window coordinates) shows dark text on a light
    // ground. A window that has not painted yet shows whatever the server
    // puts there: all one colour or the root's pattern, never that.
    bool showsText(WindowId window, const Area& area);
    int height(WindowId window);
    // The close request a window manager sends for the title bar's close button.
    void requestClose(WindowId window);

private:
    void pump(Deadline deadline);
    void handle(const ::_XEvent& event);
    pid_t ownerOf(WindowId window);

    _XDisplay* display_ = nullptr;
    unsigned long pidAtom_;
    unsigned long protocolsAtom_;
    unsigned long deleteAtom_;
    std::map<pid_t, std::deque<WindowId>> newlyMapped_;
    std::set<WindowId> mapped_;
};

} // namespace bench
