/*
 * Plays the printer's logic without any transport: exchange() counts and logs a command, asks the
 * fault script what should go wrong, has execute() apply the JSON to the receipt state, and
 * returns compact JSON. Amounts are integer cents and quantities thousandths, so totals gather no
 * floating-point error. A sale opens a receipt, and a void or the payment that reaches the total
 * closes it; cash movements and reports are refused while it is open. The private handlers do not
 * lock and rely on exchange() holding the mutex.
 */
#include "partneremulatorengine.h"

#include <QJsonDocument>

#include <cmath>

namespace {

// A decimal text or JSON number scaled to an integer with `decimals` places; nullopt when not a
// plain non-negative decimal.
std::optional<qint64> scaled(const QJsonValue &value, int decimals)
{
    // A JSON number is rounded to the wanted places, but text is taken as written: with two places
    // the number 1.239 gives 124, while the text "1.239" is refused for its third decimal.
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'f', decimals);
    else
        return std::nullopt;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? text : text.left(dot);
    QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    // Text such as ".5" is refused, while "5." passes with an empty fraction. A minus sign fails
    // the digit test below, so negative amounts are refused.
    if (whole.isEmpty() || frac.size() > decimals)
        return std::nullopt;
    for (QChar c : whole + frac)
        if (!c.isDigit())
            return std::nullopt;
    // Twelve whole digits scaled by 1000 stay below 10^15, well inside qint64.
    if (whole.size() > 12)
        return std::nullopt;
    // Padding gives the fraction its scale: "2.5" with three places becomes 2 and "500", hence
    // 2500. Without it the 5 would count as thousandths.
    while (frac.size() < decimals)
        frac.append(QLatin1Char('0'));
    qint64 result = whole.toLongLong();
    for (int i = 0; i < decimals; ++i)
        result *= 10;
    return result + (frac.isEmpty() ? 0 : frac.toLongLong());
}

QJsonObject err(int code)
{
    return QJsonObject{{QStringLiteral("err"), code}};
}

QString letter(quint8 command)
{
    return QString(QChar(command));
}

} // namespace

PartnerEmulatorEngine::PartnerEmulatorEngine()
{
    reset();
}

void PartnerEmulatorEngine::reset()
{
    QMutexLocker lock(&m_mutex);
    // The arrival counts go together with the script, so attempt numbers in a new script start
    // from 1 again.
    m_faults.clear();
    m_log.clear();
    m_arrivals.clear();
    m_state = State();
    m_fisNum = QStringLiteral("4000123456");
    m_fisCode = QStringLiteral("PT0600012345");
    m_fisMode = 1;
    m_paperOut = false;
    m_lastLineCents = 0;
    m_lastLineReturn = false;
    m_subtotalSeen = false;
}

PartnerEmulatorEngine::Exchange PartnerEmulatorEngine::exchange(quint8 command, int sequence, const QByteArray &json)
{
    QMutexLocker lock(&m_mutex);
    Exchange ex;
    // Counted before the fault lookup, so the first arrival is attempt 1. Malformed and refused
    // commands count too.
    ex.attempt = ++m_arrivals[command];
    FrameLogEntry entry;
    entry.direction = QStringLiteral("rx");
    entry.command = letter(command);
    entry.sequence = sequence;
    entry.payload = json;
    entry.attempt = ex.attempt;
    m_log.append(entry);

    // Kinds handled in this method are cleared from ex.fault before it returns; whatever remains
    // there is for the front to apply.
    ex.fault = m_faults.take(letter(command), ex.attempt);
    const QString kind = ex.fault ? ex.fault->kind : QString();
    const bool carryOut = !ex.fault || ex.fault->args.value(QStringLiteral("execute"), true).toBool();

    // Answered before the JSON is parsed, so the code is sent even for a malformed body.
    if (kind == QLatin1String("deviceError")) {
        const QVariant code = ex.fault->args.value(QStringLiteral("code"), 1);
        QJsonObject reply;
        if (ex.fault->args.value(QStringLiteral("asText")).toBool())
            reply.insert(QStringLiteral("err"), code.toString());
        else
            reply.insert(QStringLiteral("err"), QJsonValue::fromVariant(code));
        ex.reply = QJsonDocument(reply).toJson(QJsonDocument::Compact);
        ex.fault.reset();
        return ex;
    }

    QJsonObject reply;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        reply = err(14); // "Eroare introducere"
    } else if (carryOut) {
        reply = execute(command, doc.object());
    } else {
        // The state stays as it was and the reply is a bare success, without the numbers a Z
        // report or final payment would add.
        reply = err(0);
    }

    // The body is swapped in after execution, so a sale or payment has taken effect even when the
    // caller cannot read the answer.
    if (kind == QLatin1String("reply")) {
        ex.reply = ex.fault->args.value(QStringLiteral("body")).toByteArray();
        ex.fault.reset();
        return ex;
    }
    if (kind == QLatin1String("dropKey")) {
        reply.remove(ex.fault->args.value(QStringLiteral("key")).toString());
        ex.fault.reset();
    }
    ex.reply = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    return ex;
}

