#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace QOrvaneFiscalPrinter {

// One row of the Datecs status-bit table, and the decoding of a reply's status block.
class DatecsStatusMessage
{
public:
    DatecsStatusMessage(int byte, int bit, const QString& message, bool isError, bool isWarning);

    int byte;
    int bit;
    QString message;
    bool isError;
    bool isWarning;

    // Shared by every driver of the process; filled once on first use, read-only afterwards.
    static QList<DatecsStatusMessage> msgList;

    static void getMessage();
    static bool getStatusBit(const char* byte, int bit);
    static bool GetError(QByteArray statusBytes, QList<QString>& errors, QList<QString>& warnings);

    // Flags a reply's status block reports; meaningful when the block has at least 3 bytes.
    static bool isCoverOpen(const QByteArray& statusBytes);
    static bool isPaperOut(const QByteArray& statusBytes);
    // 1 no receipt open, 2 fiscal receipt open, 3 non-fiscal receipt open; 0 for fewer than 3 bytes.
    static int receiptState(const QByteArray& statusBytes);
};

} // namespace QOrvaneFiscalPrinter
