/*
 * Holds the program's settings as plain members and publishes them as Qt properties, so that
 * bindings and C++ callers read the same state. Most getters hand out a member from memory, while
 * a change goes through a setter slot and is announced by the property's NOTIFY signal. Beside the
 * members stand the printer list, kept as stored text or a JSON document, and static helpers that
 * turn stored values into typed ones. The static pointers are shared by the whole process; the
 * members belong to one instance.
 */
#pragma once

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The process-wide configuration: every setting of "Tallomer.config.ini" in a typed member, written
// back and audited on change. GUI thread only.
class Settings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString themeName READ themeName WRITE setThemeName NOTIFY themeNameChanged)
    Q_PROPERTY(QString lng READ lng WRITE setLng NOTIFY lngChanged)
    Q_PROPERTY(QString currentLng READ currentLng WRITE setCurrentLng)
    Q_PROPERTY(QString communicationType READ communicationType WRITE setCommunicationType NOTIFY communicationTypeChanged)
    Q_PROPERTY(int httpPort READ httpPort WRITE setHttpPort NOTIFY httpPortChanged)
    Q_PROPERTY(bool httpLanEnabled READ httpLanEnabled WRITE setHttpLanEnabled NOTIFY httpLanEnabledChanged)
    Q_PROPERTY(QString httpAuthToken READ httpAuthToken WRITE setHttpAuthToken NOTIFY httpAuthTokenChanged)
    Q_PROPERTY(QString httpLanEndpoints READ httpLanEndpoints NOTIFY httpLanEndpointsChanged)
    Q_PROPERTY(bool androidAidlEnabled READ androidAidlEnabled WRITE setAndroidAidlEnabled NOTIFY androidAidlEnabledChanged)
    Q_PROPERTY(bool androidIntentEnabled READ androidIntentEnabled WRITE setAndroidIntentEnabled NOTIFY androidIntentEnabledChanged)
    Q_PROPERTY(bool androidHttpEnabled READ androidHttpEnabled WRITE setAndroidHttpEnabled NOTIFY androidHttpEnabledChanged)
    Q_PROPERTY(bool appBusy READ appBusy WRITE setAppBusy NOTIFY appBusyChanged)
    Q_PROPERTY(bool runAppOnStartup READ runAppOnStartup WRITE setRunAppOnStartup NOTIFY runAppOnStartupChanged)
    Q_PROPERTY(bool showAndRaiseAppOnErrorAtInitialization READ showAndRaiseAppOnErrorAtInitialization WRITE setShowAndRaiseAppOnErrorAtInitialization NOTIFY showAndRaiseAppOnErrorAtInitializationChanged)
    Q_PROPERTY(bool showAndRaiseAppOnError READ showAndRaiseAppOnError WRITE setShowAndRaiseAppOnError NOTIFY showAndRaiseAppOnErrorChanged)
    Q_PROPERTY(bool virtualKeyboardEnabled READ virtualKeyboardEnabled WRITE setVirtualKeyboardEnabled NOTIFY virtualKeyboardEnabledChanged)
    Q_PROPERTY(QString httpApiToken READ httpApiToken NOTIFY httpApiTokenChanged)
    Q_PROPERTY(bool printerListCompactView READ printerListCompactView WRITE setPrinterListCompactView NOTIFY printerListCompactViewChanged)
    Q_PROPERTY(int backgroundStatusPollIntervalMs READ backgroundStatusPollIntervalMs WRITE setBackgroundStatusPollIntervalMs NOTIFY backgroundStatusPollIntervalMsChanged)
    Q_PROPERTY(int activeStatusPollIntervalMs READ activeStatusPollIntervalMs WRITE setActiveStatusPollIntervalMs NOTIFY activeStatusPollIntervalMsChanged)
    Q_PROPERTY(int monetarMaxExclusive READ monetarMaxExclusive WRITE setMonetarMaxExclusive NOTIFY monetarMaxExclusiveChanged)

