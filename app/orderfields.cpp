/*
 * Turns the text of order fields into typed values. The integer and date readers answer unreadable
 * text with a fallback value and no message, while amount reports it in the caller's error list.
 */
#include "orderfields.h"

#include "fiscalprintertype.h"

#include <QCoreApplication>
#include <QMetaEnum>

QStringList OrderFields::split(const QString& line, const QString& separator, bool keepEmpty)
{
    // For "a;;b" the b lands at index 2 when empty parts are kept and at index 1 when they are
    // skipped.
    return line.split(separator, keepEmpty ? Qt::KeepEmptyParts : Qt::SkipEmptyParts, Qt::CaseSensitive);
}

int OrderFields::integer(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

QDate OrderFields::date(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("dd-MM-yyyy"));
}

bool OrderFields::amount(const QString& text, int divisor, int line, QStringList& errors, Amount& out, bool emptyIsZero)
{
    // Cleared first, so a failed read leaves zero and not the caller's earlier value.
    out = Amount();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() && emptyIsZero)
        return true;
    bool complete = false;
    Amount read;
    if (!trimmed.isEmpty() && dec::fromQString(trimmed, read, &complete) && complete) {
        if (divisor == 1) {
            out = read;
            return true;
        }
        qint64 raw = 0;
        // With divisor 100, "1250" becomes 12.5. A failed division falls through to the same
        // message as unreadable text.
        if (dec::dec_utils<dec::half_up_round_policy>::multDiv(read.raw(), 1, divisor, raw)) {
            out = Amount::fromRaw(raw);
            return true;
        }
    }
    errors.append(QCoreApplication::translate("Printer", "Valoarea \"%1\" de pe linia %2 nu este un număr valid.")
                      .arg(text)
                      .arg(line));
    return false;
}

int OrderFields::namedReport(const QString& code)
{
    if (code == QLatin1String("ECR"))
        return 4;
    if (code == QLatin1String("DEP"))
        return 3;
    if (code == QLatin1String("ITEMS"))
        return 5;
    return 0;
}

QString OrderFields::familyName(int fiscalPrinterType)
{
    const QMetaEnum names = QMetaEnum::fromType<QOrvaneFiscalPrinter::FiscalPrinterType::FpType>();
    // valueToKey gives null for a number outside the enumeration.
    const char* key = names.valueToKey(fiscalPrinterType);
    return key ? QString::fromLatin1(key) : QString();
}
