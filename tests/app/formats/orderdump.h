#pragma once

#include "ordercontext.h"
#include "orderformats.h"
#include "orderrequest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QtTest>

// A printer's order settings as the format tests use them: Datecs, operator 1 with password 0, ";", lines
// of 30 characters cut (not split), the default method on. VAT values 1..3 name the groups A..C; payment
// values 0..3 name the codes 0..3, of which 0 (Numerar) is the default and 3 is forbidden.
// `settings` changes it: comma-separated key=value with the keys type, sep, width, split, implicit, fill,
// op, pw, and the words noDefault (no method is the default) and forbidDefault (the default is forbidden).
inline OrderContext formatContext(const QString& settings = QString())
{
    OrderContext c;
    c.printerName = QStringLiteral("Casa 1");
    c.fiscalPrinterType = 1;
    c.fpOperator = 1;
    c.fpPassword = 0;
    c.fieldSeparator = QStringLiteral(";");
    c.maxCharactersPerLine = 30;
    c.splitNonFiscalText = false;
    c.useImplicitPaymentMethod = true;
    c.fillPayDifferenceWithCash = false;
    c.vats = {{QStringLiteral("19%"), QStringLiteral("A"), QStringLiteral("1"), false},
              {QStringLiteral("9%"), QStringLiteral("B"), QStringLiteral("2"), false},
              {QStringLiteral("5%"), QStringLiteral("C"), QStringLiteral("3"), false}};
    c.payMethods = {{QStringLiteral("Numerar"), 0, QStringLiteral("0"), false, true},
                    {QStringLiteral("Card"), 1, QStringLiteral("1"), false, false},
                    {QStringLiteral("Credit"), 2, QStringLiteral("2"), false, false},
                    {QStringLiteral("Tichete de masa"), 3, QStringLiteral("3"), true, false}};
    for (const QString& setting : settings.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = setting.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = setting.section(QLatin1Char('='), 1);
        if (key == QLatin1String("type"))
            c.fiscalPrinterType = value.toInt();
        else if (key == QLatin1String("sep"))
            c.fieldSeparator = value;
        else if (key == QLatin1String("width"))
            c.maxCharactersPerLine = value.toInt();
        else if (key == QLatin1String("split"))
            c.splitNonFiscalText = value.toInt() != 0;
        else if (key == QLatin1String("implicit"))
            c.useImplicitPaymentMethod = value.toInt() != 0;
        else if (key == QLatin1String("fill"))
            c.fillPayDifferenceWithCash = value.toInt() != 0;
        else if (key == QLatin1String("op"))
            c.fpOperator = value.toInt();
        else if (key == QLatin1String("pw"))
            c.fpPassword = value.toInt();
        else if (key == QLatin1String("noDefault"))
            c.payMethods[0].implicit = false;
        else if (key == QLatin1String("forbidDefault"))
            c.payMethods[0].forbidden = true;
    }
    return c;
}

