#include "tremolerrors.h"

#include <QCoreApplication>

namespace QOrvaneFiscalPrinter {

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("QOrvaneFiscalPrinter::Tremol", text);
}

} // namespace

QString TremolErrors::printerConditionText(char c)
{
    switch (c) {
    case '1': return translated("Lipsa hartie");
    case '2': return translated("Overflow");
    case '3': return translated("Eroare ceas sau data si ora incorecta");
    case '4': return translated("Bon fiscal deschis");
    case '5': return translated("Rest de plata");
    case '6': return translated("Bon nefiscal deschis");
    case '7': return translated("Plata inregistrata. Bonul nu a fost inchis");
    case '8': return translated("Eroare memorie fiscala");
    case '9': return translated("Parola incorecta");
    case ':': return translated("Lipsa afisor extern");
    case ';': return translated("Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z.");
    case '<': return translated("Supraincalzire cap de printare");
    case '=': return translated("Intrerupere curent in timpul bonului fiscal");
    case '>': return translated("Overflow EJ");
    case '?': return translated("Conditii induficiente");
    case 'A': return translated("Lipsa certificate");
    default: return translated("Eroare necunoscuta");
    }
}

QString TremolErrors::commandErrorText(char c)
{
    switch (c) {
    case '1': return translated("Comanda invalida");
    case '2': return translated("Comanda ilegala");
    case '3': return translated("Raportul zilnic Z nu este 0");
    case '4': return translated("Eroare de sintaxa");
    case '5': return translated("Overflow inputs");
    case '6': return translated("Zero inputs");
    case '7': return translated("Tranzactie invalida pentru corectie");
    case '8': return translated("Valoare insuficienta");
    case '9': return translated("Nefolosit");
    case ':': return translated("Acces interzis");
    default: return translated("Eroare necunoscuta");
    }
}

TremolErrors::CommError TremolErrors::commError(int replyCode)
{
    switch (replyCode) {
    case 21:
        return {translated("Imprimanta Tremol a respins cadrul de comunicatie (NAK sau raspuns invalid)."),
                FPCommunicationError::DeviceNak};
    case 24:
        return {translated("Eroare de comunicatie.(SER)"), FPCommunicationError::ConnectionFailed};
    case 0x41:
        return {translated("Imprimanta Tremol a ramas ocupata si nu a devenit disponibila in timpul alocat."),
                FPCommunicationError::Busy};
    case 0x42:
    case 0x43:
        return {translated("Imprimanta Tremol nu mai are hartie. Inlocuiti rola si reluati operatia."),
                FPCommunicationError::PaperOut};
    case 0x44:
    case 0x45:
        return {translated("Capul termic al imprimantei Tremol este supraincalzit. Asteptati racirea imprimantei "
                           "si reluati operatia."),
                FPCommunicationError::DeviceNak};
    case 0x48:
    case 0x49:
        return {translated("Afisajul extern al imprimantei Tremol lipseste sau nu comunica."),
                FPCommunicationError::DeviceNak};
    case 0x60:
        return {translated("Imprimanta Tremol este folosita de o alta conexiune LAN/WiFi."),
                FPCommunicationError::Busy};
    case 0x70:
        return {translated("Parola conexiunii LAN/WiFi pentru imprimanta Tremol este incorecta."),
                FPCommunicationError::DeviceNak};
    default:
        return {translated("Eroare de comunicatie. Imprimanta Tremol nu a raspuns in timpul alocat."),
                FPCommunicationError::ResponseTimeout};
    }
}

} // namespace QOrvaneFiscalPrinter
