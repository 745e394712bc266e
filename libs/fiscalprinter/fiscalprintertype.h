/*
 * Pairs a printer family id with the text shown for it, as a QObject whose two properties can be
 * bound and watched.
 */
#pragma once

#include <QObject>
#include <QString>

namespace QOrvaneFiscalPrinter {

class FiscalPrinterType : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FpType id READ id WRITE setId NOTIFY idChanged FINAL)
    Q_PROPERTY(QString display READ display WRITE setDisplay NOTIFY displayChanged FINAL)
public:
    // GetFiscalPrinter builds drivers for DATECS, PARTNER and TREMOL only; NONE and SAPEL end in
    // nullptr there. Q_ENUM below lets its warning print the key name.
    enum FpType { NONE = 0, DATECS = 1, PARTNER = 2, TREMOL = 3, SAPEL = 4 };
    Q_ENUM(FpType)

    FiscalPrinterType(FpType id, QString display, QObject *parent = nullptr);

    FpType id() const;
    void setId(FpType id);
    QString display() const;
    void setDisplay(const QString &display);

signals:
    void idChanged();
    void displayChanged();

private:
    FpType m_id;
    QString m_display;
};

} // namespace QOrvaneFiscalPrinter
