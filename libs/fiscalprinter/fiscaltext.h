#pragma once

#include <QString>

struct FiscalText
{
    QString value;
    // Enums::Alignment.
    int alignment = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool doubleHeight = false;
    // Wrap a text longer than the line instead of cutting it.
    bool splitText = false;
    // 0, negative or above the printer's maximum: the printer's maximum.
    int lineWidth = 0;
};
