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

void ReceiptOutcome::markUncertain(FPCommunicationStatus& status)
{
    const QString text = uncertainWarning();
    if (!status.warnings.contains(text))
        status.warnings.append(text);
    status.hasWarnings = true;
}

} // namespace QOrvaneFiscalPrinter