public:
    // Only declared here, as a static member of class type needs its definition in a source file.
    // Static initialisers elsewhere must not read it, because the order between source files is
    // not fixed.
    static const QString CONFIGFILE;
    // Also the initial value of m_httpPort, so a new number here moves the port of an instance
    // that has loaded nothing.
    static constexpr int DefaultHttpPort = 8080;

    explicit Settings(const QString &configFilePath, QObject *parent = nullptr);
    ~Settings() override;

    // Both paths default to a null QString, so a caller can ask for the instance without knowing
    // where the file lies.
    static Settings *GetInstance(const QString &applicationPath = QString(), const QString &configFilePath = QString());

    // Getters return by value: a caller's copy stays as it was when the setting changes, so
    // long-lived users must follow the change signal or ask again.
    QString themeName() const { return m_themeName; }
    QString lng() const { return m_lng; }
    // The property has no NOTIFY signal, so a binding on it is not evaluated again when the
    // language changes.
    QString currentLng() const { return m_currentLng; }
    QString communicationType() const { return m_communicationType; }
    int httpPort() const { return m_httpPort; }
    bool httpLanEnabled() const { return m_httpLanEnabled; }
    QString httpAuthToken() const { return m_httpAuthToken; }
    // No member holds this text, unlike the neighbouring getters; lanEndpointsFor makes the list
    // from addresses and a port.
    QString httpLanEndpoints() const;
    // Not a property and without a setter or signal, so bindings cannot see this token; only C++
    // callers can.
    QString internalHttpUiToken() const { return m_internalHttpUiToken; }
    bool androidAidlEnabled() const { return m_androidAidlEnabled; }
    bool androidIntentEnabled() const { return m_androidIntentEnabled; }
    bool androidHttpEnabled() const { return m_androidHttpEnabled; }
    bool appBusy() const { return m_appBusy; }
    bool runAppOnStartup() const { return m_runAppOnStartup; }
    bool showAndRaiseAppOnError() const { return m_showAndRaiseAppOnError; }
    bool showAndRaiseAppOnErrorAtInitialization() const { return m_showAndRaiseAppOnErrorAtInitialization; }
    bool virtualKeyboardEnabled() const { return m_virtualKeyboardEnabled; }
    QString httpApiToken() const { return m_httpApiToken; }
    bool printerListCompactView() const { return m_printerListCompactView; }
    int backgroundStatusPollIntervalMs() const { return m_backgroundStatusPollIntervalMs; }
    int activeStatusPollIntervalMs() const { return m_activeStatusPollIntervalMs; }
    int monetarMaxExclusive() const { return m_monetarMaxExclusive; }

    QString configFilePath() const;

    void setCurrentLng(const QString &language);
    // If the stored list could not be read, setPrintersBackup has to run first, while the old text
    // is still there to keep.
    bool setPrinters(const QJsonDocument &doc);
    // A QJsonDocument cannot carry text that does not parse; printersText shows whether the key
    // was missing or its text unreadable.
    QJsonDocument getPrinters() const;
    // The stored "App/Printers" text as it is, parsed or not; null when the key is missing.
    QString printersText() const;
    // Keeps a stored list that could not be read under "App/PrintersBackup" before it is replaced.
    bool setPrintersBackup(const QString &text);
    QString printersBackupText() const;
    // The copy of the file kept at start because its printer list did not read; empty when none was made.
    QString unreadableFileCopy() const;

    // The error pointer is optional output: null means the caller wants no message, here and in
    // unprotectLocalData.
    QByteArray protectLocalData(const QByteArray &plain, QString *error = nullptr) const;
    QByteArray unprotectLocalData(const QByteArray &blob, QString *error = nullptr) const;
    void loadOrCreateHttpApiToken();

    // Q_INVOKABLE makes it callable from QML without being a slot. A QVariantMap is sorted by key,
    // so the order of insertion is lost.
    Q_INVOKABLE QVariantMap changelog() const;

    // The list behind httpLanEndpoints, for the given addresses.
    static QString lanEndpointsFor(const QList<QHostAddress> &addresses, int port);
    // A stored switch: true, false, 1 or 0 in any case; any other text keeps the fallback.
    static bool readSwitch(const QSettings &file, const QString &key, bool fallback);
    // A stored whole number; a number with decimals keeps the fallback, text that is no number reads as 0.
    static int readInteger(const QSettings &file, const QString &key, int fallback);

signals:
    // Signals without arguments make the receiver read the getter, so the member must hold its new
    // value before the signal is emitted.
    void themeNameChanged();
    void lngChanged();
    // The port travels as quint16 although httpPort is an int, so it must lie within 0 to 65535:
    // 70000 would arrive as 4464.
    void communicationTypeChanged(QString newCommunicationType, quint16 newPort);
    void httpPortChanged();
    void httpLanEnabledChanged();
    void httpAuthTokenChanged();
    void httpLanEndpointsChanged();
    void androidAidlEnabledChanged();
    void androidIntentEnabledChanged();
    void androidHttpEnabledChanged();
    void appBusyChanged();
    void runAppOnStartupChanged();
    void showAndRaiseAppOnErrorChanged();
    void showAndRaiseAppOnErrorAtInitializationChanged();
    void virtualKeyboardEnabledChanged();
    void httpApiTokenChanged();
    void printerListCompactViewChanged();
    void backgroundStatusPollIntervalMsChanged();
    void activeStatusPollIntervalMsChanged();
    void monetarMaxExclusiveChanged();

