/*
 * Decodes the status block of a Datecs reply by testing single bits. A constant table ties byte
 * and bit positions to a text and a severity; getMessage() copies it once into the shared msgList,
 * and GetError() walks that list and sorts the texts of the set bits into errors and warnings. The
 * cover, paper and receipt queries test fixed bits directly, so they work without the table having
 * been built.
 */
#include "datecsstatusmessage.h"

#include <mutex>

namespace QOrvaneFiscalPrinter {

QList<DatecsStatusMessage> DatecsStatusMessage::msgList;

DatecsStatusMessage::DatecsStatusMessage(int byte, int bit, const QString& message, bool isError, bool isWarning)
    : byte(byte), bit(bit), message(message), isError(isError), isWarning(isWarning)
{
}

namespace {

// Neither marks a bit that is known but not reported: GetError() passes over such a row even when
// its bit is set and its text is not empty.
enum Kind { Neither, Error, Warning };

// Holds the text as a plain UTF-8 pointer so that the whole table can be constexpr; getMessage()
// makes the QString.
struct Row
{
    int byte;
    int bit;
    const char* message;
    Kind kind;
};

// Byte 4 lists bit 5 first: set bits are reported in this order. Only texts that are reported are marked.
constexpr Row rows[] = {
    {0, 0, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare de sintaxă comandă."), Error},
    {0, 1, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Comandă necunoscută."), Error},
    {0, 2, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Ceasul trebuie setat."), Error},
    {0, 3, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Lipsă afișaj client(SW2_OFF)."), Error},
    {0, 4, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare la mecanismul de printare."), Error},
    {0, 5, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare generală"), Error},
    {0, 6, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Capacul imprimantei este deschis"), Error},
    {0, 7, "", Neither},
    {1, 0, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare de sintaxă comanda (Overflow)."), Error},
    {1, 1, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Comanda nu se poate executa in starea actuală."), Error},
    {1, 2,
     QT_TRANSLATE_NOOP("FPCommunicationStatus", "Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z."),
     Error},
    {1, 3, "", Neither},
    {1, 4, "", Neither},
    {1, 5, "", Neither},
    {1, 6, "", Neither},
    {1, 7, "", Neither},
    {2, 0, QT_TRANSLATE_NOOP("FPCommunicationStatus", "S-a terminat rola."), Error},
    {2, 1, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Rola este pe terminate."), Warning},
    {2, 2, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Jurnalul electronic este plin"), Error},
    {2, 3, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Bon fiscal deschis."), Warning},
    {2, 4, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Jurnalul electronic este aproape plin."), Warning},
    {2, 5, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Bon nefiscal deschis."), Warning},
    {2, 6, "", Neither},
    {2, 7, "", Neither},
    {3, 0, "", Neither},
    {3, 1, "", Neither},
    {3, 2, "", Neither},
    {3, 3, "", Neither},
    {3, 4, "", Neither},
    {3, 5, "", Neither},
    {3, 6, "", Neither},
    {3, 7, "", Neither},
    {4, 5, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare memorie fiscală."), Error},
    {4, 0, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare la scrierea în memoria fiscală."), Error},
    {4, 1, "CUI nesetat", Neither},
    {4, 2, "Lipsă memorie fiscală", Neither},
    {4, 3,
     QT_TRANSLATE_NOOP("FPCommunicationStatus", "Sunt mai putin de 60 de inregistrări libere in memoria fiscală."),
     Warning},
    {4, 4, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memorie fiscală plina."), Error},
    {4, 6, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memorie fiscală lipsă sau defectă"), Error},
    {4, 7, "", Neither},
    {5, 0, "", Neither},
    {5, 1, "Memoria fiscala a fost formatata", Neither},
    {5, 2, "", Neither},
    {5, 3, "Imprimanta nu este fiscalizată", Neither},
    {5, 4, "Cotele de tva au fost scrise cel putin o data.", Neither},
    {5, 5, "", Neither},
    {5, 6, "", Neither},
    {5, 7, "", Neither},
};

std::once_flag tableBuilt;

} // namespace

void DatecsStatusMessage::getMessage()
{
    // Drivers of different printers decode on different threads; the table is filled exactly once.
    std::call_once(tableBuilt, [] {
        if (!msgList.isEmpty())
            return;
        // The rows are collected in a local list and assigned at the end, so msgList is not left
        // half filled if building throws; call_once would then let the next caller try again.
        QList<DatecsStatusMessage> table;
        table.reserve(std::size(rows));
        for (const Row& r : rows)
            table.append(DatecsStatusMessage(r.byte, r.bit, QString::fromUtf8(r.message), r.kind == Error,
                                             r.kind == Warning));
        msgList = table;
    });
}

bool DatecsStatusMessage::getStatusBit(const char* byte, int bit)
{
    // A null pointer or a bit outside 0 to 7 counts as not set.
    if (!byte || bit < 0 || bit > 7)
        return false;
    // For example, 0x28 shifted right by 3 is 0x05, whose lowest bit is 1, so bit 3 is set;
    // shifted by 4 it is 0x02, so bit 4 is not.
    return (static_cast<unsigned char>(*byte) >> bit) & 1u;
}

// Appends to both lists without clearing them. The result is true when an error was added;
// warnings alone give false. With byte 2 equal to 0x09, bit 0 adds the paper-end error, bit 3 adds
// the open fiscal receipt warning, and the result is true.
bool DatecsStatusMessage::GetError(QByteArray statusBytes, QList<QString>& errors, QList<QString>& warnings)
{
    getMessage();
    // A block that is too short counts as an error itself, because its missing bits would
    // otherwise read as a printer without problems.
    if (statusBytes.size() < 6) {
        errors.append(QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Raspuns Datecs malformat: sunt necesari cel putin 6 bytes de status.")));
        return true;
    }
    bool found = false;
    for (const DatecsStatusMessage& row : std::as_const(msgList)) {
        if (row.byte < 0 || row.byte >= statusBytes.size())
            continue;
        if (!getStatusBit(statusBytes.constData() + row.byte, row.bit))
            continue;
        if (row.isError) {
            errors.append(row.message);
            found = true;
        }
        if (row.isWarning)
            warnings.append(row.message);
    }
    return found;
}

bool DatecsStatusMessage::isCoverOpen(const QByteArray& statusBytes)
{
    // Reads byte 0 but still asks for three bytes, so a truncated block gives false here as in
    // isPaperOut().
    return statusBytes.size() >= 3 && getStatusBit(statusBytes.constData(), 6);
}

bool DatecsStatusMessage::isPaperOut(const QByteArray& statusBytes)
{
    return statusBytes.size() >= 3 && getStatusBit(statusBytes.constData() + 2, 0);
}

// The fiscal bit is tested first and wins when both are set: byte 2 equal to 0x20 gives 3, while
// 0x28 gives 2.
int DatecsStatusMessage::receiptState(const QByteArray& statusBytes)
{
    if (statusBytes.size() < 3)
        return 0;
    const char* byte2 = statusBytes.constData() + 2;
    if (getStatusBit(byte2, 3))
        return 2;
    if (getStatusBit(byte2, 5))
        return 3;
    return 1;
}

} // namespace QOrvaneFiscalPrinter
