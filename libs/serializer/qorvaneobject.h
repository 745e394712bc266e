#pragma once

#include "qorvanexmlnamespace.h"

#include <QList>
#include <QObject>
#include <QString>

namespace QOrvaneSerializer {

// XML naming of an object: its element name, its namespace prefix and the namespaces it declares. The
// namespace objects are not owned through the list.
class QOrvaneObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString xmlName READ xmlName WRITE setXmlName NOTIFY xmlNameChanged FINAL)
    Q_PROPERTY(QString xmlPrefix READ xmlPrefix WRITE setXmlPrefix NOTIFY xmlPrefixChanged FINAL)
    Q_PROPERTY(QList<QOrvaneSerializer::QOrvaneXmlNamespace *> xmlNamespaces READ xmlNamespaces
                   WRITE setXmlNamespaces NOTIFY xmlNamespacesChanged FINAL)
public:
    explicit QOrvaneObject(QObject *parent = nullptr) : QObject(parent) {}

    QString xmlName() const { return m_xmlName; }
    void setXmlName(const QString &xmlName)
    {
        if (m_xmlName == xmlName)
            return;
        m_xmlName = xmlName;
        emit xmlNameChanged();
    }

    QString xmlPrefix() const { return m_xmlPrefix; }
    void setXmlPrefix(const QString &xmlPrefix)
    {
        if (m_xmlPrefix == xmlPrefix)
            return;
        m_xmlPrefix = xmlPrefix;
        emit xmlPrefixChanged();
    }

    QList<QOrvaneXmlNamespace *> xmlNamespaces() const { return m_xmlNamespaces; }
    void setXmlNamespaces(const QList<QOrvaneXmlNamespace *> &xmlNamespaces)
    {
        // QList compares element by element, here as pointers.
        if (m_xmlNamespaces == xmlNamespaces)
            return;
        m_xmlNamespaces = xmlNamespaces;
        emit xmlNamespacesChanged();
    }

signals:
    void xmlNameChanged();
    void xmlPrefixChanged();
    void xmlNamespacesChanged();

private:
    QString m_xmlName;
    QString m_xmlPrefix;
    QList<QOrvaneXmlNamespace *> m_xmlNamespaces;
};

} // namespace QOrvaneSerializer

Q_DECLARE_METATYPE(QList<QOrvaneSerializer::QOrvaneXmlNamespace *>)
