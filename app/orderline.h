#pragma once

#include <QString>
#include <QStringList>

// One line of a line-format order, cut into its fields at the printer's separator.
class OrderLine
{
public:
    QStringList fields;
    int number = 0;    // counted from 1, as the messages name it
    bool blank = true; // the line holds no character at all; a line of separators only is not blank

    qsizetype count() const { return fields.size(); }
    bool isEmpty() const { return fields.isEmpty(); }
    const QString& at(qsizetype index) const { return fields.at(index); }

    // The text of a text line: field 1, or one blank for a line of the code alone.
    QString text() const { return count() == 1 ? QStringLiteral(" ") : at(1); }

    // Field 0 in upper case, as the formats with letter codes compare it; empty for a line without fields.
    QString code() const { return fields.isEmpty() ? QString() : fields.at(0).toUpper(); }
};
