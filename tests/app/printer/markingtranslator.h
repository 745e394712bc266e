#pragma once

#include <QString>
#include <QTranslator>

// Puts "EN " before every text of one context, as a catalogue of another language would change it.
class MarkingTranslator : public QTranslator
{
public:
    explicit MarkingTranslator(const char* context) : m_context(context) {}
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QLatin1String(context) == QLatin1String(m_context) ? QStringLiteral("EN ") + QString::fromUtf8(source)
                                                                   : QString();
    }
    bool isEmpty() const override { return false; }

private:
    const char* m_context;
};
