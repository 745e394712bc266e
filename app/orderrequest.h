#pragma once

#include "barcode.h"
#include "decimal.h"
#include "fiscalbill.h"
#include "fiscaldiscount.h"
#include "fiscalitem.h"
#include "fiscalpayment.h"
#include "fiscaltext.h"
#include "item.h"
#include "nonfiscalbill.h"
#include "nonfiscalitem.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

// What one order becomes: exactly one request for the printer's worker, or the messages that reject it.
// Parsers build it without touching a file, the queue or a device; Printer::sendOrderRequest carries it out.
class OrderRequest
{
public:
    using Amount = dec::decimal<10, dec::half_up_round_policy>;

    enum class Kind {
        Invalid,               // errors: PrinterWorker::InvalidFile
        Report,                // reportType: Enums::FiscalReportType (Z sets the active command "Z" first)
        ReportInterval,        // intervalType, from, to
        Cash,                  // amount (already negated for a cash out), description, operator
        CancelFiscalReceipt,   // FiscalPrinter::CancelFiscalBill
        CloseNonFiscalReceipt, // FiscalPrinter::CloseNonFiscalBill(true)
        FiscalReceipt,         // fiscalReceipt
        NonFiscalReceipt,      // nonFiscalReceipt
    };

    // A fiscal receipt whose records live as long as the receipt; bill.items point into it.
    class FiscalReceipt
    {
    public:
        FiscalReceipt() = default;
        FiscalReceipt(const FiscalReceipt&) = delete;
        FiscalReceipt& operator=(const FiscalReceipt&) = delete;

        FiscalBill bill;

        FiscalItem& addProduct();
        FiscalPayment& addPayment();
        FiscalDiscount& addDiscount();
        FiscalText& addText();
        BarCode& addBarcode();

    private:
        Item& addItem(int type);
        std::deque<Item> m_items;
        std::deque<FiscalItem> m_products;
        std::deque<FiscalPayment> m_payments;
        std::deque<FiscalDiscount> m_discounts;
        std::deque<FiscalText> m_texts;
        std::deque<BarCode> m_barcodes;
    };

    // A non-fiscal receipt; header and footer are on unless the order says otherwise.
    class NonFiscalReceipt
    {
    public:
        NonFiscalReceipt();
        NonFiscalReceipt(const NonFiscalReceipt&) = delete;
        NonFiscalReceipt& operator=(const NonFiscalReceipt&) = delete;

        NonFiscalBill bill;

        FiscalText& addText();
        BarCode& addBarcode();

    private:
        std::deque<NonFiscalItem> m_items;
        std::deque<FiscalText> m_texts;
        std::deque<BarCode> m_barcodes;
    };

    Kind kind = Kind::Invalid;
    QStringList errors;
    int reportType = 0;
    int intervalType = 0;
    QDate from;
    QDate to;
    Amount amount;
    QString description;
    int operatorCode = 0;
    int operatorPassword = 0;
    std::shared_ptr<FiscalReceipt> fiscalReceipt;
    std::shared_ptr<NonFiscalReceipt> nonFiscalReceipt;

    static OrderRequest invalid(QStringList errors);
    static OrderRequest report(int reportType);
    static OrderRequest reportInterval(int intervalType, QDate from, QDate to);
    static OrderRequest cash(Amount amount, QString description, int operatorCode, int operatorPassword);
    static OrderRequest cancelFiscalReceipt();
    static OrderRequest closeNonFiscalReceipt();
    static OrderRequest fiscal(std::shared_ptr<FiscalReceipt> receipt);
    static OrderRequest nonFiscal(std::shared_ptr<NonFiscalReceipt> receipt);

    bool isInvalid() const { return kind == Kind::Invalid; }
    static QString kindName(Kind kind);

    // Every field the request carries, receipt lines included, amounts as exact decimal text; for logs
    // and for tests that compare a whole request.
    QJsonObject toJson() const;
};
