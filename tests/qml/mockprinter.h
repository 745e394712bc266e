/*
 * Holds one printer in memory for the main window, without a device behind it. The test switches
 * the busy state through the property and reads back how often the default folder was asked for.
 */
#pragma once

#include <QObject>
#include <QString>

// One printer as the main window's header and navigation read it.
class MockPrinter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name CONSTANT)
    Q_PROPERTY(int index MEMBER m_index CONSTANT)
    Q_PROPERTY(int connectionType MEMBER m_connectionType CONSTANT)
    Q_PROPERTY(bool printerBusy READ printerBusy WRITE setPrinterBusy NOTIFY printerBusyChanged)
    Q_PROPERTY(int defaultFolderRequests MEMBER m_defaultFolderRequests NOTIFY defaultFolderRequestsChanged)

public:
    MockPrinter(const QString &name, int index, QObject *parent = nullptr) : QObject(parent), m_name(name), m_index(index) {}

    bool printerBusy() const { return m_busy; }
    void setPrinterBusy(bool busy)
    {
        // An unchanged value emits nothing, so each signal means a real change.
        if (busy == m_busy)
            return;
        m_busy = busy;
        emit printerBusyChanged();
    }

    // Empty, but invokable, so that calls from the QML under test resolve.
    Q_INVOKABLE void setIsEdited(bool) {}
    Q_INVOKABLE void setIsStatusViewed(bool) {}
    Q_INVOKABLE void setDefaultMainDirectory()
    {
        // Only the request is counted; no folder is set.
        ++m_defaultFolderRequests;
        emit defaultFolderRequestsChanged();
    }

signals:
    void printerBusyChanged();
    void defaultFolderRequestsChanged();

private:
    QString m_name;
    int m_index = 0;
    int m_connectionType = 2;
    bool m_busy = false;
    int m_defaultFolderRequests = 0;
};