void PartnerEmulatorEngine::logReply(quint8 command, int sequence, const QByteArray &bytes, int attempt, const QString &note)
{
    FrameLogEntry entry;
    entry.direction = QStringLiteral("tx");
    entry.command = letter(command);
    entry.sequence = sequence;
    entry.payload = bytes;
    // The front passes back the attempt it got from exchange(), which ties this entry to the
    // matching "rx" one.
    entry.attempt = attempt;
    entry.note = note;
    m_log.append(entry);
}

QJsonObject PartnerEmulatorEngine::execute(quint8 command, const QJsonObject &in)
{
    // Tested before the dispatch, so a refused command leaves the receipt intact and can be
    // repeated once there is paper.
    if (m_paperOut && command != 'T')
        return err(224);
    switch (command) {
    case 'T':
        return QJsonObject{{QStringLiteral("err"), 0},
                           {QStringLiteral("fisNum"), m_fisNum},
                           {QStringLiteral("fisCode"), m_fisCode},
                           {QStringLiteral("fisMode"), m_fisMode}};
    case 'A':
        return cash(in);
    case 'R':
        return report(in);
    case 'S':
        return sale(in);
    case 'D':
        return discount(in);
    case 'B':
        if (!m_state.receiptOpen)
            return err(1);
        // Nothing is added up here; the flag makes the next discount act on the whole total
        // instead of the last line. A sale or discount clears it.
        m_subtotalSeen = true;
        return err(0);
    case 'C':
        if (!in.value(QStringLiteral("CLIENT CIF")).isString())
            return err(14);
        // The customer must be set before the first sale. Opening the receipt keeps it; closing or
        // voiding clears it.
        if (m_state.receiptOpen && m_state.itemCount > 0)
            return err(39); // "Eroare secventa taste"
        m_state.customer = in.value(QStringLiteral("CLIENT CIF")).toString();
        return err(0);
    case 'F': {
        if (!in.value(QStringLiteral("msg")).isString())
            return err(14);
        const QString msg = in.value(QStringLiteral("msg")).toString();
        if (m_state.receiptOpen)
            m_state.receiptLines.append(msg);
        else
            m_state.nonFiscalLines.append(msg);
        return err(0);
    }
    case 'P':
        return payment(in);
    case 'V':
        // With no receipt open a void succeeds and changes nothing. Otherwise it uses up an
        // overall number but no fiscal one, and the sale names are dropped instead of joining
        // closedReceiptSales.
        if (m_state.receiptOpen) {
            m_state.receiptOpen = false;
            m_state.itemCount = 0;
            m_state.totalCents = 0;
            m_state.paidCents = 0;
            m_state.customer.clear();
            m_state.saleNames.clear();
            ++m_state.voidCount;
            ++m_state.allReceiptNo;
        }
        return err(0);
    default:
        return err(4); // "Interzis"
    }
}

