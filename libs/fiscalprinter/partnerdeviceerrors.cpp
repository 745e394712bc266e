#include "partnerdeviceerrors.h"

#include <QCoreApplication>

namespace QOrvaneFiscalPrinter {

QHash<int, QString> PartnerDeviceErrors::table()
{
    return {
        {0, QCoreApplication::translate("Partner", "OK")},
        {1, QCoreApplication::translate("Partner", "Functie interzisa")},
        {2, QCoreApplication::translate("Partner", "Lipsa operator")},
        {3, QCoreApplication::translate("Partner", "Cantitate eronata")},
        {4, QCoreApplication::translate("Partner", "Interzis")},
        {5, QCoreApplication::translate("Partner", "Eroare pret introdus")},
        {6, QCoreApplication::translate("Partner", "Interzis apasarea tastei total")},
        {7, QCoreApplication::translate("Partner", "Interzis apasarea tastei credit")},
        {8, QCoreApplication::translate("Partner", "Interzis apasarea tastei cec")},
        {9, QCoreApplication::translate("Partner", "Eroare programare data")},
        {10, QCoreApplication::translate("Partner", "Eroare codbare interzis")},
        {11, QCoreApplication::translate("Partner", "Maxim 120 articole pe bon")},
        {12, QCoreApplication::translate("Partner", "PLU inexistent")},
        {13, QCoreApplication::translate("Partner", "Parola eronata")},
        {14, QCoreApplication::translate("Partner", "Eroare introducere")},
        {15, QCoreApplication::translate("Partner", "ECR in vanzari")},
        {16, QCoreApplication::translate("Partner", "Depasire numerar in sertar")},
        {17, QCoreApplication::translate("Partner", "Depasire suma R/A")},
        {18, QCoreApplication::translate("Partner", "Depasire suma P/O")},
        {19, QCoreApplication::translate("Partner", "Pret invalid")},
        {20, QCoreApplication::translate("Partner", "Eroare pret")},
        {21, QCoreApplication::translate("Partner", "Fiscal ID trebuie sa fie 2 caractere")},
        {22, QCoreApplication::translate("Partner", "Lipsa numar fiscal")},
        {23, QCoreApplication::translate("Partner", "Eroare scriere in memoria fiscala")},
        {24, QCoreApplication::translate("Partner", "TVA invalid")},
        {25, QCoreApplication::translate("Partner", "Departamentul nu exista")},
        {26, QCoreApplication::translate("Partner", "Limita de 30 modificari a fost depasita")},
        {27, QCoreApplication::translate("Partner", "Memorie fiscala plina")},
        {28, QCoreApplication::translate("Partner", "Memoria fiscala a fost inlocuita")},
        {29, QCoreApplication::translate("Partner", "Memorie fiscala aproape plina")},
        {30, QCoreApplication::translate("Partner", "Depasire limita vanzare")},
        {31, QCoreApplication::translate("Partner", "Au fost 15 schimbari")},
        {32, QCoreApplication::translate("Partner", "Numerar in sertar insuficient")},
        {33, QCoreApplication::translate("Partner", "Eroare data")},
        {34, QCoreApplication::translate("Partner", "Memorie fiscala deconectata")},
        {35, QCoreApplication::translate("Partner", "Depasire limita bon")},
        {36, QCoreApplication::translate("Partner", "Depasire limita pret")},
        {37, QCoreApplication::translate("Partner", "Obtine raport")},
        {38, QCoreApplication::translate("Partner", "Cod de bare existent")},
        {39, QCoreApplication::translate("Partner", "Eroare secventa taste")},
        {40, QCoreApplication::translate("Partner", "Mai mult de 24 de ore de la primul bon fiscal deschis. Efectuați Z.")},
        {41, QCoreApplication::translate("Partner", "Obtineti raport Z")},
        {42, QCoreApplication::translate("Partner", "Chitanta nu a fost gasita")},
        {43, QCoreApplication::translate("Partner", "Ultimul raport Z trimis la server")},
        {44, QCoreApplication::translate("Partner", "Returul nu este permis")},
        {45, QCoreApplication::translate("Partner", "Serial number nu este programat")},
        {46, QCoreApplication::translate("Partner", "Matricea nu este programata")},
        {47, QCoreApplication::translate("Partner", "Depasire termen revizie")},
        {48, QCoreApplication::translate("Partner", "Valoarea zilnica maxima este depasita. Efectuati raport Z")},
        {49, QCoreApplication::translate("Partner", "Depasire suma admisa")},
        {50, QCoreApplication::translate("Partner", "Casa nefiscala")},
        {51, QCoreApplication::translate("Partner", "Imprimanta blocata")},
        {52, QCoreApplication::translate("Partner", "Baterie descarcata")},
        {53, QCoreApplication::translate("Partner", "Eroare initializare modul GPRS")},
        {54, QCoreApplication::translate("Partner", "Eroare conectare GSM")},
        {55, QCoreApplication::translate("Partner", "Eroare conectare server NVT")},
        {56, QCoreApplication::translate("Partner", "Eroare get realTime GSM")},
        {57, QCoreApplication::translate("Partner", "Eorare initializare TP")},
        {58, QCoreApplication::translate("Partner", "Numarul raportului zilnic nu a putut fi sters")},
        {59, QCoreApplication::translate("Partner", "Raportul PLU nu a putut fi sters")},
        {60, QCoreApplication::translate("Partner", "Raportul PLUTERM nu a putut fi sters")},
        {61, QCoreApplication::translate("Partner", "Raportul pe departamente nu a putut fi sters")},
        {62, QCoreApplication::translate("Partner", "Numele exista")},
        {63, QCoreApplication::translate("Partner", "Limita raportare depasita")},
        {64, QCoreApplication::translate("Partner", "Cip memorie defect")},
        {65, QCoreApplication::translate("Partner", "Eroare memorie sistem")},
        {66, QCoreApplication::translate("Partner", "Eroare date memorie")},
        {67, QCoreApplication::translate("Partner", "Memorie de lucru aproape plina")},
        {68, QCoreApplication::translate("Partner", "Memorie de lucru plina")},
        {69, QCoreApplication::translate("Partner", "Eroare autorizare MO")},
        {70, QCoreApplication::translate("Partner", "SD defect sau lipsa")},
        {71, QCoreApplication::translate("Partner", "SD sistem error")},
        {72, QCoreApplication::translate("Partner", "SD database error")},
        {73, QCoreApplication::translate("Partner", "SDCARDINREG.INALTACM")},
        {74, QCoreApplication::translate("Partner", "JE neinregistrat")},
        {75, QCoreApplication::translate("Partner", "SD inregistrat")},
        {76, QCoreApplication::translate("Partner", "SD inchis")},
        {77, QCoreApplication::translate("Partner", "SD aproape plin")},
        {78, QCoreApplication::translate("Partner", "SD plin")},
        {224, QCoreApplication::translate("Partner", "Lipsa hartie")},
        {225, QCoreApplication::translate("Partner", "Afisaj deconectat")},
        {226, QCoreApplication::translate("Partner", "Afisaj client deconectat")},
        {227, QCoreApplication::translate("Partner", "Tastatura deconectata")},
        {228, QCoreApplication::translate("Partner", "Imprimanta deconectata")},
        {229, QCoreApplication::translate("Partner", "Eroare reset")},
        {230, QCoreApplication::translate("Partner", "Memorie fiscala deconectata")},
        {231, QCoreApplication::translate("Partner", "Baterie RAM < 90%")},
        {232, QCoreApplication::translate("Partner", "Baterie RAM deconectata")},
        {233, QCoreApplication::translate("Partner", "Cap imprimare supraincalzit")},
        {234, QCoreApplication::translate("Partner", "Eroare flash")},
        {235, QCoreApplication::translate("Partner", "Eroare RTC")},
        {236, QCoreApplication::translate("Partner", "Eroare MF")},
        {237, QCoreApplication::translate("Partner", "Eroare data calendar")},
        {238, QCoreApplication::translate("Partner", "SD deconectat")},
        {239, QCoreApplication::translate("Partner", "Capac deschis")},
    };
}

QString PartnerDeviceErrors::text(const QHash<int, QString>& table, int code)
{
    const auto it = table.constFind(code);
    if (it != table.constEnd())
        return it.value();
    return unknownText(QString::number(code));
}

QString PartnerDeviceErrors::unknownText(const QString& code)
{
    return QCoreApplication::translate("Partner", "Eroare Partner necunoscuta (cod %1).").arg(code);
}

} // namespace QOrvaneFiscalPrinter
