/*
 * Wraps one emulated printer of three possible families behind a single interface. Starting a
 * printer creates the device for one family and leaves the other device pointers null; every later
 * call looks at those pointers to choose its branch, with Partner as the final else. For each
 * receipt, choosing a fault first resets the device, and the sales and violations gathered are
 * read back in one common form. The devices and their timers belong to the emulator thread, so
 * they are created and deleted there, and the paper delay is shared between that thread and the
 * caller.
 */
#include "soakprinter.h"

#include "datecsemulator.h"
#include "emulatorthread.h"
#include "partneremulatorengine.h"
#include "partneremulatorhttp.h"
#include "tremolemulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {

// Returns a reference into the list. The callers pass temporary lists, so they must copy the
// element within the same statement, as they do by storing it in a value. The list must not be
// empty, because at() would then have no element to return.
template <typename T>
const T &pick(QRandomGenerator &random, const QList<T> &list)
{
    return list.at(random.bounded(int(list.size())));
}

// Builds the label the soak reports. A missing "execute" key reads as false, so a kind that takes
// no such flag and a kind whose flag was drawn false both get the plain form, such as
// "PAYMENT_TOTAL/drop".
QString faultName(const QString &command, const QString &kind, const QVariantMap &args)
{
    QString name = command + QLatin1Char('/') + kind;
    if (args.value(QStringLiteral("execute")).toBool())
        name += QStringLiteral("+execute");
    return name;
}

} // namespace

// On failure the half-built printer is destroyed on return, and its destructor runs with the
// device pointers still null, which delete accepts. The printer keeps a reference to the thread
// and uses it again in the destructor, so the thread must outlive it.
std::unique_ptr<SoakPrinter> SoakPrinter::start(const QString &family, EmulatorThread &thread, QString *error)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SoakPrinter> printer(new SoakPrinter(family, thread));
    if (family == QLatin1String("datecs")) {
        printer->m_datecs = DatecsEmulator::startOnTcp(thread, &printer->m_port, 0, error);
        if (!printer->m_datecs)
            return nullptr;
        // Must follow the assignment of m_datecs, since the timer callback dereferences it without
        // a check.
        printer->watchPaper();
    } else if (family == QLatin1String("tremol")) {
        printer->m_tremol = TremolEmulator::createOnTcp(thread);
        if (!printer->m_tremol) {
            *error = QStringLiteral("the Tremol emulator did not start");
            return nullptr;
        }
        printer->m_port = printer->m_tremol->port();
    } else if (family == QLatin1String("partner")) {
        // The engine is shared because the HTTP front receives it too, and a pending paper timer
        // may hold a copy after this object is gone.
        printer->m_partner = std::make_shared<PartnerEmulatorEngine>();
        printer->m_partnerHttp = PartnerEmulatorHttp::createOnTcp(thread, printer->m_partner);
        if (!printer->m_partnerHttp) {
            *error = QStringLiteral("the Partner emulator did not start");
            return nullptr;
        }
        printer->m_port = printer->m_partnerHttp->port();
    } else {
        *error = QStringLiteral("unknown family ") + family;
        return nullptr;
    }
    return printer;
}

SoakPrinter::~SoakPrinter()
{
    // The devices live on the emulator thread, parented to its context.
    m_thread.runBlocking([this] {
        delete m_paperWatch;
        delete m_datecs;
        delete m_tremol;
        delete m_partnerHttp;
    });
}

