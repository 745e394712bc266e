/*
 * Maps the numeric error codes of a Partner printer to Romanian messages. table() builds the map,
 * text() looks a code up in a map handed to it, and unknownText() supplies the message when that
 * lookup finds nothing. The functions keep no state between calls: the caller holds the map, so it
 * can be built once and used for many lookups. The literals are tagged for translation under the
 * context FPCommunicationStatus, but the map stores them in their source wording.
 */
#include "partnerdeviceerrors.h"

#include "statustext.h"

namespace QOrvaneFiscalPrinter {

// Builds a new hash on each call, so keep the result instead of calling this per lookup. The codes
// form two runs, 0 to 78 and 224 to 239; a code between them, such as 100, has no entry. The texts
// are not unique: 34 and 230 both read "Memorie fiscala deconectata", so a message cannot be
// turned back into its code. Code 0 has an entry too, "OK", so finding a text does not mean that
// the device reported a failure.
QHash<int, QString> PartnerDeviceErrors::table()
{
    // QT_TRANSLATE_NOOP only marks a literal for lupdate and yields it unchanged, so nothing is
    // translated while the hash is filled. Its arguments must stay plain string literals, because
    // lupdate reads the source, not run-time values. fromUtf8 matters for code 40, whose text has
    // a letter outside ASCII that a Latin-1 conversion would garble. Rewording an entry also
    // changes the key its translations are found by. Key 224 has to stay in step with PaperOut in
    // the header.
    return {
        {0, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "OK"))},
        {1, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Functie interzisa"))},
        {2, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Lipsa operator"))},
        {3, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Cantitate eronata"))},
        {4, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Interzis"))},
        {5, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare pret introdus"))},
        {6, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Interzis apasarea tastei total"))},
        {7, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Interzis apasarea tastei credit"))},
        {8, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Interzis apasarea tastei cec"))},
        {9, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare programare data"))},
        {10, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare codbare interzis"))},
        {11, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Maxim 120 articole pe bon"))},
        {12, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "PLU inexistent"))},
        {13, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Parola eronata"))},
        {14, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare introducere"))},
        {15, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "ECR in vanzari"))},
        {16, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Depasire numerar in sertar"))},
        {17, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Depasire suma R/A"))},
        {18, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Depasire suma P/O"))},
        {19, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Pret invalid"))},
        {20, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare pret"))},
        {21, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Fiscal ID trebuie sa fie 2 caractere"))},
        {22, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Lipsa numar fiscal"))},
        {23, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare scriere in memoria fiscala"))},
        {24, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "TVA invalid"))},
        {25, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Departamentul nu exista"))},
        {26, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Limita de 30 modificari a fost depasita"))},
        {27, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memorie fiscala plina"))},
        {28, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memoria fiscala a fost inlocuita"))},
        {29, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memorie fiscala aproape plina"))},
        {30, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Depasire limita vanzare"))},
        {31, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Au fost 15 schimbari"))},
        {32, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Numerar in sertar insuficient"))},
        {33, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare data"))},
        {34, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memorie fiscala deconectata"))},
        {35, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Depasire limita bon"))},
        {36, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Depasire limita pret"))},
        {37, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Obtine raport"))},
        {38, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Cod de bare existent"))},
        {39, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare secventa taste"))},
        {40, QString::fromUtf8(QT_TRANSLATE_NOOP(
                 "FPCommunicationStatus", "Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z."))},
        {41, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Obtineti raport Z"))},
        {42, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Chitanta nu a fost gasita"))},
        {43, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Ultimul raport Z trimis la server"))},
        {44, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Returul nu este permis"))},
        {45, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Serial number nu este programat"))},
        {46, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Matricea nu este programata"))},
        {47, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Depasire termen revizie"))},
        {48, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                 "Valoarea zilnica maxima este depasita. Efectuati raport Z"))},
        {49, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Depasire suma admisa"))},
        {50, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Casa nefiscala"))},
        {51, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Imprimanta blocata"))},
        {52, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Baterie descarcata"))},
        {53, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare initializare modul GPRS"))},
        {54, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare conectare GSM"))},
        {55, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare conectare server NVT"))},
        {56, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare get realTime GSM"))},
        {57, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eorare initializare TP"))},
        {58, QString::fromUtf8(
                 QT_TRANSLATE_NOOP("FPCommunicationStatus", "Numarul raportului zilnic nu a putut fi sters"))},
        {59, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raportul PLU nu a putut fi sters"))},
        {60, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raportul PLUTERM nu a putut fi sters"))},
        {61,
         QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Raportul pe departamente nu a putut fi sters"))},
        {62, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Numele exista"))},
        {63, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Limita raportare depasita"))},
        {64, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Cip memorie defect"))},
        {65, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare memorie sistem"))},
        {66, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare date memorie"))},
        {67, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memorie de lucru aproape plina"))},
        {68, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memorie de lucru plina"))},
        {69, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare autorizare MO"))},
        {70, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "SD defect sau lipsa"))},
        {71, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "SD sistem error"))},
        {72, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "SD database error"))},
        {73, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "SDCARDINREG.INALTACM"))},
        {74, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "JE neinregistrat"))},
        {75, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "SD inregistrat"))},
        {76, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "SD inchis"))},
        {77, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "SD aproape plin"))},
        {78, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "SD plin"))},
        {224, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Lipsa hartie"))},
        {225, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Afisaj deconectat"))},
        {226, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Afisaj client deconectat"))},
        {227, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Tastatura deconectata"))},
        {228, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Imprimanta deconectata"))},
        {229, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare reset"))},
        {230, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Memorie fiscala deconectata"))},
        {231, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Baterie RAM < 90%"))},
        {232, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Baterie RAM deconectata"))},
        {233, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Cap imprimare supraincalzit"))},
        {234, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare flash"))},
        {235, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare RTC"))},
        {236, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare MF"))},
        {237, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare data calendar"))},
        {238, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "SD deconectat"))},
        {239, QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Capac deschis"))},
    };
}

// Works on the map it is given instead of calling table(), which avoids a rebuild per error. A
// missing code still produces a message: with the map from table(), 224 gives "Lipsa hartie",
// while 100 or -1 goes on to unknownText().
QString PartnerDeviceErrors::text(const QHash<int, QString>& table, int code)
{
    // One search tells both whether the code is present and what its text is. Unlike operator[] on
    // a non-const hash, constFind adds no entry for a missing code.
    const auto it = table.constFind(code);
    // The end check must come before it.value(), since the end iterator points at no entry.
    // Testing the iterator and not the text also means that an entry stored with an empty text is
    // returned as it is, not taken for an unknown code.
    if (it != table.constEnd())
        return it.value();
    // unknownText() takes a string, so the number is written out in decimal; a negative code keeps
    // its minus sign.
    return unknownText(QString::number(code));
}

// Takes the code as text, so a value that does not fit the int keys of the table can be shown as
// well. Nothing here checks whether the code is known: "224" would be called unknown too, so a
// numeric code should go through text() first.
QString PartnerDeviceErrors::unknownText(const QString& code)
{
    // The literal is passed with %1 still in place and the code is put in afterwards, so the
    // translation key is the same for every code; filled in earlier, "cod 100" and "cod 101" would
    // be two different keys. A translation has to keep the %1, or the code is lost from the
    // message.
    return StatusText::withDetails(QT_TRANSLATE_NOOP("FPCommunicationStatus", "Eroare Partner necunoscuta (cod %1)."))
        .arg(code);
}

} // namespace QOrvaneFiscalPrinter
