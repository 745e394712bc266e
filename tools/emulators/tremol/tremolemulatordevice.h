#pragma once

#include "tremolemulatorstate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The printer behind the link: carries out one command and says how it answers, keeping the
// receipt state, the counters and the tables the host reads. Knows nothing of framing or faults.
class TremolEmulatorDevice
{
public:
    struct Reply
    {
        enum Kind { None, Ack, Data, Byte };
        Kind kind = None;
        int command = 0;
        char printerError = '0';
        char commandError = '0';
        QByteArray payload;
        char byte = 0;
        bool done = false; // the command was carried out

        static Reply ack(char printer = '0', char command = '0')
        {
            Reply r;
            r.kind = Ack;
            r.printerError = printer;
            r.commandError = command;
            r.done = printer == '0' && command == '0';
            return r;
        }
        static Reply single(char b)
        {
            Reply r;
            r.kind = Byte;
            r.byte = b;
            return r;
        }
    };

    TremolEmulatorDevice();

    // Violations of the host found in the command's data are appended to violations.
    Reply execute(int command, const QByteArray &data, QStringList *violations);
    QByteArray statusBytes() const;
    bool barcodesSupported() const;

    TremolEmulatorState state;
    QByteArray statusBits = QByteArray(6, '\0');
    QString model = QStringLiteral("S25");
    QStringList vatRates;
    QStringList paymentNames;

private:
    void resetReceipt();
    Reply refuseOpen(char commandError = '2') const;
};