// Needs the port and the device pointer that start() has set. The branches below differ in type
// number, password, VAT index and cash index, so a new family needs its own value for each of
// them.
QJsonObject SoakPrinter::record() const
{
    QJsonObject record{{QStringLiteral("connectionType"), 2},
                       {QStringLiteral("ip"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("port"), int(m_port)},
                       {QStringLiteral("fpOperator"), 1},
                       {QStringLiteral("useImplicitPaymentMethod"), true}};
    // Tremol names its VAT groups by letter, the others by number.
    record.insert(QStringLiteral("vats"),
                  QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("19%")},
                                         {QStringLiteral("index"), m_tremol ? QStringLiteral("A") : QStringLiteral("1")},
                                         {QStringLiteral("value"), QStringLiteral("19")},
                                         {QStringLiteral("disabled"), false}}});
    if (m_datecs) {
        record.insert(QStringLiteral("fiscalPrinterType"), 1);
        record.insert(QStringLiteral("fpPassword"), QStringLiteral("1"));
    } else if (m_tremol) {
        record.insert(QStringLiteral("fiscalPrinterType"), 3);
        record.insert(QStringLiteral("fpPassword"), QStringLiteral("0"));
    } else {
        record.insert(QStringLiteral("fiscalPrinterType"), 2);
        record.insert(QStringLiteral("fpPassword"), QStringLiteral("0"));
    }
    // Partner numbers its cash payment 3; the others 0.
    record.insert(QStringLiteral("payMethods"),
                  QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Numerar")},
                                         {QStringLiteral("index"), m_partner ? 3 : 0},
                                         {QStringLiteral("value"), QStringLiteral("cash")},
                                         {QStringLiteral("interzis"), false},
                                         {QStringLiteral("implicitPaymentMethod"), true}}});
    return record;
}

// The callback captures the engine pointer, not this object, so it can still fire after the
// printer is destroyed. The context object makes it run on the emulator thread.
void SoakPrinter::loadPaperLater(int ms)
{
    QTimer::singleShot(ms, m_thread.context(), [engine = m_partner] { engine->setPaperOut(false); });
}

// Polls every 100 ms and loads paper at the first tick where the shortage has lasted
// m_paperDelayMs. With a delay of 1000, that is about ten ticks after the one that first noticed
// the shortage.
void SoakPrinter::watchPaper()
{
    // A QTimer must be created and started on the thread its parent lives on, hence the blocking
    // call.
    m_thread.runBlocking([this] {
        m_paperWatch = new QTimer(m_thread.context());
        m_paperWatch->setInterval(100);
        QObject::connect(m_paperWatch, &QTimer::timeout, m_paperWatch, [this] {
            if (!m_datecs->state().paperOut) {
                // Forgets the last shortage, so that the next one is timed from zero and does not
                // get its paper at once.
                m_paperOutFor.invalidate();
                return;
            }
            if (!m_paperOutFor.isValid())
                m_paperOutFor.start();
            else if (m_paperOutFor.elapsed() >= m_paperDelayMs)
                m_datecs->loadPaper();
        });
        m_paperWatch->start();
    });
}