QJsonObject PartnerEmulatorEngine::sale(const QJsonObject &in)
{
    // All checks come before the first change to m_state, so a refused sale neither opens a
    // receipt nor adds an item.
    const QString type = in.value(QStringLiteral("transaction type")).toString();
    if ((type != QLatin1String("sell") && type != QLatin1String("rtn"))
        || in.value(QStringLiteral("item type")).toString() != QLatin1String("DEP")
        || !in.value(QStringLiteral("index")).isDouble() || !in.value(QStringLiteral("name")).isString())
        return err(14);
    const int index = in.value(QStringLiteral("index")).toInt();
    if (index < 1 || index > 9)
        return err(24); // "TVA invalid"
    const auto qty = scaled(in.value(QStringLiteral("qty")), 3);
    if (!qty || *qty == 0)
        return err(3); // "Cantitate eronata"
    const auto price = scaled(in.value(QStringLiteral("price")), 2);
    if (!price)
        return err(5); // "Eroare pret introdus"
    // No item may be added once part of the total is paid. paidCents keeps its value after a paid
    // receipt closes, hence the test of receiptOpen.
    if (m_state.receiptOpen && m_state.paidCents > 0)
        return err(39);
    if (m_state.itemCount >= 120)
        return err(11);
    // Thousandths times cents, with 500 added to round half up: 0.333 at 9.99 is 333 * 999 =
    // 332667, plus 500, over 1000, which gives 333 cents.
    const qint64 line = (*qty * *price + 500) / 1000;
    // The totals and lines of a paid receipt stay readable through state() until the next one
    // opens here.
    if (!m_state.receiptOpen) {
        m_state.receiptOpen = true;
        m_state.totalCents = 0;
        m_state.paidCents = 0;
        m_state.receiptLines.clear();
        m_state.saleNames.clear();
        m_subtotalSeen = false;
    }
    ++m_state.itemCount;
    m_state.saleNames.append(in.value(QStringLiteral("name")).toString().trimmed());
    m_state.totalCents += type == QLatin1String("rtn") ? -line : line;
    m_lastLineCents = line;
    m_lastLineReturn = type == QLatin1String("rtn");
    m_subtotalSeen = false;
    return err(0);
}

QJsonObject PartnerEmulatorEngine::discount(const QJsonObject &in)
{
    if (!m_state.receiptOpen || m_state.itemCount == 0)
        return err(1);
    if (!in.value(QStringLiteral("type")).isDouble())
        return err(14);
    const int type = in.value(QStringLiteral("type")).toInt();
    const auto value = scaled(in.value(QStringLiteral("value")), 2);
    if (!value || type < 0 || type > 3)
        return err(14);
    // A discount on a return line is printed but leaves the total alone.
    if (!m_subtotalSeen && m_lastLineReturn)
        return err(0);
    // A discount does not update m_lastLineCents, so a second percentage on the same line is again
    // taken from its full amount.
    const qint64 base = m_subtotalSeen ? m_state.totalCents : m_lastLineCents;
    qint64 change = 0;
    // For 10% on 19.99, value is 1000: 1999 * 1000 + 5000 = 2004000, over 10000, gives 200 cents.
    // Types 0 and 1 are percentages, 2 and 3 amounts; the even ones lower the total.
    if (type == 0 || type == 1)
        change = (base * *value + 5000) / 10000; // value in hundredths of a percent
    else
        change = *value;
    if (type == 0 || type == 2)
        change = -change;
    m_state.totalCents += change;
    m_subtotalSeen = false;
    return err(0);
}

