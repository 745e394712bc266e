#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The top-level windows a program shows on an X display, and the close request a window manager
// sends when the user clicks a window's close button.
namespace X11Windows {

// Viewable top-level windows whose _NET_WM_PID is pid; empty when the display cannot be opened.
QList<unsigned long> viewableWindowsOf(const QByteArray &display, qint64 pid);

// Sends WM_DELETE_WINDOW to each window; false when the display cannot be opened or the list is empty.
bool requestClose(const QByteArray &display, const QList<unsigned long> &windows);

} // namespace X11Windows
