/*
 * Follows the X server over one display connection. Root substructure events show which top-level
 * windows are mapped, unmapped or destroyed, and each mapped window is filed under the pid in its
 * _NET_WM_PID property. The await calls pump events until that record shows what they wait for or
 * the deadline passes. showsText reads pixels straight from the server, and requestClose sends the
 * delete message.
 */
#include "bench/XWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdexcept>

namespace bench {

namespace {
// A window can go between our learning of it and our asking about it; such
// a request simply finds nothing.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

int MillisUntil(XWatch::Deadline deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Rounded up so a wait never ends just short of the deadline, and kept at zero or more, since
    // poll takes a negative timeout as waiting forever.
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

// Channel value 0-255 from a pixel and its mask.
unsigned Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const unsigned long max = mask >> shift;
    // Scales the channel's bits to 0-255: the mask 0xF800 gives a max of 31, so a raw 31 maps to
    // 255 and a raw 16 to 131.
    return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}
} // namespace

XWatch::XWatch() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        throw std::runtime_error("no X display (run the benchmark through bench/run.sh)");
    }
    XSetErrorHandler(IgnoreErrors);
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    protocolsAtom_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    // Substructure notification on the root reports the map, unmap and destroy of every top-level
    // child; the sync makes sure the selection is in place before any programmer starts.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
}

XWatch::~XWatch() {
    XCloseDisplay(display_);
}

pid_t XWatch::ownerOf(WindowId window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_CARDINAL && format == 32 && count == 1) {
            // Xlib returns 32-bit format data as an array of long, hence the unsigned long read.
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        }
        XFree(data);
    }
    return pid;
}

void XWatch::handle(const XEvent& event) {
    switch (event.type) {
    case MapNotify:
        // Override-redirect windows, such as menus and tooltips, bypass the window manager and are
        // not counted.
        if (!event.xmap.override_redirect) {
            mapped_.insert(event.xmap.window);
            newlyMapped_[ownerOf(event.xmap.window)].push_back(event.xmap.window);
        }
        break;
    case UnmapNotify:
        mapped_.erase(event.xunmap.window);
        break;
    case DestroyNotify:
        mapped_.erase(event.xdestroywindow.window);
        break;
    default:
        break;
    }
}

void XWatch::pump(Deadline deadline) {
    // Blocks on the connection's socket only when Xlib has nothing queued, then drains everything
    // that has arrived.
    if (XPending(display_) == 0) {
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        ::poll(&connection, 1, MillisUntil(deadline));
    }
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
}

XWatch::WindowId XWatch::awaitWindow(pid_t pid, Deadline deadline) {
    for (;;) {
        // Each window is handed out once, in mapping order, from a queue kept between calls.
        auto& windows = newlyMapped_[pid];
        if (!windows.empty()) {
            const WindowId window = windows.front();
            windows.pop_front();
            return window;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return 0;
        }
        pump(deadline);
    }
}

bool XWatch::awaitGone(WindowId window, Deadline deadline) {
    while (mapped_.contains(window)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        pump(deadline);
    }
    return true;
}

bool XWatch::showsText(WindowId window, const Area& area) {
    XImage* image = XGetImage(display_, window, area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    long dark = 0;
    long light = 0;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned r = Channel(pixel, image->red_mask);
            const unsigned g = Channel(pixel, image->green_mask);
            const unsigned b = Channel(pixel, image->blue_mask);
            // A pixel is dark when all three channels are below 96 and light when all are above
            // 208; mid-tones count as neither.
            dark += (r < 96 && g < 96 && b < 96) ? 1 : 0;
            light += (r > 208 && g > 208 && b > 208) ? 1 : 0;
        }
    }
    XDestroyImage(image);
    const double pixels = static_cast<double>(area.width) * area.height;
    // Glyphs cover a few percent of a text box; a ground that is mostly light
    // is the box's own.
    return dark > 0 && dark < pixels * 0.3 && light > pixels * 0.6;
}

int XWatch::height(WindowId window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return 0;
    }
    return attributes.height;
}

void XWatch::requestClose(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocolsAtom_;
    event.xclient.format = 32;
    // The first long names WM_DELETE_WINDOW, as in the message a window manager sends.
    event.xclient.data.l[0] = static_cast<long>(deleteAtom_);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

} // namespace bench
