/*
 * Finds, closes and names windows by talking to an X server through Xlib, and holds the tray
 * selection for the lifetime of a SystemTray object. The free functions each open their own
 * connection and close it before returning, so they share no state and pass window ids around as
 * plain numbers. SystemTray instead keeps its connection open from constructor to destructor.
 */
#include "x11windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

qint64 windowPid(Display *display, Window window, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    qint64 pid = -1;
    // Xlib returns format 32 items as an array of unsigned long, 8 bytes each on 64-bit Linux, so
    // the value is read through that type. A window without the property yields -1.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && format == 32 && count == 1)
        pid = qint64(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

} // namespace

QList<unsigned long> X11Windows::viewableWindowsOf(const QByteArray &name, qint64 pid)
{
    QList<unsigned long> found;
    Display *display = XOpenDisplay(name.constData());
    if (!display)
        return found;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are examined; windows nested deeper, such as clients inside
    // a window manager's frames, are not found.
    if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            if (windowPid(display, children[i], pidAtom) == pid)
                found.append(children[i]);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

bool X11Windows::requestClose(const QByteArray &name, const QList<unsigned long> &windows)
{
    if (windows.isEmpty())
        return false;
    Display *display = XOpenDisplay(name.constData());
    if (!display)
        return false;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (unsigned long window : windows) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XFlush(display);
    XCloseDisplay(display);
    // True means the requests were sent, not that a window has closed.
    return true;
}

X11Windows::SystemTray::SystemTray(const QByteArray &name)
{
    Display *display = XOpenDisplay(name.constData());
    if (!display)
        return;
    m_display = display;
    m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(display, selection, m_window, CurrentTime);
    // XSetSelectionOwner does not report whether the claim took effect, so the server is asked who
    // owns the selection now.
    m_claimed = XGetSelectionOwner(display, selection) == m_window;
    XFlush(display);
}

X11Windows::SystemTray::~SystemTray()
{
    // The display is null when the constructor could not connect, and then there is nothing to
    // release.
    if (!m_display)
        return;
    auto *display = static_cast<Display *>(m_display);
    XDestroyWindow(display, m_window);
    XCloseDisplay(display);
}

QString X11Windows::title(const QByteArray &name, unsigned long window)
{
    Display *display = XOpenDisplay(name.constData());
    if (!display)
        return QString();
    char *text = nullptr;
    QString result;
    if (XFetchName(display, window, &text) && text) {
        result = QString::fromUtf8(text);
        XFree(text);
    }
    XCloseDisplay(display);
    return result;
}
