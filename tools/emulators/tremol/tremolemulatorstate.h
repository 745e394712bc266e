#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the emulated printer holds between commands; a copy is handed to tests.
struct TremolEmulatorState
{
    enum Receipt { NoReceipt = 0, FiscalOpen = 1, NonFiscalOpen = 2 };

    Receipt receipt = NoReceipt;
    int receiptOperator = 0;
    QString clientCode;        // the fiscal code given when the receipt was opened
    qint64 totalCents = 0;     // sales, subtotal discounts and markups of the open receipt
    qint64 paidCents = 0;      // payments of the open receipt
    int sales = 0;             // product lines of the open receipt
    int payments = 0;          // payments of the open receipt
    QStringList saleNames;     // product names sold on the open receipt
    QList<QStringList> closedReceiptSales; // product names of every fiscal receipt closed, in order
    qint64 cashCents = 0;      // cash in the drawer
    int docNumber = 0;         // last document printed
    int zNumber = 1;           // number the next daily Z report gets
    int receiptNumber = 0;     // fiscal receipts closed since the last Z report
    int closedReceipts = 0;    // fiscal receipts closed since the emulator started
    bool peerConnected = false;
    bool lanUnlocked = false;  // the password line of this connection was accepted
    int connections = 0;       // TCP peers accepted so far
};
