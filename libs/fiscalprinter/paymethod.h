/*
 * Declares a small QObject whose values can be read, written and watched as properties, also from
 * QML or by name. PayMethods holds such objects as rows and turns their change signals into model
 * updates.
 */
#pragma once

#include <QObject>
#include <QString>

namespace QOrvaneFiscalPrinter {

// One payment method of one printer. The property names are also the keys of the stored printer
// configuration.
class PayMethod : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged FINAL)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged FINAL)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged FINAL)
    Q_PROPERTY(bool interzis READ interzis WRITE setInterzis NOTIFY interzisChanged FINAL)
    Q_PROPERTY(bool implicitPaymentMethod READ implicitPaymentMethod WRITE setImplicitPaymentMethod
                   NOTIFY implicitPaymentMethodChanged FINAL)
public:
    PayMethod(QString name, int index, QString value, bool interzis, bool implicitPaymentMethod,
              QObject *parent = nullptr);
    // A QObject cannot be copied by value, so this takes a pointer and makes a separate object
    // with the same values.
    PayMethod(PayMethod *source, QObject *parent = nullptr);

    QString name() const;
    void setName(const QString &name);
    int index() const;
    void setIndex(int index);
    QString value() const;
    bool interzis() const;
    void setInterzis(bool interzis);
    bool implicitPaymentMethod() const;
    void setImplicitPaymentMethod(bool implicitPaymentMethod);
    // Stores the default flag without telling anyone.
    void setImplicitPaymentMethod_Silent(bool implicitPaymentMethod);

public slots:
    void setValue(const QString &newValue);

signals:
    void nameChanged();
    void indexChanged();
    void valueChanged();
    void interzisChanged();
    void implicitPaymentMethodChanged();

private:
    QString m_name;
    // The number by which PayMethods looks the method up; it is independent of the row in the
    // list.
    int m_index = 0;
    QString m_value;
    // While this is set, PayMethods refuses to make the method the implicit one.
    bool m_interzis = false;
    // PayMethods::makeImplicitPaymentMethod() sets this on the chosen method and clears it on
    // those with another index.
    bool m_implicitPaymentMethod = false;
};

} // namespace QOrvaneFiscalPrinter
