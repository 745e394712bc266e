#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkReply;
class QSaveFile;
class Printers;
class Server;

// What the installation hand-over needs of the rest of the program: whether any printer still has work
// queued or running, the HTTP API's maintenance mode, and the close handshake. The program's own
// printer list and server serve it when no host is given; tests give their own.
class UpdateHost
{
public:
    virtual ~UpdateHost() = default;
    virtual bool printersBusy() const = 0;
    virtual void setMaintenanceMode(bool enabled, const QString &message) = 0;
    virtual void closeApplication() = 0;
};

// Keeps the desktop program up to date: checks the manifest on a schedule, downloads and verifies the
// package, waits until printing is idle and hands over to TallomerUpdater. GUI thread only.
class UpdateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT FINAL)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY updateStateChanged FINAL)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY updateStateChanged FINAL)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY updateStateChanged FINAL)
    Q_PROPERTY(QString state READ state NOTIFY updateStateChanged FINAL)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY updateStateChanged FINAL)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateStateChanged FINAL)
    Q_PROPERTY(bool readyToInstall READ readyToInstall NOTIFY updateStateChanged FINAL)
    Q_PROPERTY(bool packageManagerManaged READ packageManagerManaged CONSTANT FINAL)
    Q_PROPERTY(bool automaticCheckEnabled READ automaticCheckEnabled WRITE setAutomaticCheckEnabled NOTIFY settingsChanged FINAL)
    Q_PROPERTY(bool automaticDownloadEnabled READ automaticDownloadEnabled WRITE setAutomaticDownloadEnabled NOTIFY settingsChanged FINAL)
    Q_PROPERTY(bool automaticInstallEnabled READ automaticInstallEnabled WRITE setAutomaticInstallEnabled NOTIFY settingsChanged FINAL)
    Q_PROPERTY(bool notifyWhenReadyEnabled READ notifyWhenReadyEnabled WRITE setNotifyWhenReadyEnabled NOTIFY settingsChanged FINAL)
    Q_PROPERTY(int checkIntervalHours READ checkIntervalHours WRITE setCheckIntervalHours NOTIFY settingsChanged FINAL)
    Q_PROPERTY(QString lastCheckText READ lastCheckText NOTIFY updateStateChanged FINAL)
    // False on a build without an update server: there is nobody to ask.
    Q_PROPERTY(bool updatesConfigured READ updatesConfigured NOTIFY settingsChanged FINAL)

public:
    struct Manifest
    {
        QString version;
        QString packageType;
        QString target;
        QUrl downloadUrl;
        QByteArray sha256;
        qint64 size = -1;
        QString notesRo;
        QString notesEn;
        bool mandatory = false;
    };

    // The waits of the service; tests shorten them.
    struct Timing
    {
        int firstCheckDelayMs = 30000;
        // Without progress for this long a request is abandoned, so a stalled server cannot keep the
        // service busy.
        int transferTimeoutMs = 60000;
        // Past this, a package download must have kept the minimum average rate: a server that trickles
        // a byte now and then makes progress, but cannot keep the service busy for ever either.
        int downloadRateGraceMs = 60000;
        qint64 minimumDownloadBytesPerSecond = 8192;
        // An installation waits at most this long for the printers to finish.
        int idleWaitLimitMs = 30 * 60 * 1000;
    };

    // The running program as the hand-over sees it; tests point it at a folder of their own.
    struct Installation
    {
        QString applicationDir;
        QString applicationPath;
        qint64 processId = 0;
        // The update server's base address this build was given; empty when it was given none.
        QString updateBaseUrl;
        static Installation current();
    };

    static constexpr int MinCheckIntervalHours = 1;
    static constexpr int MaxCheckIntervalHours = 168;
    static constexpr qint64 MaxPackageSize = 1073741824;

    UpdateService(Printers *printers, Server *server, QObject *parent = nullptr, bool unused = false);
    UpdateService(Printers *printers, Server *server, const Timing &timing, const Installation &installation,
                  QObject *parent = nullptr);
    UpdateService(UpdateHost *host, const Timing &timing, const Installation &installation, QObject *parent = nullptr);
    ~UpdateService() override;

    QString currentVersion() const;
    QString availableVersion() const;
    QString statusMessage() const { return m_statusText ? m_statusText() : QString(); }
    QString releaseNotes() const;
    QString state() const { return m_state; }
    double downloadProgress() const { return m_downloadProgress; }
    bool busy() const;
    bool updateAvailable() const;
    bool readyToInstall() const;
    bool packageManagerManaged() const;
    bool automaticCheckEnabled() const;
    bool automaticDownloadEnabled() const;
    bool automaticInstallEnabled() const;
    bool notifyWhenReadyEnabled() const { return m_notifyWhenReady; }
    int checkIntervalHours() const { return m_checkIntervalHours; }
    QString lastCheckText() const;

    QUrl manifestUrl() const { return m_manifestUrl; }
    QDateTime lastCheck() const { return m_lastCheck; }
    Manifest manifest() const { return m_manifest; }
    QString preparedPackagePath() const { return m_preparedPackagePath; }
    bool waitingForIdle() const { return m_waitingForIdle; }

    static bool parseManifest(const QByteArray &data, const QUrl &manifestUrl, Manifest *out, QString *error = nullptr);
    static QByteArray fileSha256(const QString &path, QString *error = nullptr);
    // Empty for an empty base address: such a build has no update server to ask.
    static QString manifestUrlFor(const QString &baseUrl);
    bool updatesConfigured() const;
    static QString expectedUpdateTarget();
    static QString settingsFileName();
    static QString packageDirectory();