// Resets the device before drawing, so a fault that the last receipt never met cannot leak into
// this one. A given seed repeats the same choices only while the order and number of draws stay
// the same; adding a draw or a list entry changes the runs that follow.
QString SoakPrinter::pickFault(QRandomGenerator &random)
{
    if (m_datecs) {
        m_datecs->clearFaults();
        m_datecs->loadPaper();
    } else if (m_tremol) {
        m_tremol->clearFaults();
        // Attempt numbers start again from 1 for each receipt; what the device saw so far is kept.
        m_tremolViolations += m_tremol->violations();
        m_tremol->clearLog();
    } else {
        m_partner->faults().clear();
        m_partner->setPaperOut(false);
    }
    if (random.bounded(2) == 0)
        return {};

    QVariantMap args;
    // Drawn once for all families, but passed on only for the kinds listed in each branch. For the
    // others it has no effect and the name does not show it.
    const bool execute = random.bounded(2) == 1;
    if (m_datecs) {
        const QString command = pick(random, QStringList{"OPEN_FISCAL_RECEIPT", "REGISTER_SALE", "PAYMENT_TOTAL",
                                                         "CLOSE_FISCAL_RECEIPT"});
        const QString kind = pick(random, QStringList{"nak", "split", "silence", "drop", "bad-bcc", "short", "syn",
                                                      "stray", "late-duplicate", "paper-out"});
        if (kind == QLatin1String("silence") || kind == QLatin1String("drop") || kind == QLatin1String("paper-out"))
            args.insert(QStringLiteral("execute"), execute);
        // bounded() excludes its upper limit, so the gap is 50 to 349 ms; the other ranges in this
        // method read the same way.
        if (kind == QLatin1String("split"))
            args.insert(QStringLiteral("gapMs"), 50 + random.bounded(300));
        if (kind == QLatin1String("syn"))
            args.insert(QStringLiteral("durationMs"), 200 + random.bounded(800));
        // Set before the fault, so that the watcher on the emulator thread already uses this delay
        // when the paper runs out. The field is atomic because the two threads share it.
        if (kind == QLatin1String("paper-out"))
            m_paperDelayMs = 500 + random.bounded(2500);
        m_datecs->setFault(command, 1, kind, args);
        return faultName(command, kind, args);
    }
    if (m_tremol) {
        QString command = pick(random, QStringList{"OPEN_FISCAL_RECEIPT", "REGISTER_SALE", "PAYMENT",
                                                   "CLOSE_FISCAL_RECEIPT", "PING"});
        // A ping is answered with one byte: checksums, terminators and sequence numbers do not apply.
        const QString kind = command == QLatin1String("PING")
                                 ? pick(random, QStringList{"silence", "nak", "busy", "syn", "delay", "drop", "stray", "paper-out"})
                                 : pick(random, QStringList{"silence", "nak", "busy", "syn", "badChecksum", "badTerminator",
                                                            "wrongSequence", "split", "delay", "drop", "stray", "paper-out"});
        // What the emulator is told may differ from the name reported: a "stray" is sent as "raw",
        // yet the caller still sees "stray".
        QString sent = kind;
        if (kind == QLatin1String("silence") || kind == QLatin1String("drop") || kind == QLatin1String("badChecksum")
            || kind == QLatin1String("badTerminator") || kind == QLatin1String("wrongSequence"))
            args.insert(QStringLiteral("execute"), execute);
        if (kind == QLatin1String("syn")) {
            args.insert(QStringLiteral("count"), 1 + random.bounded(10));
            args.insert(QStringLiteral("intervalMs"), random.bounded(200));
        }
        if (kind == QLatin1String("split"))
            args.insert(QStringLiteral("delayMs"), 20 + random.bounded(300));
        if (kind == QLatin1String("delay"))
            args.insert(QStringLiteral("delayMs"), 100 + random.bounded(2000));
        if (kind == QLatin1String("stray")) {
            // Chatter on the line instead of the answer.
            sent = QStringLiteral("raw");
            // The length is given because the first byte is zero, which would otherwise end the
            // string there.
            args.insert(QStringLiteral("bytes"), QByteArray("\x00\x7f\xff", 3));
        }
        if (kind == QLatin1String("paper-out")) {
            // A ping answered "paper out"; the next one finds the new roll.
            command = QStringLiteral("PING");
            // The drawn command is dropped: REGISTER_SALE with "paper-out" becomes
            // "PING/paper-out". This has to happen before the attempt is drawn, since a ping gets
            // attempt 1 to 4 and other commands get 1.
            sent = QStringLiteral("byte");
            args.insert(QStringLiteral("byte"), 0x42);
        }
        // Pings come before every command; one of the first few of the receipt meets the fault.
        const int attempt = command == QLatin1String("PING") ? 1 + random.bounded(4) : 1;
        m_tremol->setFault(command, attempt, sent, args);
        return faultName(command, kind, args);
    }
    const QString command = pick(random, QStringList{"S", "P", "T"});
    const QString kind = pick(random, QStringList{"silence", "status", "truncate", "split", "closeBeforeHead",
                                                  "noStatus", "extraBytes", "deviceError", "reply", "paper-out"});
    if (kind == QLatin1String("paper-out")) {
        // Paper is a state of the whole engine and not a fault on one command, so the drawn
        // command is unused and the name starts with "*".
        m_partner->setPaperOut(true);
        loadPaperLater(500 + random.bounded(2500));
        return QStringLiteral("*/paper-out");
    }
    if (kind == QLatin1String("silence") || kind == QLatin1String("status") || kind == QLatin1String("truncate")
        || kind == QLatin1String("closeBeforeHead") || kind == QLatin1String("noStatus"))
        args.insert(QStringLiteral("execute"), execute);
    if (kind == QLatin1String("split"))
        args.insert(QStringLiteral("delayMs"), 20 + random.bounded(300));
    if (kind == QLatin1String("extraBytes"))
        args.insert(QStringLiteral("bytes"), QByteArray("\r\n{\"err\":0}"));
    if (kind == QLatin1String("deviceError"))
        args.insert(QStringLiteral("code"), pick(random, QList<int>{1, 14, 39, 224}));
    // The object is cut off after its key, so the body cannot parse as JSON.
    if (kind == QLatin1String("reply"))
        args.insert(QStringLiteral("body"), QByteArray("{\"err\":"));
    // Arrivals count from the emulator's start, so the fault is set for the next arrival of the command.
    m_partner->faults().add(command, m_partner->arrivals(command.at(0).toLatin1()) + 1, EmulatorFault{kind, args});
    return faultName(command, kind, args);
}

