/*
 * Holds three settings as Qt properties with change signals. Each setter returns early on an equal
 * value and otherwise stores before it emits, so a slot reads the new value and two objects bound
 * to each other do not signal for ever.
 */
#pragma once

#include <QObject>
#include <QString>

namespace QOrvaneSerializer {

// A grouping element around serialised children: whether to group, and the element's prefix and name.
class QOrvaneXmlGrouping : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool group READ group WRITE setGroup NOTIFY groupChanged FINAL)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY prefixChanged FINAL)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
public:
    explicit QOrvaneXmlGrouping(QObject *parent = nullptr) : QObject(parent) {}

    bool group() const { return m_group; }
    void setGroup(bool group)
    {
        if (m_group == group)
            return;
        m_group = group;
        emit groupChanged();
    }

    QString prefix() const { return m_prefix; }
    void setPrefix(const QString &prefix)
    {
        // QString treats null and empty as equal, so setting "" on a fresh object emits nothing.
        if (m_prefix == prefix)
            return;
        m_prefix = prefix;
        emit prefixChanged();
    }

    QString name() const { return m_name; }
    void setName(const QString &name)
    {
        if (m_name == name)
            return;
        m_name = name;
        emit nameChanged();
    }

signals:
    void groupChanged();
    void nameChanged();
    void prefixChanged();

private:
    // Grouping is off until setGroup(true); the two strings may be filled in before that without
    // switching it on.
    bool m_group = false;
    QString m_prefix;
    QString m_name;
};

} // namespace QOrvaneSerializer
