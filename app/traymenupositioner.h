#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QVariantMap>

#include <optional>

// Places the tray's popup menu beside the cursor, inside the usable area of the cursor's screen.
class TrayMenuPositioner : public QObject
{
    Q_OBJECT

public:
    explicit TrayMenuPositioner(QObject *parent = nullptr);

    Q_INVOKABLE QVariantMap positionForMenu(qreal width, qreal height) const;

    // The placement for a given cursor and available area; no area means no screen at all.
    static QVariantMap place(const QPoint &cursor, const std::optional<QRect> &area, qreal width, qreal height);
};
