/*
 * Checks which path the library reports for itself when it is loaded through a link or its file is
 * removed. Each test puts a private copy into a temporary directory and runs a separate probe
 * program on it, whose standard output is the answer compared.
 */
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestIdentityLoading : public QObject
{
    Q_OBJECT

private:
    QString copyLibrary(const QString &target)
    {
        if (!QFile::copy(QStringLiteral(FP_LIBRARY_FILE), target))
            return QString();
        return target;
    }

    // A timeout or a failed run gives a marker text that matches no path, so the caller's
    // comparison fails while the warning tells the cause.
    QString runProbe(const QStringList &arguments)
    {
        QProcess probe;
        probe.start(QStringLiteral(FP_IDENTITY_PROBE), arguments);
        if (!probe.waitForFinished(30000)) {
            qWarning() << "probe did not finish";
            return QStringLiteral("<no answer>");
        }
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            qWarning() << "probe failed" << probe.exitCode() << probe.readAllStandardError();
            return QStringLiteral("<failed>");
        }
        return QString::fromLocal8Bit(probe.readAllStandardOutput());
    }

private slots:
    void resolvesTheVersionLink()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString real = copyLibrary(dir.filePath(QStringLiteral("libQOrvaneFiscalPrinterQt6.so.2.0.0")));
        QVERIFY(!real.isEmpty());
        const QString link = dir.filePath(QStringLiteral("libQOrvaneFiscalPrinterQt6.so.2"));
        // The target is a bare file name, so the link resolves inside its own directory, to the
        // copy made above.
        QVERIFY(QFile::link(QStringLiteral("libQOrvaneFiscalPrinterQt6.so.2.0.0"), link));

        QCOMPARE(runProbe({link}), QFileInfo(real).canonicalFilePath());
    }

    void keepsTheLoadersNameWhenTheFileIsGone()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString loaded = copyLibrary(dir.filePath(QStringLiteral("libQOrvaneFiscalPrinterQt6.so.2.0.0")));
        QVERIFY(!loaded.isEmpty());

        QCOMPARE(runProbe({loaded, QStringLiteral("--remove")}), loaded);
        QVERIFY(!QFileInfo::exists(loaded));
    }
};

QTEST_GUILESS_MAIN(TestIdentityLoading)
#include "tst_identityloading.moc"
