#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>

namespace QOrvaneFiscalPrinter {

// How a receipt text becomes printer lines of a given width.
class ReceiptLayout
{
public:
    // With split, a longer text is cut into pieces of width characters (the last shorter); otherwise it
    // is cut to its first width characters. An empty text is one empty line. A width below 1 counts as 1:
    // the split would never end.
    static QStringList lines(const QString& text, int width, bool split)
    {
        width = qMax(width, 1);
        if (!split || text.size() <= width)
            return {text.left(width)};
        QStringList result;
        for (qsizetype start = 0; start < text.size(); start += width)
            result.append(text.mid(start, width));
        return result;
    }

    // Blanks on the left for Enums::Alignment 1 (centre, the odd blank on the left) and 2 (right).
    static QString padded(const QString& line, int width, int alignment)
    {
        const int n = int(line.size());
        if (alignment == 1)
            return line.rightJustified(width - (width - n) / 2, QLatin1Char(' '));
        if (alignment == 2)
            return line.rightJustified(width, QLatin1Char(' '));
        return line;
    }

    // A text alignment outside 0-2 is printed left-aligned, with a warning naming its line.
    static bool checkAlignment(int line, int& alignment, QStringList& warnings)
    {
        if (alignment >= 0 && alignment <= 2)
            return true;
        warnings.append(QStringLiteral("Alinierea pentru textul nefiscal de la linia %1 trebuie sa fie in intervalul 0 - 2 "
                                       "inclusiv.Acesta va fi printat aliniat la stanga.")
                            .arg(line));
        alignment = 0;
        return false;
    }
};

} // namespace QOrvaneFiscalPrinter
