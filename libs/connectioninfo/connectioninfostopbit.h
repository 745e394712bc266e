/*
 * Declares the item behind one row of the stop bit list, a number and its text exposed as
 * properties, together with the role numbers the list model answers to.
 */
#pragma once

#include <QObject>
#include <QString>

namespace QOrvaneConnectionInfo {

class ConnectionInfoStopBits;

// One selectable serial setting; only its list model creates it.
class ConnectionInfoStopBit : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int key READ key WRITE setkey NOTIFY keyChanged FINAL)
    Q_PROPERTY(QString display READ display WRITE setDisplay NOTIFY displayChanged FINAL)
public:
    // Counted from Qt::UserRole (256): the key role is 257 and the display role 258.
    enum ConnectionInfoStopBitsRoles { ConnectionInfoStopBitKey = Qt::UserRole + 1, ConnectionInfoStopBitDisplay };
    Q_ENUM(ConnectionInfoStopBitsRoles)

    int key() const;
    // The WRITE clause of the key property names this exact spelling, so both must change
    // together.
    void setkey(int key);
    QString display() const;
    void setDisplay(const QString &display);

signals:
    void keyChanged();
    void displayChanged();

private:
    friend class ConnectionInfoStopBits;
    ConnectionInfoStopBit(int key, QString display, QObject *parent);

    int m_key;
    QString m_display;
};

} // namespace QOrvaneConnectionInfo
