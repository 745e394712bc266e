#pragma once

#include "auditservice.h"
#include "datecsemulator.h"
#include "emulatorthread.h"
#include "printer.h"
#include "printerlist.h"
#include "usbmodel.h"
#include "printerworker.h"
#include "rawhttpclient.h"
#include "server.h"
#include "settings.h"
#include "validation.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Headers = QList<QPair<QByteArray, QByteArray>>;

inline const QByteArray kToken = QByteArrayLiteral("tallomer-test-token-0123456789");

inline Headers bearer(const QByteArray &token = kToken)
{
    return {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token}};
}

inline quint16 freeLocalPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Process-wide services the server reads: settings, the error panel and an open audit store whose
// recorded events the tests read from writeRequested.
class ServerEnvironment
{
public:
    ServerEnvironment()
    {
        m_settings = Settings::GetInstance(QString(), m_dir.filePath(QStringLiteral("cfg/Tallomer.config.ini")));
        m_validation = Validation::GetInstance();
        m_audit = std::make_unique<AuditService>();
        m_audit->initialize(m_dir.filePath(QStringLiteral("data")));
        if (!QTest::qWaitFor([this] { return m_audit->available(); }, 10000))
            qWarning("audit store did not open");
        m_auditEvents = std::make_unique<QSignalSpy>(m_audit.get(), &AuditService::writeRequested);
    }
    ~ServerEnvironment()
    {
        m_auditEvents.reset();
        m_audit.reset();
    }

    Settings *settings() const { return m_settings; }
    Validation *validation() const { return m_validation; }
    bool auditAvailable() const { return m_audit && m_audit->available(); }

    QList<QVariantMap> takeAuditEvents(const QString &action = QString())
    {
        QList<QVariantMap> events;
        for (const QList<QVariant> &arguments : std::as_const(*m_auditEvents)) {
            const QVariantMap event = arguments.first().toMap();
            if (action.isEmpty() || event.value(QStringLiteral("action")).toString() == action)
                events << event;
        }
        m_auditEvents->clear();
        return events;
    }

    // Waits until count events of the action have been recorded, then takes them as takeAuditEvents does.
    QList<QVariantMap> waitForAuditEvents(const QString &action, int count, int timeoutMs = 10000)
    {
        if (!QTest::qWaitFor([&] { return countAuditEvents(action) >= count; }, timeoutMs))
            qWarning("fewer audit events than awaited");
        return takeAuditEvents(action);
    }

private:
    int countAuditEvents(const QString &action) const
    {
        int n = 0;
        for (const QList<QVariant> &arguments : std::as_const(*m_auditEvents))
            n += arguments.first().toMap().value(QStringLiteral("action")).toString() == action;
        return n;
    }

    QTemporaryDir m_dir;
    Settings *m_settings = nullptr;
    Validation *m_validation = nullptr;
    std::unique_ptr<AuditService> m_audit;
    std::unique_ptr<QSignalSpy> m_auditEvents;
};

inline Printer *addTestPrinter(Printers &printers, const QString &name)
{
    auto *printer = new Printer(&printers);
    printer->setName(name);
    printers.printers << printer;
    return printer;
}

// The printer's device: the emulated Datecs listening on the loopback port.
inline void attachEmulatedDatecs(Printer *printer, quint16 emulatorPort)
{
    printer->setFiscalPrinter(PrinterWorker::GetFiscalPrinter(
        printer->name(), QOrvaneFiscalPrinter::FiscalPrinterType::DATECS,
        QOrvaneConnectionInfo::LanConnectionInfo{QStringLiteral("127.0.0.1"), emulatorPort, QString()}, 48, printer));
}

// A Datecs till as the setup leaves it (operator 1, VAT group A, cash as "numerar"), printing on the
// emulated Datecs at the port.
inline Printer *addEmulatedDatecsTill(Printers &printers, const QString &name, quint16 emulatorPort)
{
    Printer *till = addTestPrinter(printers, name);
    till->setFiscalPrinterType(QOrvaneFiscalPrinter::FiscalPrinterType::DATECS);
    till->setFpOperator(1);
    till->setFpPassword(1);
    till->vats()->addVat(new QOrvaneFiscalPrinter::Vat(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("A"),
                                                       false, till));
    till->payMethods()->addPayMethod(new QOrvaneFiscalPrinter::PayMethod(
        QStringLiteral("Numerar"), 0, QStringLiteral("numerar"), false, true, till));
    attachEmulatedDatecs(till, emulatorPort);
    return till;
}

// A server over the printer list, not yet listening, and a free loopback port for it.
inline std::unique_ptr<Server> makeTestServer(Printers &printers, quint16 &port)
{
    auto server = std::make_unique<Server>();
    server->SetPrintersManagerReference(&printers);
    port = freeLocalPort();
    return server;
}

// A Datecs till "Casa 1" on an emulated device of its own for each test (one left working on a long
// command must not serve the next test), and a server over it: what the server tests over a real
// printer share. Test classes derive from it beside QObject.
class EmulatedTillFixture
{
protected:
    // Once per test case: the server's token and loopback address, and the services it reads.
    void openEnvironment()
    {
        qputenv("TALLOMER_HTTP_TOKEN", kToken);
        qunsetenv("TALLOMER_HTTP_BIND_ADDRESS");
        m_env = std::make_unique<ServerEnvironment>();
        QVERIFY(m_env->auditAvailable());
    }
    void startTill()
    {
        m_emulatorThread = std::make_unique<EmulatorThread>();
        m_emulatorThread->start();
        QString error;
        m_emulator = DatecsEmulator::startOnTcp(*m_emulatorThread, &m_emulatorPort, 0, &error);
        QVERIFY2(m_emulator, qPrintable(error));
        m_printers = std::make_unique<Printers>();
        m_casa = addEmulatedDatecsTill(*m_printers, QStringLiteral("Casa 1"), m_emulatorPort);
    }
    // A new server with the timing, on a new port; what was audited before is forgotten.
    void startServer(const Server::Timing &timing = Server::Timing())
    {
        m_server.reset();
        m_server = makeTestServer(*m_printers, m_port);
        m_server->setTiming(timing);
        m_server->CreateServer(m_port);
        QVERIFY(m_server->isListening());
        m_env->takeAuditEvents();
    }
    void stopTill()
    {
        m_server.reset();
        m_printers.reset();
        m_casa = nullptr;
        m_emulatorThread->stop();
        m_emulatorThread.reset();
        m_emulator = nullptr;
        m_env->validation()->reset();
    }

    std::unique_ptr<ServerEnvironment> m_env;
    std::unique_ptr<EmulatorThread> m_emulatorThread;
    DatecsEmulator *m_emulator = nullptr;
    quint16 m_emulatorPort = 0;
    std::unique_ptr<Printers> m_printers;
    std::unique_ptr<Server> m_server;
    Printer *m_casa = nullptr;
    quint16 m_port = 0;
};
