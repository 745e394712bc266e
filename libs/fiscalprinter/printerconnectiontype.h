/*
 * Pairs a connection kind with its display text as two notifying properties, so that a user
 * interface can bind to them.
 */
#pragma once

#include <QObject>
#include <QString>

namespace QOrvaneFiscalPrinter {

class PrinterConnectionType : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConnType id READ id WRITE setId NOTIFY idChanged FINAL)
    Q_PROPERTY(QString display READ display WRITE setDisplay NOTIFY displayChanged FINAL)
public:
    // Same numbering as the connection kinds in Tremol: 1 serial, 2 LAN, 3 Bluetooth, 4 USB.
    enum ConnType { SERIAL = 1, LAN = 2, BLUETOOTH = 3, USB = 4 };
    Q_ENUM(ConnType)

    PrinterConnectionType(ConnType id, QString display, QObject *parent = nullptr);

    ConnType id() const;
    void setId(ConnType id);
    QString display() const;
    void setDisplay(const QString &display);

signals:
    void idChanged();
    void displayChanged();

private:
    ConnType m_id;
    QString m_display;
};

} // namespace QOrvaneFiscalPrinter
