/*
 * Turns the cursor position and the menu's size into a top-left corner for the menu.
 * positionForMenu finds the screen area and hands it to place, which does the arithmetic and needs
 * no screen.
 */
#include "traymenupositioner.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

TrayMenuPositioner::TrayMenuPositioner(QObject *parent)
    : QObject(parent)
{
}

QVariantMap TrayMenuPositioner::positionForMenu(qreal width, qreal height) const
{
    const QPoint cursor = QCursor::pos();
    std::optional<QRect> area;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QScreen *screen = QGuiApplication::screenAt(cursor);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            area = screen->availableGeometry();
    }
    return place(cursor, area, width, height);
}

QVariantMap TrayMenuPositioner::place(const QPoint &cursor, const std::optional<QRect> &area, qreal width, qreal height)
{
    const QRect bounds = area.value_or(QRect(0, 0, 1024, 768));
    const int x1 = bounds.left();
    const int y1 = bounds.top();
    const int x2 = bounds.right();
    const int y2 = bounds.bottom();
    const int w = std::max(1, int(std::lround(width)));
    const int h = std::max(1, int(std::lround(height)));

    // Width 200, cursor x 1900 and right edge 1919: 1718 is cut to 1712. The left limit comes
    // last, so a menu wider than the area still starts 8 pixels inside its left edge.
    int x = cursor.x() - w + 18;
    x = std::min(x, x2 - w - 7);
    x = std::max(x, x1 + 8);

    int y = (cursor.y() + 8 + h < y2 - 7) ? cursor.y() + 8 : cursor.y() - h - 8;
    y = std::min(y, y2 - h - 7);
    y = std::max(y, y1 + 8);

    return {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}