signals:
    void updateStateChanged();
    void downloadProgressChanged();
    void settingsChanged();
    void updateAvailableNotification(QString version, QString notes);

public slots:
    void startAutomaticChecks();
    void checkForUpdates(bool manual);
    void checkForUpdates();
    void downloadUpdate();
    void installUpdate();
    void installLocalPackage(QUrl fileUrl);
    void setAutomaticCheckEnabled(bool enabled);
    void setAutomaticDownloadEnabled(bool enabled);
    void setAutomaticInstallEnabled(bool enabled);
    void setNotifyWhenReadyEnabled(bool enabled);
    void setCheckIntervalHours(int hours);
    void handleAndroidInstallerCanceled();
    void handleAndroidInstallPermissionGranted();
    void reloadAutomaticSettings();
    void refreshPreparedPackage();
    // Gives up an installation that waits for the printers; the prepared package stays.
    void cancelInstallation();
    // Tells a waiting installation that the printers' busy state may have changed.
    void printingStateChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A text of the state, made again each time it is read, so that it is shown in the language in use.
    using Text = std::function<QString()>;
    static Text text(const char *source, const QList<Text> &details = {});
    static Text plain(const QString &value);
    static bool parseManifest(const QByteArray &data, const QUrl &manifestUrl, Manifest *out, Text *error);

    void construct();
    void loadSettings();
    void saveSettings() const;
    void setState(const QString &state, const Text &message);
    void reportNotConfigured();
    void resetAvailableUpdate();
    void scheduleNextCheck();
    void finishCheck();
    void finishDownload();
    void writePackageData();
    void checkDownloadRate();
    // What the check before the hand-over found; a failure's reason is empty for a changed package.
    struct HandOverCheck
    {
        bool passed = true;
        QString reason;
    };
    void handOverVerified(const HandOverCheck &check);
    void beginInstallationWhenIdle();
    void launchPreparedUpdate();
    void endIdleWait();
    void loadLastUpdateResult();
    void reportUpdateResult(const QJsonObject &root);
    void forgetUpdateResult(const QString &path, const QString &fingerprint);
    void removeUpdaterLeftovers();
    QString selectedReleaseNotes() const;
    Text replyErrorText(QNetworkReply *reply) const;
    bool applicationBusy() const;
    bool printersBusy() const;
    void watchPrinters();
    void setMaintenance(bool enabled, const QString &message);
    void closeApplication();
    void audit(const QString &action, const QString &status, const QString &summary,
               const QJsonObject &details = QJsonObject()) const;

    // The package an installation hands over, fixed when the installation is requested.
    struct HandOver
    {
        QString package;
        QString packageType;
        QString version;
        QByteArray sha256;
        qint64 size = -1;
    };

    QPointer<Printers> printers;
    QPointer<Server> server;
    UpdateHost *m_host = nullptr;
    Timing m_timing;
    Installation m_installation;

    QNetworkAccessManager networkManager;
    QPointer<QNetworkReply> checkReply;
    QPointer<QNetworkReply> downloadReply;
    QSaveFile *packageFile = nullptr;
    QTimer checkTimer;
    QTimer m_idleWaitTimer;
    QList<QMetaObject::Connection> m_printerConnections;
    Manifest m_manifest;

    QString m_availableVersion;
    Text m_statusText;
    QString m_state = QStringLiteral("idle");
    QString m_preparedPackagePath;
    QString m_preparedPackageType;
    QByteArray m_localPackageSha256;
    QDateTime m_lastCheck;
    double m_downloadProgress = 0.0;
    bool manualCheck = false;
    bool m_waitingForIdle = false;
    bool m_downloadOversize = false;
    // The package's digest, taken from the bytes as they are written.
    QCryptographicHash m_packageHash{QCryptographicHash::Sha256};
    qint64 m_downloadedBytes = 0;
    qint64 m_syncedBytes = 0;
    QElapsedTimer m_downloadClock;
    QTimer m_downloadRateTimer;
    // The check of the prepared package just before the hand-over, on a thread of its own.
    QFutureWatcher<HandOverCheck> m_handOverCheck;
    HandOver m_handOver;
    bool m_automaticCheck = true;
    bool m_automaticDownload = false;
    bool m_automaticInstall = false;
    bool m_notifyWhenReady = false;
    int m_checkIntervalHours = 24;
    QUrl m_manifestUrl;
};