// One line per element, every field written, so a table row states the whole request:
//   ERR message | REPORT type | FRP type from to | CASH amount 'description' op/pw | VD | CN
//   BF cf='code' user=id/pw   or   BN header=0|1 footer=0|1 user=id/pw, then one line per item:
//   P name|vat|price|quantity|d<discountId>:<discountValue>|dep<department>|unit
//   MP type value   D type value   CB type 'value' size
//   T 'value' a<alignment> <flags: b bold, i italic, u underline, h double height, s split; - none>[ w<width>]
inline QString amountText(const OrderRequest::Amount& value)
{
    QString text = value.getAsQStringMax();
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

inline QString textLine(const FiscalText& t)
{
    QString flags;
    if (t.bold)
        flags += QLatin1Char('b');
    if (t.italic)
        flags += QLatin1Char('i');
    if (t.underline)
        flags += QLatin1Char('u');
    if (t.doubleHeight)
        flags += QLatin1Char('h');
    if (t.splitText)
        flags += QLatin1Char('s');
    if (flags.isEmpty())
        flags = QStringLiteral("-");
    QString line = QStringLiteral("T '%1' a%2 %3").arg(t.value).arg(t.alignment).arg(flags);
    if (t.lineWidth != 0)
        line += QStringLiteral(" w%1").arg(t.lineWidth);
    return line;
}

inline QString barcodeLine(const BarCode& b)
{
    return QStringLiteral("CB %1 '%2' %3").arg(b.barcodeType).arg(b.barcodeValue).arg(b.barcodeSize);
}

inline QString dumpRequest(const OrderRequest& r)
{
    QStringList out;
    switch (r.kind) {
    case OrderRequest::Kind::Invalid:
        for (const QString& e : r.errors)
            out << QStringLiteral("ERR ") + e;
        break;
    case OrderRequest::Kind::Report:
        out << QStringLiteral("REPORT %1").arg(r.reportType);
        break;
    case OrderRequest::Kind::ReportInterval:
        out << QStringLiteral("FRP %1 %2 %3")
                   .arg(r.intervalType)
                   .arg(r.from.isValid() ? r.from.toString(Qt::ISODate) : QStringLiteral("invalid"))
                   .arg(r.to.isValid() ? r.to.toString(Qt::ISODate) : QStringLiteral("invalid"));
        break;
    case OrderRequest::Kind::Cash:
        out << QStringLiteral("CASH %1 '%2' %3/%4")
                   .arg(amountText(r.amount), r.description)
                   .arg(r.operatorCode)
                   .arg(r.operatorPassword);
        break;
    case OrderRequest::Kind::CancelFiscalReceipt:
        out << QStringLiteral("VD");
        break;
    case OrderRequest::Kind::CloseNonFiscalReceipt:
        out << QStringLiteral("CN");
        break;
    case OrderRequest::Kind::FiscalReceipt: {
        const FiscalBill& b = r.fiscalReceipt->bill;
        out << QStringLiteral("BF cf='%1' user=%2/%3").arg(b.fiscalCode).arg(b.userId).arg(b.userPassword);
        for (const Item* item : b.items) {
            if (item->fiscalItem) {
                const FiscalItem& p = *item->fiscalItem;
                out << QStringLiteral("P %1|%2|%3|%4|d%5:%6|dep%7|%8")
                           .arg(p.productName, p.vatId, amountText(p.price), amountText(p.quantity))
                           .arg(p.discountId)
                           .arg(amountText(p.discountValue))
                           .arg(p.departmentId)
                           .arg(p.measuringUnit);
            } else if (item->fiscalPayment) {
                out << QStringLiteral("MP %1 %2")
                           .arg(item->fiscalPayment->paymentType)
                           .arg(amountText(item->fiscalPayment->paymentValue));
            } else if (item->fiscalDiscount) {
                out << QStringLiteral("D %1 %2")
                           .arg(item->fiscalDiscount->discountType)
                           .arg(amountText(item->fiscalDiscount->discountValue));
            } else if (item->fiscalText) {
                out << textLine(*item->fiscalText);
            } else if (item->barCode) {
                out << barcodeLine(*item->barCode);
            }
        }
        break;
    }
    case OrderRequest::Kind::NonFiscalReceipt: {
        const NonFiscalBill& b = r.nonFiscalReceipt->bill;
        out << QStringLiteral("BN header=%1 footer=%2 user=%3/%4")
                   .arg(int(b.printHeader))
                   .arg(int(b.printFooter))
                   .arg(b.userId)
                   .arg(b.userPassword);
        for (const NonFiscalItem* item : b.items) {
            if (item->fiscalText)
                out << textLine(*item->fiscalText);
            else if (item->barCode)
                out << barcodeLine(*item->barCode);
        }
        break;
    }
    }
    return out.join(QLatin1Char('\n'));
}

// The order text as a caller hands it over: its bytes in a text stream with the default settings.
inline OrderRequest parseText(const QString& fileType, const QByteArray& bytes, const OrderContext& context,
                              const QString& fileName = QStringLiteral("bon.txt"))
{
    QByteArray data = bytes;
    QTextStream stream(&data);
    OrderContext c = context;
    c.fileType = fileType;
    return parseOrder(stream, fileName, c);
}

// The table the line-format tests share: formatContext settings, the order's bytes, the dump expected.
inline void orderColumns()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
}

inline void orderRow(const char* name, const char* settings, const char* text, const QString& expected)
{
    QTest::newRow(name) << QString::fromUtf8(settings) << QByteArray(text) << expected;
}

// The answer to a payment after one that paid the rest.
inline const QString kRestPaymentRefused =
    QStringLiteral("ERR Nu se mai pot adauga plati dupa o plata fara valoare ce completeza bonul cu restul de plata");

// The integration value the shipped examples of a file type give payment kind n.
inline QString paymentIntegration(int n, const QString& fileType)
{
    if (fileType == QLatin1String("fiscalNet"))
        return QString::number(n + 1);
    if (fileType == QLatin1String("fprint"))
        return QString::number(n > 3 ? n + 1 : n);
    return QString::number(n);
}
