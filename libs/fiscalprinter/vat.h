#pragma once

#include <QObject>
#include <QString>

namespace QOrvaneFiscalPrinter {

// One VAT group of one printer. The property names are also the keys of the stored printer configuration.
class Vat : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(QString index READ index WRITE setIndex NOTIFY indexChanged FINAL)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged FINAL)
    Q_PROPERTY(bool disabled READ disabled WRITE setDisabled NOTIFY disabledChanged FINAL)
public:
    Vat(QString name, QString index, QString value, bool disabled, QObject *parent = nullptr);
    Vat(Vat *source, QObject *parent = nullptr);

    QString name() const;
    void setName(const QString &name);
    // The group's designator on the device: a digit or a letter, depending on the family.
    QString index() const;
    void setIndex(QString index);
    QString value() const;
    bool disabled() const;
    void setDisabled(bool disabled);

public slots:
    void setValue(const QString &newValue);

signals:
    void nameChanged();
    void indexChanged();
    void valueChanged();
    void disabledChanged();

private:
    QString m_name;
    QString m_index;
    QString m_value;
    bool m_disabled = false;
};

} // namespace QOrvaneFiscalPrinter
