#pragma once

#include <QString>

// The driver library reports its status texts in Romanian, as billing programs read them in the answers;
// the screen shows them in the language in use, through the catalogue's entries for the library's marks.
class DriverTexts
{
public:
    // The text as the screen shows it: the translation of a marked text, whole or with its details filled
    // in (themselves translated where they are marked texts), or the text unchanged.
    static QString shown(const QString& reported);
};