public slots:
    void setThemeName(QString newThemeName);
    void setLng(QString newLng);
    // A write through the property passes one argument, so it always runs with the flag at false;
    // only a direct call can set it.
    void setCommunicationType(QString newCommunicationType, bool bypassDifferentValueCheck = false);
    void setHttpPort(int newHttpPort);
    void setHttpLanEnabled(bool enabled);
    void setHttpAuthToken(QString token);
    void setAndroidAidlEnabled(bool enabled);
    void setAndroidIntentEnabled(bool enabled);
    void setAndroidHttpEnabled(bool enabled);
    // Being const, it cannot store its result in m_httpAuthToken; the returned text takes effect
    // only when handed to setHttpAuthToken.
    QString generateHttpAuthToken() const;
    void refreshHttpLanEndpoints();
    void sync();
    void setAppBusy(bool newAppBusy);
    void setRunAppOnStartup(bool newRunAppOnStartup);
    void setShowAndRaiseAppOnError(bool newShowAndRaiseAppOnError);
    void setShowAndRaiseAppOnErrorAtInitialization(bool newShowAndRaiseAppOnErrorAtInitialization);
    void setVirtualKeyboardEnabled(bool newVirtualKeyboardEnabled);
    void regenerateHttpApiToken();
    void setPrinterListCompactView(bool compact);
    void setBackgroundStatusPollIntervalMs(int newIntervalMs);
    void setActiveStatusPollIntervalMs(int newIntervalMs);
    void setMonetarMaxExclusive(int newLimit);

private:
    // Plain static pointers without a lock, one of each per process, which is one reason to stay
    // on the GUI thread. settingsFile is separate from the per-instance m_file, though both have
    // the same type.
    static Settings *currentSettings;
    static QSettings *settingsFile;

    void load();
    // An empty optional differs from an empty array: the first means no list at all, the second a
    // list with zero printers. Callers must test the optional before using the array.
    std::optional<QJsonArray> keepHandWrittenPrinterList();
    void writeFirstRunDefaults();
    void loadExplicitToken();
    // Needs the old value as well as the new one, so a setter has to save the old value before it
    // assigns the member.
    void auditSettingChange(const QString &key, const QVariant &before, const QVariant &after);
    // QVariant lets one method take text, switches and numbers alike.
    void writeValue(const QString &key, const QVariant &value);
    void flush();
    // Owner-only rights for the file and its folder; failures are logged and, when asked, shown.
    void restrictFileAccess(bool report);

    QString m_configFilePath;
    QString m_unreadableFileCopy;
    // Null until a file is attached, so code that runs earlier must not dereference it.
    QSettings *m_file = nullptr;
    // The initialisers from here on are the values an instance has before anything is loaded, and
    // so the natural fallbacks for missing keys.
    QString m_themeName = QStringLiteral("blue");
    QString m_lng = QStringLiteral("ro");
    QString m_currentLng = QStringLiteral("ro");
    QString m_communicationType = QStringLiteral("file");
    int m_httpPort = DefaultHttpPort;
    bool m_httpLanEnabled = false;
    QString m_httpAuthToken;
    QString m_internalHttpUiToken;
    bool m_androidAidlEnabled = true;
    bool m_androidIntentEnabled = true;
    bool m_androidHttpEnabled = true;
    bool m_appBusy = false;
    bool m_runAppOnStartup = false;
    bool m_showAndRaiseAppOnError = false;
    // Starts as true, unlike m_showAndRaiseAppOnError: the two switches are independent and must
    // not be merged.
    bool m_showAndRaiseAppOnErrorAtInitialization = true;
    bool m_virtualKeyboardEnabled = false;
    QString m_httpApiToken;
    bool m_printerListCompactView = false;
    // Milliseconds, as for the next member: 15 seconds in the background against 5 seconds when
    // active.
    int m_backgroundStatusPollIntervalMs = 15000;
    int m_activeStatusPollIntervalMs = 5000;
    int m_monetarMaxExclusive = 5000;
};
