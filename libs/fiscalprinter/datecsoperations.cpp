/*
 * Turns each printer operation into a list of Datecs commands. An operation calls beginRun(),
 * appends its entries to m_commands in the order they are meant to run, and ends with print(). A
 * refused request takes the same way out, with the error in m_status and an empty list. The two
 * Make functions work in the other direction and build VAT and payment method objects from lists
 * of strings.
 */
#include "datecs.h"

#include "statustext.h"

#include "datecspayload.h"
#include "paymethod.h"
#include "paymethods.h"
#include "vat.h"
#include "vats.h"

#include <QDebug>
#include <QMetaEnum>

namespace QOrvaneFiscalPrinter {

namespace {

constexpr int DisplayLineLength = 20;
constexpr int LogoPieceBytes = 72;

// Display texts are free text: a tab or control character would become a field of its own.
QString displayLine(const QString& text)
{
    // Trimmed before the cut, so that leading blanks take up none of the 20 places; longer texts
    // lose their end.
    return DatecsPayload::textField(text).trimmed().left(DisplayLineLength);
}

} // namespace

namespace {

// The place in the list decides what the pair tells: reports queue it ahead of their command,
// CancelFiscalBill() after it.
void queueStatusPair(QList<Datecs::CommandEntry>& commands, const QString& separator)
{
    commands.append(Datecs::CommandEntry{{Datecs::DIAGNOSTIC_INFO, QStringLiteral("1%1").arg(separator)}});
    commands.append(Datecs::CommandEntry{{Datecs::READ_STATUS, QString()}});
}

// Emptying the list matters as much as the error: the print() that follows must find no command of
// the refused request.
void refuse(FPCommunicationStatus& status, QList<Datecs::CommandEntry>& commands, const QString& message)
{
    status.hasErrors = true;
    status.errors.append(message);
    commands.clear();
}

} // namespace

void Datecs::PrintFiscalReport(Enums::FiscalReportType type)
{
    beginRun();
    // A Z report is queued alone, with no status commands in front.
    if (type != Enums::Z) {
        qDebug() << "Datecs in PrintFiscalReport() -> report is not Z, adding status commands before report command";
        queueStatusPair(m_commands, m_separator);
    }
    const QMetaObject& meta = Enums::staticMetaObject;
    const QMetaEnum reportEnum = meta.enumerator(meta.indexOfEnumerator("FiscalReportType"));
    // The enum key itself is the command's parameter, Z being sent as "Z" and a separator, so
    // renaming a key would change what the printer receives.
    const QString key = QString::fromLatin1(reportEnum.valueToKey(type));
    m_commands.append(CommandEntry{{DAILY_REPORT, QStringLiteral("%1%2").arg(key, m_separator)}});
    qDebug() << "Datecs fiscal report queued" << "commands=" << m_commands.size();
    print();
}

void Datecs::PrintFiscalReportInterval(Enums::FiscalReportIntervalType type, QDate firstDay, QDate lastDay)
{
    beginRun();
    // Equal dates pass and give a report for a single day.
    if (lastDay < firstDay) {
        refuse(m_status, m_commands,
               QString::fromUtf8(QT_TRANSLATE_NOOP("FPCommunicationStatus",
                                                   "Data de inceput trebuie sa fie mai mica decat cea de sfarsit")));
        print();
        return;
    }
    queueStatusPair(m_commands, m_separator);
    const QString format = QStringLiteral("dd-MM-yy");
    // %4 is the separator and closes each of the three fields: type, first day, last day. 5 March
    // 2024 is sent as 05-03-24.
    m_commands.append(CommandEntry{{FISCAL_MEMORY_REPORT_BY_DATE, QStringLiteral("%1%4%2%4%3%4")
                                                                      .arg(QString::number(int(type)),
                                                                           firstDay.toString(format),
                                                                           lastDay.toString(format), m_separator)}});
    qDebug() << "Datecs interval report queued" << "commands=" << m_commands.size();
    print();
}

void Datecs::Monetar(dec::decimal<10, dec::half_up_round_policy> value, QString text)
{
    Q_UNUSED(text);
    beginRun();
    const auto zero = dec::decimal<10, dec::half_up_round_policy>();
    if (value == zero) {
        refuse(m_status, m_commands,
               QString::fromUtf8(QT_TRANSLATE_NOOP(
                   "FPCommunicationStatus", "Valoarea adaugarii sau retragerii trebuie sa fie diferita de zero!")));
        print();
        return;
    }
    // Tested without the sign, so the limit holds in both directions: 5000 and -5000 are both
    // refused.
    if (value.abs() >= dec::decimal<10, dec::half_up_round_policy>(5000)) {
        refuse(m_status, m_commands,
               QString::fromUtf8(QT_TRANSLATE_NOOP(
                   "FPCommunicationStatus", "Valoarea adaugarii sau retragerii trebuie sa fie mai mica decat 5000!")));
        print();
        return;
    }
    queueStatusPair(m_commands, m_separator);
    // Rounded on the decimal itself: through a double, 1.005 would lose its half cent.
    dec::int64 cents = 0;
    // The raw value is an integer with ten decimals, so dividing by 10^8 leaves cents. 1.005 is
    // 10050000000 raw, which gives 100.5, rounded up to 101 and sent as 1.01.
    dec::half_up_round_policy::div_rounded(cents, value.abs().raw(), dec::detail::pow10(8));
    const QString amount = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    // The direction is a field of its own and the amount carries no sign: -12.5 is sent as "1" and
    // "12.50".
    const QString direction = value > zero ? QStringLiteral("0") : QStringLiteral("1");
    m_commands.append(CommandEntry{{CASH_IN_OUT, QStringLiteral("%1%2%3%2").arg(direction, m_separator, amount)}});
    print();
}

void Datecs::GetPrinterStatus()
{
    qDebug() << "Getting printer Status";
    beginRun();
    queueStatusPair(m_commands, m_separator);
    print();
}

// Reads the status alone, without the diagnostic query that GetPrinterStatus() puts first.
void Datecs::PollPrinterStatus()
{
    beginRun();
    m_commands.append(CommandEntry{{READ_STATUS, QString()}});
    print();
}

void Datecs::GetTVARates()
{
    beginRun();
    m_commands.append(CommandEntry{{READ_VAT_RATES, QString()}});
    print();
}

void Datecs::GetPayMethods()
{
    beginRun();
    // Ten slots for ten queries: nine flags and then one name, the layout MakePayMethodsFromInfo()
    // expects. A flag slot left empty fails its check there.
    m_payMethodInfo = QList<QString>(10);
    m_payMethodReadActive = true;
    // The last field stays empty because the setting is being read; UploadLogo() fills the same
    // field to write one.
    for (int i = 0; i <= 8; ++i)
        m_commands.append(CommandEntry{{PROGRAMMING, QStringLiteral("Payment_forbidden\t%1\t\t").arg(i)}});
    m_commands.append(CommandEntry{{PROGRAMMING, QStringLiteral("PayNamePgmbl\t0\t\t")}});
    print();
}

void Datecs::ClearExternalDisplay()
{
    beginRun();
    m_commands.append(CommandEntry{{CLEAR_DISPLAY, QString()}});
    print();
}

void Datecs::TopTextExternalDisplay(QString text, bool clearFirst)
{
    const QString line = displayLine(text);
    beginRun();
    // Has to come before the text, which it would otherwise wipe.
    if (clearFirst)
        m_commands.append(CommandEntry{{CLEAR_DISPLAY, QString()}});
    m_commands.append(CommandEntry{{DISPLAY_UPPER_LINE, line + m_separator}});
    print();
}

void Datecs::BottomTextExternalDisplay(QString text, bool clearFirst)
{
    const QString line = displayLine(text);
    beginRun();
    if (clearFirst)
        m_commands.append(CommandEntry{{CLEAR_DISPLAY, QString()}});
    m_commands.append(CommandEntry{{DISPLAY_LOWER_LINE, line + m_separator}});
    print();
}

void Datecs::ShowSubtotalOnDisplay(QString upperText, QString lowerText)
{
    const QString upper = displayLine(upperText);
    const QString lower = displayLine(lowerText);
    // Only the lengths are logged, not the texts themselves.
    qInfo() << "Datecs external display subtotal" << "printer=" << m_printerName << "topTextLength=" << upper.size()
            << "bottomTextLength=" << lower.size();
    beginRun();
    m_commands.append(CommandEntry{{CLEAR_DISPLAY, QString()}});
    m_commands.append(CommandEntry{{DISPLAY_UPPER_LINE, upper + m_separator}});
    m_commands.append(CommandEntry{{DISPLAY_LOWER_LINE, lower + m_separator}});
    print();
}

void Datecs::CancelFiscalBill()
{
    beginRun();
    // Cancelled first, so that the status read afterwards describes the printer without the
    // receipt.
    m_commands.append(CommandEntry{{CANCEL_FISCAL_RECEIPT, QString()}});
    queueStatusPair(m_commands, m_separator);
    print();
}

void Datecs::CloseNonFiscalBill(bool printFooter)
{
    beginRun();
    // The flag is inverted on the wire: "0" asks for the footer, "1" leaves it out.
    m_commands.append(CommandEntry{
        {CLOSE_NONFISCAL_RECEIPT, QStringLiteral("%1%2").arg(printFooter ? QStringLiteral("0") : QStringLiteral("1"),
                                                             m_separator)}});
    print();
}

void Datecs::ForceClose()
{
    beginRun();
    m_commands.append(CommandEntry{{CLOSE_FISCAL_RECEIPT, QString()}});
    print();
}

void Datecs::ForcePay()
{
    beginRun();
    // Payment type 0, which MakePayMethodsFromInfo() lists as cash, with the amount field left
    // empty.
    m_commands.append(CommandEntry{{PAYMENT_TOTAL, QStringLiteral("%1%2%3%2").arg(QStringLiteral("0"), m_separator, QString())}});
    print();
}

// The order is fixed: START, the pieces, STOPP, the setting that turns logo printing on, and
// finally UPDATE. Empty data still queues everything but the pieces.
void Datecs::UploadLogo(QByteArray data)
{
    qDebug() << "I am uploading===============================";
    beginRun();
    m_logoChecksum = 0;
    queueStatusPair(m_commands, m_separator);
    m_commands.append(CommandEntry{{LOGO, QStringLiteral("%1%2").arg(QStringLiteral("START"), m_separator)}});
    // The last piece may be shorter: 200 bytes make pieces of 72, 72 and 56.
    for (qsizetype offset = 0; offset < data.size(); offset += LogoPieceBytes) {
        // The data must already be plain ASCII text. Bytes that are not valid UTF-8 would be
        // replaced, and a cut could split a multi-byte character.
        const QString piece = QString::fromUtf8(data.mid(offset, LogoPieceBytes));
        if (frameDumpEnabled())
            qDebug() << "[DATECS_LOGO_CHUNK_DUMP]" << piece;
        m_commands.append(CommandEntry{{LOGO, QStringLiteral("%1%2").arg(piece, m_separator)}});
    }
    m_commands.append(CommandEntry{{LOGO, QStringLiteral("%1%2").arg(QStringLiteral("STOPP"), m_separator)}});
    // Each {} becomes the separator, which gives the fields LogoPrint, 0 and 1.
    m_commands.append(
        CommandEntry{{PROGRAMMING, QStringLiteral("LogoPrint{}0{}1{}").replace(QStringLiteral("{}"), m_separator)}});
    m_commands.append(CommandEntry{{LOGO, QStringLiteral("%1%2").arg(QStringLiteral("UPDATE"), m_separator)}});
    print();
}

// Entry 0 is skipped, so the position in the list is also the number of the rate. The caller
// receives a new object; an empty list gives one without rates.
Vats* Datecs::MakeVatsFromInfo(QList<QString> info)
{
    auto* vats = new Vats();
    for (qsizetype k = 1; k < info.size(); ++k) {
        const QString& line = info.at(k);
        const double rate = line.toDouble();
        QString name;
        bool disabled = false;
        // Three values of 100 and above are markers, not percentages, and are compared as text, so
        // they must have exactly two decimals. Only 100.02 disables the rate.
        if (line == QLatin1String("100.02")) {
            name = tr("Cotă inactivă");
            disabled = true;
        } else if (line == QLatin1String("100.01")) {
            name = tr("Cotă neplătitor");
        } else if (line == QLatin1String("100.00")) {
            name = tr("Cotă scutită");
        } else {
            name = QStringLiteral("TVA %1%").arg(rate, 0, 'f', 2);
        }
        const QString number = QString::number(k);
        vats->addVat(new Vat(name, number, number, disabled, vats));
    }
    return vats;
}

// Does not return null: a list of the wrong size or with a bad flag gives an object without
// methods.
PayMethods* Datecs::MakePayMethodsFromInfo(QList<QString> info)
{
    auto* methods = new PayMethods();
    if (info.size() != 10) {
        qWarning() << "Datecs rejected incomplete payment method list" << "received=" << info.size() << "expected=10";
        return methods;
    }
    // All flags are checked before the first method is added, so the result holds either nine
    // methods or none.
    for (int i = 0; i <= 8; ++i) {
        if (info.at(i) != QLatin1String("0") && info.at(i) != QLatin1String("1")) {
            qWarning() << "Datecs rejected invalid payment method flag" << "index=" << i;
            return methods;
        }
    }
    // The position is the method's number; the last name is the one read from the printer.
    const QStringList names{tr("Numerar"),          tr("Card"),    tr("Credit"),
                            tr("Tichete masă"),     tr("Tichete valorice"), tr("Voucher"),
                            tr("Plată modernă"),    tr("Avans in numerar"), info.at(9)};
    for (int i = 0; i <= 8; ++i) {
        // The flag answers Payment_forbidden, so "1" is passed on as true for a forbidden method.
        // The i == 0 argument is true for cash alone.
        methods->addPayMethod(
            new PayMethod(names.at(i), i, QString::number(i), info.at(i) != QLatin1String("0"), i == 0, methods));
    }
    return methods;
}

} // namespace QOrvaneFiscalPrinter
