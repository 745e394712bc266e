#pragma once

#include "languageswitcher.h"
#include "printer.h"
#include "printerworker.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTranslator>

struct PrinterTestAccess
{
    static void setLastFileError(Printer &printer, const QString &value) { printer.setLastFileError(value); }
};

// What the page tests need of a printer that the user interface cannot set: states the printer core
// raises while it talks to a device; and the English catalogue, installed as start-up installs it.
class PagesTestHelper : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void setPaperRecoveryPending(QObject *printer, bool value)
    {
        if (auto *p = qobject_cast<Printer *>(printer))
            p->setPaperRecoveryPending(value);
    }

    Q_INVOKABLE void setLastFileError(QObject *printer, const QString &value)
    {
        if (auto *p = qobject_cast<Printer *>(printer))
            PrinterTestAccess::setLastFileError(*p, value);
    }

    // "en" installs the English catalogue, anything else the Romanian source texts.
    Q_INVOKABLE bool useLanguage(const QString &language)
    {
        QCoreApplication::removeTranslator(&m_translator);
        if (language == QLatin1String("en")
            && !(m_translator.load(LanguageSwitcher::catalogueFor(language)) && QCoreApplication::installTranslator(&m_translator)))
            return false;
        if (auto *engine = qobject_cast<QQmlEngine *>(parent()))
            engine->retranslate();
        return true;
    }

    // Gives the printer a worker without a device, which answers every request at once, and counts the
    // requests of each command that reach it from now on.
    Q_INVOKABLE void attachDeviceless(QObject *printer)
    {
        auto *p = qobject_cast<Printer *>(printer);
        if (!p)
            return;
        QOrvaneConnectionInfo::SerialConnectionInfo info;
        info.portName = QStringLiteral("/dev/tallomer-no-such-port");
        PrinterWorker *worker = PrinterWorker::GetFiscalPrinter(
            p->name(), QOrvaneFiscalPrinter::FiscalPrinterType::NONE, info, 48, p);
        m_sent.remove(p);
        // Connected before the printer's own handler, so the answered operation is still the active one.
        connect(worker, &PrinterWorker::printDone, this, [this, guard = QPointer<Printer>(p)] {
            if (guard && guard->hasActiveOperation())
                m_sent[guard.data()][guard->activeCommand()] += 1;
        }, Qt::QueuedConnection);
        p->setFiscalPrinter(worker);
    }

    Q_INVOKABLE void detachDevice(QObject *printer)
    {
        if (auto *p = qobject_cast<Printer *>(printer))
            p->setFiscalPrinter(nullptr);
    }

    // Requests of command answered by the attached worker.
    Q_INVOKABLE int sent(QObject *printer, const QString &command) const
    {
        return m_sent.value(qobject_cast<Printer *>(printer)).value(command);
    }

    // Nothing queued or running on the printer.
    Q_INVOKABLE bool idle(QObject *printer) const
    {
        auto *p = qobject_cast<Printer *>(printer);
        return p && p->pendingOperationCount() == 0 && !p->hasActiveOperation();
    }

private:
    QTranslator m_translator;
    QHash<Printer *, QHash<QString, int>> m_sent;
};
