/*
 * Loads a language's catalogue into the one translator, installs it in the application and has the
 * QML engine evaluate its texts again. applyStoredLanguage serves the start and onLanguageChanged
 * the later changes. In the settings, lng is the language asked for and currentLng the one in use;
 * a failed load sets both to Romanian, the source language, which needs no catalogue.
 */
#include "languageswitcher.h"

#include "settings.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace {
const QString kSourceLanguage = QStringLiteral("ro");
}

LanguageSwitcher::LanguageSwitcher(Settings *settings, QQmlEngine *engine, QObject *parent)
    : QObject(parent), m_settings(settings), m_engine(engine)
{
}

LanguageSwitcher::~LanguageSwitcher()
{
    remove();
}

QString LanguageSwitcher::catalogueFor(const QString &language)
{
    return QStringLiteral(":/i18n/Tallomer_%1").arg(language);
}

bool LanguageSwitcher::load(const QString &language)
{
    return m_translator.load(catalogueFor(language));
}

void LanguageSwitcher::install()
{
    if (!m_installed)
        m_installed = QCoreApplication::installTranslator(&m_translator);
}

void LanguageSwitcher::remove()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
    m_installed = false;
}

void LanguageSwitcher::retranslate()
{
    if (!m_engine)
        return;
    // The UI language is set first, so bindings evaluated again by retranslate() already read the
    // new one.
    publish();
    m_engine->retranslate();
}

// Pages read Qt.uiLanguage for what the catalogue cannot hold, such as month names.
void LanguageSwitcher::publish()
{
    if (m_engine)
        m_engine->setUiLanguage(m_settings->currentLng());
}

void LanguageSwitcher::applyStoredLanguage()
{
    const QString language = m_settings->lng();
    if (language == kSourceLanguage) {
        m_settings->setCurrentLng(kSourceLanguage);
        publish();
        return;
    }
    if (load(language)) {
        install();
        m_settings->setCurrentLng(language);
    } else {
        // currentLng goes first: if setLng triggers onLanguageChanged, the two are already equal
        // and it returns at once.
        m_settings->setCurrentLng(kSourceLanguage);
        m_settings->setLng(kSourceLanguage);
    }
    publish();
}

void LanguageSwitcher::onLanguageChanged()
{
    const QString language = m_settings->lng();
    if (language == m_settings->currentLng())
        return;
    // The same translator object is loaded again below, so it is taken out of the application
    // before its content changes.
    remove();
    if (language != kSourceLanguage) {
        if (!load(language)) {
            // Setting "ro" fires the change again; both languages are equal by then and nothing more happens.
            m_settings->setCurrentLng(kSourceLanguage);
            m_settings->setLng(kSourceLanguage);
            retranslate();
            return;
        }
        install();
    }
    m_settings->setCurrentLng(language);
    retranslate();
}
