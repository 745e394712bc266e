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

// Stands in for a desktop's system tray: owns the tray selection of screen 0, so that programs started on
// the display live in the tray, until it is destroyed. It embeds no icon.
class SystemTray
{
public:
    explicit SystemTray(const QByteArray &display);
    ~SystemTray();
    SystemTray(const SystemTray &) = delete;
    SystemTray &operator=(const SystemTray &) = delete;
    bool claimed() const { return m_claimed; }

private:
    void *m_display = nullptr;
    unsigned long m_window = 0;
    bool m_claimed = false;
};

// The window's title (WM_NAME), empty when it has none.
QString title(const QByteArray &display, unsigned long window);

} // namespace X11Windows
