#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

class QQmlEngine;
class Settings;

// Keeps the installed translator in step with the language setting: the stored language at start,
// then every change of it at run time, falling back to Romanian when a catalogue cannot be loaded.
class LanguageSwitcher : public QObject
{
    Q_OBJECT

public:
    explicit LanguageSwitcher(Settings *settings, QQmlEngine *engine = nullptr, QObject *parent = nullptr);
    ~LanguageSwitcher() override;

    // The catalogue of a language inside the program's resources.
    static QString catalogueFor(const QString &language);

    void applyStoredLanguage();
    void setEngine(QQmlEngine *engine) { m_engine = engine; }
    bool translatorInstalled() const { return m_installed; }

public slots:
    void onLanguageChanged();

private:
    bool load(const QString &language);
    void install();
    void remove();
    void retranslate();
    void publish();

    Settings *m_settings;
    QQmlEngine *m_engine;
    QTranslator m_translator;
    bool m_installed = false;
};
