#pragma once

#include "fpcommunicationstatus.h"
#include "receiptoutcome.h"

#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

#include <algorithm>

// What the emulated printer's record of one run says, against the answer of that run.
struct ReceiptRecord
{
    QStringList sold;       // every sale carried out, in any receipt
    QStringList lastClosed; // the sales of the last receipt closed
    bool receiptOpen = false;
    bool openingReceived = false;
    // The answer is the device's own refusal: what the receipt holds is known, not in doubt.
    bool refusedByTheDevice = false;
    QString deviceLog;
};

// The sales of the open receipt and of every closed one, by the emulator's record of sale names.
inline void recordSales(ReceiptRecord& record, const QStringList& openSales, const QList<QStringList>& closedSales)
{
    record.sold = openSales;
    for (const QStringList& closed : closedSales)
        record.sold += closed;
    if (!closedSales.isEmpty())
        record.lastClosed = closedSales.last();
}

// The receipt is left open with two or three of its sales and Continue finds nothing kept: how it came
// to be so, whether sale 3 was carried out, and whether Continue's answer warns about the receipt.
inline void addNothingKeptRows()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("saleCarriedOut");
    QTest::addColumn<bool>("warns");
    QTest::newRow("link closed while sale 3 is on the wire") << "close" << false << true;
    QTest::newRow("link closed with sale 3 carried out, its answer on the way") << "close" << true << true;
    QTest::newRow("status read after the receipt failed at sale 3") << "status" << false << false;
}

// Continue found nothing kept, and sent nothing.
inline bool isContinueRefusal(const QOrvaneFiscalPrinter::FPCommunicationStatus& status)
{
    using QOrvaneFiscalPrinter::ReceiptOutcome;
    if (status.error != QOrvaneFiscalPrinter::FPCommunicationError::Validation || status.errors.size() != 1)
        return false;
    for (const char* family : {"Datecs", "Tremol", "Partner"}) {
        if (status.errors.first() == ReceiptOutcome::nothingToContinue(QLatin1String(family)))
            return true;
    }
    return false;
}

// No sale carried out twice; a plain success only for a receipt closed whole; once the opening went out,
// every failed answer warns that the receipt must be checked, but the device's own refusal and a Continue
// that has nothing to send after the receipt was closed whole.
inline void checkReceiptRecord(const ReceiptRecord& record, const QStringList& allSales, const char* what,
                               const QOrvaneFiscalPrinter::FPCommunicationStatus& status)
{
    const QString context = QStringLiteral("%1: errors %2, sold %3, device log %4")
                                .arg(QLatin1String(what), status.errors.join(QLatin1Char('|')),
                                     record.sold.join(QLatin1Char(',')), record.deviceLog);
    for (const QString& sale : allSales)
        QVERIFY2(record.sold.count(sale) <= 1, qPrintable(QStringLiteral("sold twice; ") + context));
    QStringList last = record.lastClosed;
    std::sort(last.begin(), last.end());
    const bool closedWhole = !record.receiptOpen && last == allSales;
    if (!status.hasErrors) {
        QVERIFY2(!record.receiptOpen, qPrintable(QStringLiteral("success for an open receipt; ") + context));
        QVERIFY2(last == allSales, qPrintable(QStringLiteral("success for a short receipt; ") + context));
    } else if (record.openingReceived && !record.refusedByTheDevice && !(closedWhole && isContinueRefusal(status))) {
        QVERIFY2(status.warnings.contains(QOrvaneFiscalPrinter::ReceiptOutcome::uncertainWarning()),
                 qPrintable(QStringLiteral("no uncertain warning; ") + context));
    }
}

// One step of a receipt, by the command and attempt the emulator's fault script keys on.
struct FaultStep
{
    const char* name;
    const char* command;
    int attempt;
};

struct FaultKind
{
    const char* name;
    const char* kind;
    QVariantMap args;
};

// A row for every fault at every step but the last, which names the step after it (where a late
// answer's delay goes).
inline void addFaultRows(const QList<FaultStep>& steps, const QList<FaultKind>& faults)
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantMap>("args");
    QTest::addColumn<QString>("nextCommand");
    QTest::addColumn<int>("nextAttempt");
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        const FaultStep& step = steps.at(i);
        const FaultStep& next = steps.at(i + 1);
        for (const FaultKind& fault : faults)
            QTest::addRow("%s %s", step.name, fault.name)
                << QString::fromLatin1(step.command) << step.attempt << QString::fromLatin1(fault.kind) << fault.args
                << QString::fromLatin1(next.command) << next.attempt;
    }
}
