/*
 * Replaces the printer list with one current printer and a print count that the test controls. Its
 * main job is the closing handshake: allPrintersDonePrinting is emitted once closing has been
 * requested and nothing prints, whichever of the two happens last. Both setters check that
 * condition, and reset() clears it without triggering it.
 */
#pragma once

#include "mockprinter.h"

#include <QObject>
#include <QPointer>

// The printer list as the main window sees it, with printing that the test starts and ends.
class MockPrinters : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool appAboutToClose READ appAboutToClose WRITE setAppAboutToClose NOTIFY appAboutToCloseChanged)
    Q_PROPERTY(int count READ count NOTIFY canAddNewPrinterChanged)
    Q_PROPERTY(bool canAddNewPrinter READ canAddNewPrinter NOTIFY canAddNewPrinterChanged)
    Q_PROPERTY(QObject *currentPrinter READ currentPrinter NOTIFY currentPrinterChanged)
    Q_PROPERTY(QObject *currentPrinterCopy READ currentPrinterCopy CONSTANT)
    Q_PROPERTY(bool hasFileConfigurationErrors READ hasFileConfigurationErrors NOTIFY hasFileConfigurationErrorsChanged)
    Q_PROPERTY(bool appInitializing READ appInitializing CONSTANT)
    Q_PROPERTY(int printing READ printing WRITE setPrinting NOTIFY printingChanged)

public:
    bool appAboutToClose() const { return m_appAboutToClose; }
    int count() const { return 1; }
    bool canAddNewPrinter() const { return true; }
    QObject *currentPrinter() const { return m_current; }
    QObject *currentPrinterCopy() const { return nullptr; }
    bool hasFileConfigurationErrors() const { return false; }
    bool appInitializing() const { return false; }
    int printing() const { return m_printing; }

    void setPrinting(int printing)
    {
        if (printing == m_printing)
            return;
        m_printing = printing;
        emit printingChanged();
        // The last job ends after closing was requested. With closing set, going from 2 to 1 emits
        // only printingChanged, and going from 1 to 0 also emits allPrintersDonePrinting.
        if (m_printing == 0 && m_appAboutToClose)
            emit allPrintersDonePrinting();
    }

    // A printer of the setup wizard (index 0) or a saved one becomes the current printer.
    Q_INVOKABLE void makeCurrent(const QString &name, int index)
    {
        // Deletion is deferred because QML bindings or a running handler may still use the old
        // printer; they can move to the new one when currentPrinterChanged arrives.
        if (m_current)
            m_current->deleteLater();
        // An empty name leaves no current printer, which is how reset() uses it.
        m_current = name.isEmpty() ? nullptr : new MockPrinter(name, index, this);
        emit currentPrinterChanged();
    }

    Q_INVOKABLE void newPrinter() { makeCurrent(QStringLiteral("Imprimanta noua"), 0); }
    Q_INVOKABLE void discardCurrentPrinterCopy() {}
    Q_INVOKABLE void resetBluetoothConnection() {}
    Q_INVOKABLE void stopBluetoothDiscoveryAgent() {}
    Q_INVOKABLE void getUSBs() {}

    Q_INVOKABLE void reset()
    {
        makeCurrent(QString(), 0);
        // Written directly to the field: setPrinting(0) would emit allPrintersDonePrinting if the
        // closing flag were still set from the previous test.
        m_printing = 0;
        if (m_appAboutToClose) {
            m_appAboutToClose = false;
            emit appAboutToCloseChanged();
        }
    }

    Q_INVOKABLE void destroyTemporaryFiscalPrinter() {}

public slots:
    void setAppAboutToClose(bool value)
    {
        // Asking to close a second time does not repeat the signals.
        if (value == m_appAboutToClose)
            return;
        m_appAboutToClose = value;
        emit appAboutToCloseChanged();
        // With nothing printing there is no job to wait for, so the end is reported at once;
        // otherwise setPrinting() reports it later.
        if (m_appAboutToClose && m_printing == 0)
            emit allPrintersDonePrinting();
    }

signals:
    void currentPrinterChanged();
    void appAboutToCloseChanged();
    void canAddNewPrinterChanged();
    void hasFileConfigurationErrorsChanged();
    void printingChanged();
    void allPrintersDonePrinting();
    void printerErrorNotification(QString printerName, QStringList errors);
    void errorAtInitialization();
    void fileModePreparationFinished(QStringList failedPrinters);

private:
    // Becomes null by itself once the printer is destroyed, so the getter cannot return a dangling
    // pointer.
    QPointer<MockPrinter> m_current;
    bool m_appAboutToClose = false;
    int m_printing = 0;
};
