#pragma once

#include "languageswitcher.h"
#include "printer.h"

#include <QCoreApplication>
#include <QObject>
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

private:
    QTranslator m_translator;
};