// True means that a receipt was open. Datecs and Tremol have their state edited directly, while
// Partner is sent a command.
bool SoakPrinter::cancelOpenReceipt()
{
    if (m_datecs) {
        // This is a local copy; the device changes only when setState() gets it back.
        DatecsEmulatorState state = m_datecs->state();
        if (!state.fiscalReceiptOpen)
            return false;
        state.fiscalReceiptOpen = false;
        state.openReceipt = DatecsEmulatorReceipt();
        m_datecs->setState(state);
        return true;
    }
    if (m_tremol) {
        TremolEmulatorState state = m_tremol->state();
        if (state.receipt == TremolEmulatorState::NoReceipt)
            return false;
        state.receipt = TremolEmulatorState::NoReceipt;
        // The open receipt's names, totals and counters are reset together so that nothing carries
        // over into the next receipt. closedReceiptSales stays untouched in the same state, which
        // keeps the history that closedSales() reads.
        state.saleNames.clear();
        state.totalCents = state.paidCents = 0;
        state.sales = state.payments = 0;
        m_tremol->setState(state);
        return true;
    }
    if (!m_partner->state().receiptOpen)
        return false;
    // The void key on the printer.
    m_partner->faults().clear();
    // Goes straight to the engine and not through the HTTP front. The faults are cleared first so
    // that none left from the receipt can disturb the void.
    m_partner->exchange('V', -1, QByteArrayLiteral("{}"));
    return true;
}

// Counts occurrences, not receipts: a name sold once in each of two closed receipts gives 2, which
// is how a repeated print shows. A name that was never closed is absent from the result.
QHash<QString, int> SoakPrinter::closedSales(const QString &prefix) const
{
    QList<QStringList> receipts;
    if (m_datecs) {
        for (const DatecsEmulatorReceipt &receipt : m_datecs->receipts()) {
            if (receipt.cancelled || !receipt.fiscal)
                continue;
            QStringList names;
            // Every field of every line is taken as a possible name; the prefix test below drops
            // the rest. Trimming removes padding that would otherwise split one product into
            // several keys.
            for (const DatecsEmulatorReceiptLine &line : receipt.lines)
                for (const QString &field : line.fields)
                    names.append(field.trimmed());
            receipts.append(names);
        }
    } else if (m_tremol) {
        receipts = m_tremol->state().closedReceiptSales;
    } else {
        receipts = m_partner->state().closedReceiptSales;
    }
    QHash<QString, int> counts;
    for (const QStringList &names : receipts)
        for (const QString &name : names)
            if (name.startsWith(prefix))
                counts[name] += 1;
    return counts;
}

QStringList SoakPrinter::violations() const
{
    QStringList found;
    if (m_datecs) {
        for (const DatecsViolation &violation : m_datecs->violations())
            found.append(violation.kind + QLatin1Char(' ') + violation.detail);
    } else if (m_tremol) {
        // Joins what pickFault() saved before clearing the log with what was seen since, so no
        // earlier violation is lost.
        found = m_tremolViolations + m_tremol->violations();
    } else {
        found = m_partnerHttp->requestErrors();
    }
    return found;
}

QStringList SoakPrinter::wireTail(int entries) const
{
    const QList<FrameLogEntry> log = m_datecs ? m_datecs->frameLog() : m_tremol ? m_tremol->log() : m_partner->log().entries();
    QStringList lines;
    // With 200 entries and 30 wanted, this starts at index 170. With fewer than wanted, qMax holds
    // the start at 0 and the whole log is shown.
    for (const FrameLogEntry &entry : log.mid(qMax(0, int(log.size()) - entries)))
        lines.append(QStringLiteral("%1 ms %2 %3 seq %4 attempt %5 %6 %7")
                         .arg(entry.elapsedMs)
                         .arg(entry.direction, entry.command)
                         .arg(entry.sequence)
                         .arg(entry.attempt)
                         .arg(QString::fromLatin1(entry.payload.toHex(' ').left(60)), entry.note));
    return lines;
}
