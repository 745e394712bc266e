#include "fiscalprinter.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <dlfcn.h>

using QOrvaneFiscalPrinter::FiscalPrinter;

class TestIdentity : public QObject
{
    Q_OBJECT

private slots:
    void versionAndConfiguration()
    {
        QCOMPARE(FiscalPrinter::LibraryVersion(), QStringLiteral("2.0.0"));
        // Start-up refuses a library built in another configuration than the program's.
        QCOMPARE(FiscalPrinter::BuildConfiguration(), QStringLiteral(TALLOMER_BUILD_CONFIGURATION));
    }

    void buildIdJoinsVersionConfigurationAndHash()
    {
        const QString id = FiscalPrinter::BuildId();
        const QString prefix = FiscalPrinter::LibraryVersion() + u'-' + FiscalPrinter::BuildConfiguration() + u'-';
        QVERIFY2(id.startsWith(prefix), qPrintable(id));
        const QString hash = id.mid(prefix.size());
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{20}$")).match(hash).hasMatch(), qPrintable(hash));
        // Fixed when the library was built, not made up per call.
        QCOMPARE(FiscalPrinter::BuildId(), id);
    }

    void libraryFilePathNamesTheRealFile()
    {
        // The loader found the library through its version link (the SONAME the program was linked with).
        Dl_info info{};
        QVERIFY(dladdr(reinterpret_cast<const void *>(&FiscalPrinter::BuildId), &info) != 0);
        const QString recorded = QString::fromLocal8Bit(info.dli_fname);
        QCOMPARE(QFileInfo(recorded).fileName(), QStringLiteral(FP_LIBRARY_SONAME));
        QCOMPARE(QStringLiteral(FP_LIBRARY_SONAME), QStringLiteral("libQOrvaneFiscalPrinterQt6.so.2"));
        QVERIFY(QFileInfo(recorded).isSymLink());

        const QString path = FiscalPrinter::LibraryFilePath();
        QVERIFY(QFileInfo(path).isAbsolute());
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(path, QFileInfo(QStringLiteral(FP_LIBRARY_FILE)).canonicalFilePath());
    }
};

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
