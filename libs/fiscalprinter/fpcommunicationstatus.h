#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace QOrvaneFiscalPrinter {

// Plain enumeration on purpose: the code travels as an int in results and signals.
enum FPCommunicationError : int {
    NoError = 0,
    DeviceNak = 1,
    ResponseCrc = 2,
    SequenceMismatch = 3,
    ResponseTimeout = 4,
    TransportWrite = 5,
    ConnectionFailed = 6,
    MalformedResponse = 7,
    Validation = 8,
    Busy = 9,
    Cancelled = 10,
    PaperOut = 11,
};

class FPCommunicationStatus
{
public:
    FPCommunicationStatus() = default;

    // Drivers reuse one record for all their runs.
    void reset();

    bool operator==(const FPCommunicationStatus &other) const = default;

    bool hasErrors = false;
    QStringList errors;
    bool hasWarnings = false;
    QStringList warnings;
    bool hasInfo = false;
    QStringList info;
    QString docNumber;
    QString zNumber;
    QString receiptNumber;
    QString fiscalMemoryNumber;
    QString serialNumber;
    FPCommunicationError error = FPCommunicationError::NoError;
    // 0 not reported, 1 no receipt open, 2 fiscal receipt open, 3 non-fiscal receipt open.
    quint8 receiptState = 0;
    bool paperOut = false;
    bool coverOpen = false;
};

} // namespace QOrvaneFiscalPrinter

Q_DECLARE_METATYPE(QOrvaneFiscalPrinter::FPCommunicationStatus)
