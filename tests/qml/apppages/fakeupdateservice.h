/*
 * Keeps the whole update state in memory, so that the update card can be driven through every
 * situation without any download or installation. A write from QML to a MEMBER property emits its
 * NOTIFY signal when the value changes, while a C++ write to the same public field emits nothing
 * and needs notify() afterwards. The automatic switches go through setters instead, because
 * changing one may change another. The action slots only count their calls, and reset() brings a
 * shared instance back to a known state between tests.
 */
#pragma once

#include <QObject>
#include <QUrl>

// The update service as the update card sees it, with every state the test sets directly; the calls
// the card makes are counted.
class FakeUpdateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentVersion MEMBER currentVersion NOTIFY updateStateChanged)
    Q_PROPERTY(QString statusMessage MEMBER statusMessage NOTIFY updateStateChanged)
    Q_PROPERTY(QString releaseNotes MEMBER releaseNotes NOTIFY updateStateChanged)
    Q_PROPERTY(QString state MEMBER state NOTIFY updateStateChanged)
    Q_PROPERTY(double downloadProgress MEMBER downloadProgress NOTIFY updateStateChanged)
    Q_PROPERTY(bool busy MEMBER busy NOTIFY updateStateChanged)
    Q_PROPERTY(bool updateAvailable MEMBER updateAvailable NOTIFY updateStateChanged)
    Q_PROPERTY(bool readyToInstall MEMBER readyToInstall NOTIFY updateStateChanged)
    Q_PROPERTY(bool packageManagerManaged MEMBER packageManagerManaged NOTIFY updateStateChanged)
    Q_PROPERTY(QString lastCheckText MEMBER lastCheckText NOTIFY updateStateChanged)
    Q_PROPERTY(bool updatesConfigured MEMBER updatesConfigured NOTIFY settingsChanged)
    Q_PROPERTY(int checkIntervalHours MEMBER checkIntervalHours NOTIFY settingsChanged)
    Q_PROPERTY(bool automaticCheckEnabled READ automaticCheckEnabled WRITE setAutomaticCheckEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool automaticDownloadEnabled READ automaticDownloadEnabled WRITE setAutomaticDownloadEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool automaticInstallEnabled READ automaticInstallEnabled WRITE setAutomaticInstallEnabled NOTIFY settingsChanged)
    Q_PROPERTY(bool notifyWhenReadyEnabled MEMBER notifyWhenReadyEnabled NOTIFY settingsChanged)
    Q_PROPERTY(int checkCalls MEMBER checkCalls NOTIFY updateStateChanged)
    Q_PROPERTY(int downloadCalls MEMBER downloadCalls NOTIFY updateStateChanged)
    Q_PROPERTY(int installCalls MEMBER installCalls NOTIFY updateStateChanged)

public:
    QString currentVersion = QStringLiteral("3.5.0");
    QString statusMessage;
    QString releaseNotes;
    QString state = QStringLiteral("idle");
    double downloadProgress = 0;
    bool busy = false;
    bool updateAvailable = false;
    bool readyToInstall = false;
    bool packageManagerManaged = false;
    QString lastCheckText = QStringLiteral("niciodată");
    bool updatesConfigured = true;
    int checkIntervalHours = 6;
    bool notifyWhenReadyEnabled = false;
    int checkCalls = 0;
    int downloadCalls = 0;
    int installCalls = 0;

    bool automaticCheckEnabled() const { return m_check; }
    bool automaticDownloadEnabled() const { return m_download; }
    bool automaticInstallEnabled() const { return m_install; }

    // The rules of the real service: installing needs the download, no download means no install.
    void setAutomaticCheckEnabled(bool on) { m_check = on; emit settingsChanged(); }
    // Switching downloads off also switches installing off, but switching them on again does not
    // restore it: from download and install both true, a call with false and then one with true
    // ends with download true and install false.
    void setAutomaticDownloadEnabled(bool on)
    {
        m_download = on;
        if (!on)
            m_install = false;
        // Emitted after both fields are settled, so a binding that rereads the switches sees a
        // pair that respects the rule.
        emit settingsChanged();
    }
    // The other half of the rule: switching installing on brings the download with it, while
    // switching it off leaves the download as it was.
    void setAutomaticInstallEnabled(bool on)
    {
        m_install = on;
        if (on)
            m_download = true;
        emit settingsChanged();
    }

    // currentVersion, lastCheckText, checkIntervalHours and notifyWhenReadyEnabled are not part of
    // the reset and keep the values a test gave them.
    Q_INVOKABLE void reset()
    {
        statusMessage.clear();
        releaseNotes.clear();
        state = QStringLiteral("idle");
        downloadProgress = 0;
        busy = updateAvailable = readyToInstall = packageManagerManaged = false;
        updatesConfigured = true;
        checkCalls = downloadCalls = installCalls = 0;
        // The same values as the member initialisers, written directly so that the setters do not
        // signal halfway through the reset.
        m_check = true;
        m_download = m_install = false;
        // Plain assignments emit nothing, and the properties are split between two NOTIFY signals,
        // so both are needed to refresh the bindings.
        emit updateStateChanged();
        emit settingsChanged();
    }
    // Refreshes the properties bound to updateStateChanged; those that notify through
    // settingsChanged are not reread.
    Q_INVOKABLE void notify() { emit updateStateChanged(); }

public slots:
    // The argument is ignored and neither state nor busy moves, so the test itself sets whatever
    // should follow the call.
    void checkForUpdates(bool) { ++checkCalls; emit updateStateChanged(); }
    void downloadUpdate() { ++downloadCalls; emit updateStateChanged(); }
    void installUpdate() { ++installCalls; emit updateStateChanged(); }
    void installLocalPackage(QUrl) {}

signals:
    void updateStateChanged();
    void settingsChanged();

private:
    bool m_check = true;
    bool m_download = false;
    bool m_install = false;
};
