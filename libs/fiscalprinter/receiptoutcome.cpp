#include "receiptoutcome.h"

#include <QCoreApplication>

namespace QOrvaneFiscalPrinter {

QString ReceiptOutcome::uncertainWarning()
{
    return QCoreApplication::translate(
        "ReceiptOutcome",
        "Rezultatul bonului fiscal este incert. Verificați pe imprimantă dacă bonul a fost închis (citirea stării "
        "arată dacă un bon este deschis) înainte de a trimite bonul din nou întreg. Tallomer nu retrimite automat "
        "bonul.");
}

QString ReceiptOutcome::leftOutWarning()
{
    return QCoreApplication::translate(
        "ReceiptOutcome",
        "Comanda intrerupta nu a fost retrimisa, deoarece nu se stie daca imprimanta a executat-o. Verificati bonul "
        "si starea imprimantei inainte de a trimite din nou bonul intreg.");
}

QString ReceiptOutcome::leftOutError()
{
    return QCoreApplication::translate(
        "ReceiptOutcome",
        "Continuarea a lasat deoparte o comanda al carei rezultat nu se cunoaste. Verificati pe imprimanta daca a "
        "fost executata inainte de a o trimite din nou.");
}

void ReceiptOutcome::markUncertain(FPCommunicationStatus& status)
{
    const QString text = uncertainWarning();
    if (!status.warnings.contains(text))
        status.warnings.append(text);
    status.hasWarnings = true;
}

QString ReceiptOutcome::nothingToContinue(const QString& family)
{
    return QCoreApplication::translate("ReceiptOutcome", "Nu exista nicio comanda %1 care poate fi continuata.")
        .arg(family);
}

void ReceiptOutcome::refuseContinue(FPCommunicationStatus& status, const QString& family)
{
    status.hasErrors = true;
    status.error = FPCommunicationError::Validation;
    status.errors.append(nothingToContinue(family));
}

} // namespace QOrvaneFiscalPrinter
