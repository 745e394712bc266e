#pragma once

#include <QHash>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <QElapsedTimer>

#include <atomic>
#include <memory>

class DatecsEmulator;
class EmulatorThread;
class QTimer;
class PartnerEmulatorEngine;
class PartnerEmulatorHttp;
class TremolEmulator;

// One emulated printer of a family on 127.0.0.1 as the soak sees it: the printer record the program is
// given, a seeded fault for the next receipt, the operator's hands (paper, cancelling a receipt left
// open) and what the device closed.
class SoakPrinter
{
public:
    // family: "datecs", "tremol" or "partner"; null with the reason in error when the device cannot start.
    static std::unique_ptr<SoakPrinter> start(const QString &family, EmulatorThread &thread, QString *error);
    ~SoakPrinter();

    QString family() const { return m_family; }
    // The fields of the printer record that say which device it is and how it is reached.
    QJsonObject record() const;

    // Clears every fault and puts paper in; then, about half the time, sets one fault on one command of
    // the next receipt. Returns the fault's name ("REGISTER_SALE/silence+execute"), empty for none.
    QString pickFault(QRandomGenerator &random);
    // Cancels a fiscal receipt left open on the device, as the shop's operator would; true when one was.
    bool cancelOpenReceipt();
    // How many closed fiscal receipts hold each product name that starts with prefix.
    QHash<QString, int> closedSales(const QString &prefix) const;
    // What the device saw the host do wrong.
    QStringList violations() const;
    // The last entries of the device's wire log, one line each, to show what led to a violation.
    QStringList wireTail(int entries) const;

private:
    SoakPrinter(const QString &family, EmulatorThread &thread) : m_family(family), m_thread(thread) {}
    // Partner's paper runs out at once: the operator changes the roll a moment later.
    void loadPaperLater(int ms);
    // Datecs runs out of paper at some command of the receipt: the operator watches for it.
    void watchPaper();

    QString m_family;
    EmulatorThread &m_thread;
    DatecsEmulator *m_datecs = nullptr;
    TremolEmulator *m_tremol = nullptr;
    std::shared_ptr<PartnerEmulatorEngine> m_partner;
    PartnerEmulatorHttp *m_partnerHttp = nullptr;
    QStringList m_tremolViolations;
    QTimer *m_paperWatch = nullptr;
    QElapsedTimer m_paperOutFor;
    std::atomic<int> m_paperDelayMs{1000};
    quint16 m_port = 0;
};
