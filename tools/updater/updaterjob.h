#pragma once

#include <QString>
#include <QStringList>

// One run of the updater: the arguments the program passed, the checks, the unpacking into the
// installation and the result file the program reads at its next start.
class UpdaterJob
{
public:
    static constexpr int ProcessWaitMs = 120000;

    // False with a reason when a required argument is missing or malformed.
    bool parse(const QStringList &arguments);
    // Runs every step and writes the result file; the exit code of the updater.
    int run();
    QString errorString() const { return m_error; }
    QString resultPath() const { return m_result; }
    bool writeResult(bool success, const QString &message) const;

private:
    bool fail(const QString &reason);
    bool waitForProgram();
    bool verifyDigest();
    bool install(const QString &staging);
    void removePackageIfOurs() const;
    void restartProgram() const;

    QString m_package;
    QString m_target;
    QString m_app;
    qint64 m_pid = 0;
    QString m_result;
    QString m_dataRoot;
    QString m_fromVersion;
    QString m_toVersion;
    QString m_expectedTarget;
    QString m_sha256;
    QString m_error;
};