QJsonObject PartnerEmulatorEngine::payment(const QJsonObject &in)
{
    if (!m_state.receiptOpen || m_state.itemCount == 0)
        return err(1);
    if (!in.value(QStringLiteral("mode")).isDouble())
        return err(14);
    const int mode = in.value(QStringLiteral("mode")).toInt();
    if (mode < 0 || mode > 9)
        return err(14);
    qint64 amount = 0;
    if (in.contains(QStringLiteral("amount"))) {
        const auto value = scaled(in.value(QStringLiteral("amount")), 2);
        if (!value)
            return err(20); // "Eroare pret"
        amount = *value;
    } else {
        // Without an amount the payment covers what is still due; the floor of zero serves totals
        // that returns have made negative.
        amount = qMax<qint64>(0, m_state.totalCents - m_state.paidCents);
    }
    m_state.paidCents += amount;
    if (mode == 3)
        m_state.cashCents += amount;
    if (m_state.paidCents < m_state.totalCents)
        return err(0);
    // The whole tender went into the drawer above, so the excess leaves it here: 20.00 on a total
    // of 12.50 adds 2000 and takes back 750. A receipt of returns totalling -500 takes out 500
    // with nothing paid in.
    if (mode == 3)
        m_state.cashCents -= m_state.paidCents - m_state.totalCents; // change given back
    m_state.receiptOpen = false;
    // The overall number also advances on voids, reports and cash movements, the fiscal one only
    // here.
    ++m_state.allReceiptNo;
    ++m_state.fiscalReceiptNo;
    m_state.closedReceiptSales.append(m_state.saleNames);
    m_state.saleNames.clear();
    // sale() does not reset the count when it opens a receipt, so without this the 120-item limit
    // would run across receipts.
    m_state.itemCount = 0;
    m_state.customer.clear();
    return QJsonObject{{QStringLiteral("err"), 0},
                       {QStringLiteral("All Receipt No"), m_state.allReceiptNo},
                       {QStringLiteral("Fiscal Receipt No"), m_state.fiscalReceiptNo}};
}

QJsonObject PartnerEmulatorEngine::report(const QJsonObject &in)
{
    if (m_state.receiptOpen)
        return err(15); // "ECR in vanzari"
    // Only the presence of the key matters, and "z mode" wins when both are given.
    if (in.contains(QStringLiteral("z mode"))) {
        ++m_state.zCount;
        ++m_state.allReceiptNo;
        m_state.cashCents = 0;
        return QJsonObject{{QStringLiteral("err"), 0}, {QStringLiteral("Z1Count"), m_state.zCount}};
    }
    if (in.contains(QStringLiteral("x mode"))) {
        ++m_state.xCount;
        ++m_state.allReceiptNo;
        return err(0);
    }
    return err(14);
}

QJsonObject PartnerEmulatorEngine::cash(const QJsonObject &in)
{
    if (m_state.receiptOpen)
        return err(15);
    const bool in_ = in.contains(QStringLiteral("RA"));
    // Equal flags mean both keys or neither; exactly one must be present.
    if (in_ == in.contains(QStringLiteral("PO")))
        return err(14);
    const auto amount = scaled(in.value(in_ ? QStringLiteral("RA") : QStringLiteral("PO")), 2);
    if (!amount || *amount == 0)
        return err(14);
    if (!in_ && *amount > m_state.cashCents)
        return err(32); // "Numerar in sertar insuficient"
    m_state.cashCents += in_ ? *amount : -*amount;
    ++m_state.allReceiptNo;
    return err(0);
}

void PartnerEmulatorEngine::setIdentity(const QJsonValue &fisNum, const QJsonValue &fisCode, const QJsonValue &fisMode)
{
    QMutexLocker lock(&m_mutex);
    m_fisNum = fisNum;
    m_fisCode = fisCode;
    m_fisMode = fisMode;
}

void PartnerEmulatorEngine::setNumbers(int allReceiptNo, int fiscalReceiptNo, int zCount)
{
    QMutexLocker lock(&m_mutex);
    // These are the last numbers used, since each is incremented before it is reported: 41 here
    // makes the next one 42.
    m_state.allReceiptNo = allReceiptNo;
    m_state.fiscalReceiptNo = fiscalReceiptNo;
    m_state.zCount = zCount;
}

void PartnerEmulatorEngine::setPaperOut(bool paperOut)
{
    QMutexLocker lock(&m_mutex);
    m_paperOut = paperOut;
}

void PartnerEmulatorEngine::setCashCents(qint64 cents)
{
    QMutexLocker lock(&m_mutex);
    m_state.cashCents = cents;
}

PartnerEmulatorEngine::State PartnerEmulatorEngine::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

int PartnerEmulatorEngine::arrivals(quint8 command) const
{
    QMutexLocker lock(&m_mutex);
    // A command not yet seen gives 0 and adds no entry.
    return m_arrivals.value(command);
}
