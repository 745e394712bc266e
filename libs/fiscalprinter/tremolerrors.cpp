/*
 * Turns the error characters of a Tremol acknowledgement and the reply codes of the link into
 * Romanian message texts, and for link failures also into an error code. The functions are plain
 * lookups that share no state: two take one character of an acknowledgement each, the third takes
 * the reply code the link ended with. A value without a row of its own still gets a text, so the
 * caller is never left with an empty message. The texts are source strings marked for translation,
 * not translated ones.
 */
#include "tremolerrors.h"

#include "statustext.h"

namespace QOrvaneFiscalPrinter {

// The codes run on past '9' in ASCII order, from ':' to '?', and 'A' stands apart from that run.
// The same character means something else in commandErrorText, so the two positions of an
// acknowledgement must not be swapped: '4' is an open fiscal receipt here and a syntax error
// there.
QString TremolErrors::printerConditionText(char c)
{
    switch (c) {
    case '1': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Lipsa hartie"));
    case '2': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Overflow"));
    case '3':
        return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare ceas sau data si ora incorecta"));
    case '4': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Bon fiscal deschis"));
    case '5': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Rest de plata"));
    case '6': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Bon nefiscal deschis"));
    case '7':
        return QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus", "Plata inregistrata. Bonul nu a fost inchis"));
    case '8': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare memorie fiscala"));
    case '9': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Parola incorecta"));
    case ':': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Lipsa afisor extern"));
    case ';':
        // This text holds a letter outside ASCII, so the source file must stay UTF-8 for fromUtf8
        // to read it correctly.
        return QString::fromUtf8(QT_TRANSLATE_NOOP(
            "FPCommunicationStatus", "Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z."));
    case '<': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Supraincalzire cap de printare"));
    case '=':
        return QString::fromUtf8(
            QT_TRANSLATE_NOOP("FPCommunicationStatus", "Intrerupere curent in timpul bonului fiscal"));
    case '>': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Overflow EJ"));
    case '?': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Conditii induficiente"));
    case 'A': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Lipsa certificate"));
    // '0' would land here as well and read as an unknown error, so the caller has to test for it
    // first.
    default: return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare necunoscuta"));
    }
}

// QT_TRANSLATE_NOOP marks the literal for the translation tools and hands it back unchanged. A
// later lookup has to use the same context, FPCommunicationStatus, and the same text, so a
// reworded row loses its translation.
QString TremolErrors::commandErrorText(char c)
{
    switch (c) {
    case '1': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Comanda invalida"));
    case '2': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Comanda ilegala"));
    case '3': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raportul zilnic Z nu este 0"));
    case '4': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare de sintaxa"));
    case '5': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Overflow inputs"));
    case '6': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Zero inputs"));
    case '7':
        return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Tranzactie invalida pentru corectie"));
    case '8': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Valoare insuficienta"));
    case '9': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Nefolosit"));
    case ':': return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Acces interzis"));
    default: return QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare necunoscuta"));
    }
}

TremolErrors::CommError TremolErrors::commError(int replyCode)
{
    switch (replyCode) {
    // 21 is 0x15, the NAK byte, so a refused frame is looked up under the value of the byte
    // itself.
    case 21:
        return {QString::fromUtf8(
                    QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                      "Imprimanta Tremol a respins cadrul de comunicatie (NAK sau raspuns invalid).")),
                FPCommunicationError::DeviceNak};
    case 24:
        return {QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare de comunicatie.(SER)")),
                FPCommunicationError::ConnectionFailed};
    case 0x41:
        return {QString::fromUtf8(QT_TRANSLATE_NOOP(
                    "FPCommunicationStatus",
                    "Imprimanta Tremol a ramas ocupata si nu a devenit disponibila in timpul alocat.")),
                FPCommunicationError::Busy};
    // Both codes give the same text and error code, so the result no longer tells which of them
    // came in.
    case 0x42:
    case 0x43:
        return {
            QString::fromUtf8(QT_TRANSLATE_NOOP(
                "FPCommunicationStatus", "Imprimanta Tremol nu mai are hartie. Inlocuiti rola si reluati operatia.")),
            FPCommunicationError::PaperOut};
    case 0x44:
    case 0x45:
        return {QString::fromUtf8(QT_TRANSLATE_NOOP(
                    "FPCommunicationStatus",
                    "Capul termic al imprimantei Tremol este supraincalzit. Asteptati racirea imprimantei "
                    "si reluati operatia.")),
                FPCommunicationError::DeviceNak};
    case 0x48:
    case 0x49:
        return {QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                    "Afisajul extern al imprimantei Tremol lipseste sau nu comunica.")),
                FPCommunicationError::DeviceNak};
    case 0x60:
        return {QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                    "Imprimanta Tremol este folosita de o alta conexiune LAN/WiFi.")),
                FPCommunicationError::Busy};
    case 0x70:
        return {QString::fromUtf8(QT_TRANSLATE_NOOP(
                    "FPCommunicationStatus", "Parola conexiunii LAN/WiFi pentru imprimanta Tremol este incorecta.")),
                FPCommunicationError::DeviceNak};
    // A single-byte answer without a row, such as 0x40 or 0x50, would also be reported as a
    // time-out.
    default:
        return {
            QString::fromUtf8(QT_TRANSLATE_NOOP(
                "FPCommunicationStatus", "Eroare de comunicatie. Imprimanta Tremol nu a raspuns in timpul alocat.")),
            FPCommunicationError::ResponseTimeout};
    }
}

} // namespace QOrvaneFiscalPrinter
