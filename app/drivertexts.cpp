/*
 * Turns a finished Romanian status text back into the template it was made from, so that it can be
 * shown in another language. shown() first looks the whole text up in the catalogue, then tries
 * each template through patternOf(), pulls out the details and lets filledIn() put them into the
 * translated template. Details go through shown() again, so nested status texts are translated
 * too. Compiled patterns are kept in a static table.
 */
#include "drivertexts.h"

#include <statustext.h>

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QRegularExpression>

using QOrvaneFiscalPrinter::StatusText;

namespace {

// A template read as a pattern: its fixed pieces literally, each placeholder as a detail.
struct Pattern
{
    QRegularExpression expression;
    QList<int> numbers; // of the placeholders, in the order they appear
};

const Pattern& patternOf(const char* source)
{
    // Reached from the GUI thread only, where the screen's texts are made.
    static QHash<const char*, Pattern> patterns;
    // The key is the pointer, not the characters, so a lookup is cheap but relies on a template's
    // text staying at its address unchanged.
    auto it = patterns.find(source);
    if (it != patterns.end())
        return it.value();
    static const QRegularExpression placeholder(QStringLiteral("%(\\d)"));
    const QString text = QString::fromUtf8(source);
    Pattern pattern;
    // The anchors make the pattern cover the whole text, which forces the last lazy group to run
    // to the end. "A %1 b %2" matches "A x b y" with the details x and y.
    QString expression = QStringLiteral("^");
    qsizetype from = 0;
    for (auto match = placeholder.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        expression += QRegularExpression::escape(text.mid(from, found.capturedStart() - from));
        expression += QStringLiteral("(.*?)");
        pattern.numbers.append(found.captured(1).toInt());
        from = found.capturedEnd();
    }
    expression += QRegularExpression::escape(text.mid(from)) + QStringLiteral("$");
    pattern.expression = QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption);
    return patterns.insert(source, pattern).value();
}

// Works in one pass over the translation, so a "%1" inside a detail is not filled in again. The
// translation may reorder or repeat placeholders; a number without a detail stays as written.
QString filledIn(const QString& translated, const QHash<int, QString>& details)
{
    static const QRegularExpression placeholder(QStringLiteral("%(\\d)"));
    QString shown;
    qsizetype from = 0;
    for (auto match = placeholder.globalMatch(translated); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        shown += translated.mid(from, found.capturedStart() - from);
        shown += details.value(found.captured(1).toInt(), found.captured());
        from = found.capturedEnd();
    }
    return shown + translated.mid(from);
}

} // namespace

QString DriverTexts::shown(const QString& reported)
{
    if (reported.isEmpty())
        return reported;
    const QByteArray source = reported.toUtf8();
    const QString whole = QCoreApplication::translate(StatusText::Context, source.constData());
    // translate() gives the source back when it has no entry, so an equal result means the text
    // may still be a filled-in template.
    if (whole != reported)
        return whole;
    for (const char* templateText : StatusText::templates()) {
        const Pattern& pattern = patternOf(templateText);
        // A template without placeholders could match only the whole text, which was looked up
        // above.
        if (pattern.numbers.isEmpty())
            continue;
        const QRegularExpressionMatch match = pattern.expression.match(reported);
        if (!match.hasMatch())
            continue;
        QHash<int, QString> details;
        for (int i = 0; i < pattern.numbers.size(); ++i) {
            const QString detail = match.captured(i + 1);
            // A detail is shorter than the text, so this ends.
            details.insert(pattern.numbers.at(i), detail.size() < reported.size() ? shown(detail) : detail);
        }
        return filledIn(QCoreApplication::translate(StatusText::Context, templateText), details);
    }
    return reported;
}
