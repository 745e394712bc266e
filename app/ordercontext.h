#pragma once

#include "orderrequest.h"

#include <QList>
#include <QString>
#include <QStringList>

// What an order parser may read of its printer, taken afresh for every order (Printer::orderContext).
// A plain value, so parsers stay pure and tests build one by hand.
class OrderContext
{
public:
    struct VatGroup
    {
        QString name;
        QString index; // designator on the device
        QString value; // integration value orders use
        bool disabled = false;
    };
    struct PayMethod
    {
        QString name;
        int index = 0; // code on the device
        QString value; // integration value orders use
        bool forbidden = false;
        bool implicit = false;
    };

    QString printerName;
    int fiscalPrinterType = 0; // FpType: 1 Datecs, 2 Partner, 3 Tremol
    QString fileType = QStringLiteral("tallomer");
    int fpOperator = 1;
    int fpPassword = 1;
    QString fieldSeparator = QStringLiteral(";");
    int maxCharactersPerLine = 30;
    bool splitNonFiscalText = false;
    bool useImplicitPaymentMethod = false;
    bool fillPayDifferenceWithCash = false;
    QList<VatGroup> vats;
    QList<PayMethod> payMethods;

    // The same answers as Vats::getIndexByValue ("-1" when none) and the PayMethods lookups (-1 when none;
    // an unknown code is never forbidden).
    QString vatIndexByValue(const QString& value) const;
    int payMethodIndexByValue(const QString& value) const;
    int implicitPayMethodIndex() const;
    bool isPayMethodForbidden(int index) const;

    // -1 on a Tremol printer (which then refuses the barcode itself), the requested type otherwise.
    int printerBarcodeType(int requested) const;

    // A text line cut to maxCharactersPerLine UTF-16 units: split into pieces, or cut, by splitNonFiscalText.
    // A width below 1 counts as 1.
    QStringList splitTextLine(const QString& text) const;

    // Integration value of the printer's allowed cash method, empty when it has none.
    QString namedCashPaymentValue() const;

    // With fillPayDifferenceWithCash on, appends a rest payment in cash when the payments fall short of
    // what the receipt is due. False (with one message appended) when no allowed cash method exists.
    bool completePaymentDifferenceWithCash(OrderRequest::FiscalReceipt& receipt, bool hasPayment,
                                           bool hasRestPayment, QStringList& errors) const;
    // The same test on a bare bill: the cash code to append, -1 when nothing is to be appended, -2 when
    // the order must be rejected (message appended).
    int paymentDifferenceCashCode(const FiscalBill& bill, bool hasPayment, bool hasRestPayment,
                                  QStringList& errors) const;
};
