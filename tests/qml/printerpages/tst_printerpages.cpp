/*
 * Writes a configuration with three printers to an INI file, then lets the real settings and
 * printer list load it and exposes them to the printer pages. The file has to be complete before
 * either of them is created. All of this happens for each QML engine, and the list, its filter and
 * the helpers are children of that engine, so they end with it.
 */
#include "pagestesthelper.h"

#include <printerfilter.h>
#include <printerlist.h>
#include <settings.h>
#include <thememanager.h>
#include <traymenupositioner.h>
#include <validation.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSettings>
#include <QStandardPaths>
#include <QtQuickTest>

namespace {

// Covers the cases the pages must tell apart: enabled and disabled rates, and an index that is a
// digit or a letter. The index is stored as text here, unlike in payTable().
QJsonArray vatTable()
{
    return QJsonArray{QJsonObject{{"disabled", false}, {"index", "1"}, {"name", "TVA A"}, {"value", "19"}},
                      QJsonObject{{"disabled", true}, {"index", "2"}, {"name", "TVA B"}, {"value", "9"}},
                      QJsonObject{{"disabled", false}, {"index", "C"}, {"name", "TVA C"}, {"value", "5"}}};
}

// One row is the implicit method, one has interzis set and one has neither, so each flag can be
// seen apart from the other.
QJsonArray payTable()
{
    return QJsonArray{
        QJsonObject{{"implicitPaymentMethod", true}, {"index", 0}, {"interzis", false}, {"name", "Numerar"}, {"value", "1"}},
        QJsonObject{{"implicitPaymentMethod", false}, {"index", 1}, {"interzis", true}, {"name", "Card"}, {"value", "2"}},
        QJsonObject{{"implicitPaymentMethod", false}, {"index", 2}, {"interzis", false}, {"name", "Tichete"}, {"value", "3"}}};
}

// Builds one saved printer in the JSON form used under App/Printers. Index 2, for example, gives
// "uuid-2". Both the IP address and the serial port name are filled in although connectionType is
// 2 in every record, and the tables are the same for all printers.
QJsonObject record(int index, const QString &name, int family, const QString &ip, const QString &serial)
{
    return {{"index", index}, {"name", name}, {"uuid", QStringLiteral("uuid-%1").arg(index)},
            {"fiscalPrinterType", family}, {"connectionType", 2}, {"ip", ip}, {"port", 3999},
            {"serialPortName", serial}, {"fileType", "tallomer"}, {"fileExtension", "bon"}, {"fieldSeparator", ";"},
            {"maxCharactersPerLine", 42}, {"useImplicitPaymentMethod", true},
            {"vats", vatTable()}, {"payMethods", payTable()}};
}

} // namespace

// The printer pages against the real printer list, restored from an INI file without device connections.
class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Basic")); }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The same path is passed to Settings below; if the two differed, the printers written
        // here would not be the ones loaded.
        const QString config = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                   .filePath(QStringLiteral("Tallomer/Tallomer.config.ini"));
        QDir().mkpath(QFileInfo(config).absolutePath());
        {
            // The inner block destroys this QSettings object before Settings opens the same file,
            // so no second writer stays alive beside it.
            QSettings ini(config, QSettings::IniFormat);
            const QJsonArray printers{record(1, QStringLiteral("Casă 1"), 1, QStringLiteral("10.0.0.5"), QStringLiteral("ttyS0")),
                                      record(2, QStringLiteral("Depozit Partener"), 2, QStringLiteral("192.168.1.20"), QStringLiteral("ttyUSB1")),
                                      record(3, QStringLiteral("Bar Tremol"), 3, QStringLiteral("10.0.0.7"), QStringLiteral("ttyS2"))};
            // The whole list is one compact JSON string under a single key, not a QSettings array
            // with a group for each printer.
            ini.setValue(QStringLiteral("App/Printers"),
                         QString::fromUtf8(QJsonDocument(printers).toJson(QJsonDocument::Compact)));
            ini.setValue(QStringLiteral("App/CommunicationType"), QStringLiteral("file"));
            ini.sync();
        }
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("applicationDisplayName"), QStringLiteral("Tallomer"));
        context->setContextProperty(QStringLiteral("applicationVersion"), QStringLiteral("3.5"));
        context->setContextProperty(QStringLiteral("isLinux"), true);
        context->setContextProperty(QStringLiteral("startVisible"), false);
        context->setContextProperty(QStringLiteral("applicationCopyright"), QStringLiteral("© 2026 Orvane"));
        context->setContextProperty(QStringLiteral("platformSupportsSystemTray"), false);
        context->setContextProperty(QStringLiteral("openApiDocsAtStartup"), false);
        context->setContextProperty(QStringLiteral("isAndroid"), false);
        context->setContextProperty(QStringLiteral("isIOS"), false);
        context->setContextProperty(QStringLiteral("ApplicationPath"), QDir::tempPath());
        context->setContextProperty(QStringLiteral("themeManager"), new ThemeManager(engine));
        context->setContextProperty(QStringLiteral("trayMenuPositioner"), new TrayMenuPositioner(engine));
        // Requested only now, when the INI file has been written and closed.
        Settings *settings = Settings::GetInstance(QString(), config);
        context->setContextProperty(QStringLiteral("globalSettings"), settings);
        context->setContextProperty(QStringLiteral("validation"), Validation::GetInstance());
        auto *printers = new Printers(engine, false);
        auto *filter = new PrinterFilterModel(engine);
        // The filter reads from the same list that is exposed as "printers", so a change to a
        // printer shows in both.
        filter->setSourceModel(printers);
        context->setContextProperty(QStringLiteral("printers"), printers);
        context->setContextProperty(QStringLiteral("printerFilter"), filter);
        // The engine must be the parent: useLanguage() casts parent() to QQmlEngine to
        // retranslate, and with another parent the texts already on screen would keep their old
        // language.
        context->setContextProperty(QStringLiteral("pageTest"), new PagesTestHelper(engine));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tallomer_printerpages, Setup)

#include "tst_printerpages.moc"
