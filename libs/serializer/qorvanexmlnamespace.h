/*
 * Holds a prefix and a name as Qt properties whose setters signal only real changes, after the new
 * value is stored.
 */
#pragma once

#include <QObject>
#include <QString>

namespace QOrvaneSerializer {

// One XML namespace declaration: the prefix and the namespace name it stands for.
class QOrvaneXmlNamespace : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY prefixChanged FINAL)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
public:
    // Sets the members directly, so construction emits no signals; listeners must read the initial
    // values themselves.
    QOrvaneXmlNamespace(const QString &prefix, const QString &name, QObject *parent = nullptr)
        : QObject(parent), m_prefix(prefix), m_name(name)
    {
    }

    QString prefix() const { return m_prefix; }
    void setPrefix(const QString &prefix)
    {
        if (m_prefix == prefix)
            return;
        m_prefix = prefix;
        emit prefixChanged();
    }

    QString name() const { return m_name; }
    void setName(const QString &name)
    {
        // A null and an empty QString compare equal, so swapping one for the other is no change
        // and emits nothing.
        if (m_name == name)
            return;
        m_name = name;
        emit nameChanged();
    }

signals:
    void prefixChanged();
    void nameChanged();

private:
    QString m_prefix;
    QString m_name;
};

} // namespace QOrvaneSerializer
