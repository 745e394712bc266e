/*
 * Holds the shared texts for receipts whose result is in doubt and writes them into a status. The
 * texts are Romanian literals marked for translation under FPCommunicationStatus; they are
 * returned untranslated.
 */
#include "receiptoutcome.h"

#include "statustext.h"

namespace QOrvaneFiscalPrinter {

QString ReceiptOutcome::uncertainWarning()
{
    return QString::fromUtf8(QT_TRANSLATE_NOOP(
        "FPCommunicationStatus",
        "Rezultatul bonului fiscal este incert. Verificați pe imprimantă dacă bonul a fost închis (citirea stării "
        "arată dacă un bon este deschis) înainte de a trimite bonul din nou întreg. Tallomer nu retrimite automat "
        "bonul."));
}

QString ReceiptOutcome::leftOutWarning()
{
    return QString::fromUtf8(QT_TRANSLATE_NOOP(
        "FPCommunicationStatus",
        "Comanda intrerupta nu a fost retrimisa, deoarece nu se stie daca imprimanta a executat-o. Verificati bonul "
        "si starea imprimantei inainte de a trimite din nou bonul intreg."));
}

QString ReceiptOutcome::leftOutError()
{
    return QString::fromUtf8(QT_TRANSLATE_NOOP(
        "FPCommunicationStatus",
        "Continuarea a lasat deoparte o comanda al carei rezultat nu se cunoaste. Verificati pe imprimanta daca a "
        "fost executata inainte de a o trimite din nou."));
}

void ReceiptOutcome::markUncertain(FPCommunicationStatus& status)
{
    // Duplicates are found by comparing the whole text, so the warning must come from
    // uncertainWarning and not from an edited copy.
    const QString text = uncertainWarning();
    if (!status.warnings.contains(text))
        status.warnings.append(text);
    status.hasWarnings = true;
}

QString ReceiptOutcome::nothingToContinue(const QString& family)
{
    // withDetails records the template before %1 is replaced, which lets a program match the
    // finished text to its translation.
    return StatusText::withDetails(
               QT_TRANSLATE_NOOP("FPCommunicationStatus", "Nu exista nicio comanda %1 care poate fi continuata."))
        .arg(family);
}

void ReceiptOutcome::refuseContinue(FPCommunicationStatus& status, const QString& family)
{
    // Flag, code and text are set together; errors already in the status stay in front of this
    // one.
    status.hasErrors = true;
    status.error = FPCommunicationError::Validation;
    status.errors.append(nothingToContinue(family));
}

} // namespace QOrvaneFiscalPrinter
