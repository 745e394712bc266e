/*
 * Declares the item behind one row of the parity list, a number and its text exposed as
 * properties, together with the role numbers the list model answers to.
 */
#pragma once

#include <QObject>
#include <QString>

namespace QOrvaneConnectionInfo {

class ConnectionInfoParities;

// One selectable serial setting; only its list model creates it.
class ConnectionInfoParity : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int key READ key WRITE setKey NOTIFY keyChanged FINAL)
    Q_PROPERTY(QString display READ display WRITE setDisplay NOTIFY displayChanged FINAL)
public:
    // Qt::UserRole is 256, so the roles are 257 and 258, clear of the roles Qt reserves for
    // itself.
    enum ConnectionInfoParitiesRoles { ConnectionInfoParityKey = Qt::UserRole + 1, ConnectionInfoParityDisplay };
    Q_ENUM(ConnectionInfoParitiesRoles)

    int key() const;
    void setKey(int key);
    QString display() const;
    void setDisplay(const QString &display);

signals:
    void keyChanged();
    void displayChanged();

private:
    // Lets the model reach the private constructor.
    friend class ConnectionInfoParities;
    ConnectionInfoParity(int key, QString display, QObject *parent);

    int m_key;
    QString m_display;
};

} // namespace QOrvaneConnectionInfo
