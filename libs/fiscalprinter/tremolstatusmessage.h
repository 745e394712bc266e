#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace QOrvaneFiscalPrinter {

// One bit of the six status bytes of a Tremol status reply.
class TremolStatusMessage
{
public:
    TremolStatusMessage(int byteIndex, int bitIndex, const QString& text, bool isError, bool isWarning);

    static bool getStatusBit(const char* statusByte, int bit);
    // The 48 rows in byte and bit order; built once, shared read-only by every driver thread.
    static const QList<TremolStatusMessage>& msgList();
    static void getMessage();
    // Appends the texts of the set rows; true when an error row is set or the reply is short.
    static bool GetError(QByteArray statusBytes, QStringList& errors, QStringList& warnings);

    int byteIndex = 0;
    int bitIndex = 0;
    QString text;
    bool isError = false;
    bool isWarning = false;
};

} // namespace QOrvaneFiscalPrinter
