/*
 * Turns the six status bytes of a Tremol reply into error and warning texts. A constant list of
 * the known bits is expanded into a full table with one row per bit; GetError walks that table,
 * tests each row's bit in the reply and sorts the text of a set bit by the row's flags. The table
 * is built on first use and stays constant afterwards, so callers need no setup step.
 */
#include "tremolstatusmessage.h"

#include "statustext.h"

#include "tremoldump.h"

#include <QDebug>

namespace QOrvaneFiscalPrinter {

namespace {

// A None row carries a text for readers of the table, but GetError reports nothing when its bit is
// set.
enum Kind { None, Error, Warning };

// Bits without an entry here get an empty row in buildTable. QT_TRANSLATE_NOOP only marks a
// literal for extraction and yields it unchanged, so the table holds the source texts.
struct Row
{
    int byteIndex;
    int bitIndex;
    const char* text;
    Kind kind;
};

constexpr Row kRows[] = {
    {0, 0, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memoria fiscala READONLY."), Error},
    {0, 1, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Cadere tensiune in timpul bonului fiscal."), Error},
    {0, 3, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Ceasul nu este setat"), Error},
    {0, 4, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Data nu este corecta"), Error},
    {0, 5, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memoria RAM a fost resetata"), Error},
    {0, 6, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare fizica data"), Error},
    {1, 1, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Inregistrare rapoarte peste limita"), Error},
    {1, 2,
     QT_TRANSLATE_NOOP("FPCommunicationStatus", "Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z."),
     Error},
    {1, 3, "Raport zilnic mai mare decat 0", None},
    {1, 4, "Raport articole mai mare decat 0", None},
    {2, 0, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Bon nefiscal deschis"), Error},
    {2, 1, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Bon fiscal deschis"), Error},
    {2, 5, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Jurnal electronic aproape plin"), Warning},
    {2, 6, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Jurnal electronic plin"), Error},
    {3, 0, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Lipsa memorie fiscala"), Error},
    {3, 1, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare memorie fiscala"), Error},
    {3, 2, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memorie fiscala plina"), Error},
    {3, 3, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memorie fiscala aproape plina"), Warning},
    {3, 4, "Punct zecimal", None},
    {3, 5, "Memorie fiscala fiscalizata", None},
    {3, 6, "Memorie fiscala produsa", None},
    {4, 6, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Service jumper"), Error},
    {5, 0, QT_TRANSLATE_NOOP("FPCommunicationStatus", "No Sec. IC"), Error},
    {5, 1, QT_TRANSLATE_NOOP("FPCommunicationStatus", "No certificates"), Error},
    {5, 4, QT_TRANSLATE_NOOP("FPCommunicationStatus", "No SD Card response"), Error},
    {5, 5, QT_TRANSLATE_NOOP("FPCommunicationStatus", "Wrong SD Card"), Error},
};

// The row of a bit lands at byteIndex * 8 + bitIndex: byte 2, bit 5 is row 21.
QList<TremolStatusMessage> buildTable()
{
    QList<TremolStatusMessage> table;
    for (int byte = 0; byte < 6; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            const Row* found = nullptr;
            // The scan goes on after a match, so if two entries named the same bit the later one
            // would win.
            for (const Row& row : kRows) {
                if (row.byteIndex == byte && row.bitIndex == bit)
                    found = &row;
            }
            if (found)
                table.append(TremolStatusMessage(byte, bit, QString::fromUtf8(found->text), found->kind == Error,
                                                 found->kind == Warning));
            else
                table.append(TremolStatusMessage(byte, bit, QString(), false, false));
        }
    }
    return table;
}

} // namespace

TremolStatusMessage::TremolStatusMessage(int byteIndex, int bitIndex, const QString& text, bool isError,
                                         bool isWarning)
    : byteIndex(byteIndex), bitIndex(bitIndex), text(text), isError(isError), isWarning(isWarning)
{
}

// Bit 0 is the lowest, so 0x22 has bits 1 and 5 set. A null pointer or a bit outside 0 to 7 reads
// as clear.
bool TremolStatusMessage::getStatusBit(const char* statusByte, int bit)
{
    if (!statusByte || bit < 0 || bit > 7)
        return false;
    return (static_cast<uchar>(*statusByte) >> bit) & 1;
}

const QList<TremolStatusMessage>& TremolStatusMessage::msgList()
{
    // A function-local static is initialised exactly once, even when several threads make the
    // first call together.
    static const QList<TremolStatusMessage> table = buildTable();
    return table;
}

void TremolStatusMessage::getMessage()
{
    msgList();
}

bool TremolStatusMessage::GetError(QByteArray statusBytes, QStringList& errors, QStringList& warnings)
{
    // Dumped before the length check, so a short reply shows up here too.
    if (tremolFrameDumpEnabled())
        qDebug().noquote() << "[TREMOL_STATUS_DUMP]" << QString::fromLatin1(statusBytes.toHex());
    // The rows reach byte 5, so with fewer than six bytes the pointer arithmetic below would leave
    // the data. A short reply counts as an error and leaves the warnings untouched.
    if (statusBytes.size() < 6) {
        errors.append(QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raspunsul detaliat de status Tremol este incomplet.")));
        return true;
    }
    bool hasError = false;
    // With byte 2 at 0x22 and the rest zero, bit 1 adds an error, bit 5 adds a warning and the
    // result is true. With 0x20 instead, only the warning is added and the result is false.
    for (const TremolStatusMessage& row : msgList()) {
        if (!getStatusBit(statusBytes.constData() + row.byteIndex, row.bitIndex))
            continue;
        if (row.isError) {
            errors.append(row.text);
            hasError = true;
        } else if (row.isWarning) {
            warnings.append(row.text);
        }
    }
    return hasError;
}

} // namespace QOrvaneFiscalPrinter
