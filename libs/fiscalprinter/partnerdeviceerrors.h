#pragma once

#include <QHash>
#include <QString>

namespace QOrvaneFiscalPrinter {

// The device error codes of the Partner 200/600 printers and their texts.
class PartnerDeviceErrors
{
public:
    static constexpr int PaperOut = 224;

    static QHash<int, QString> table();
    // The table's text, or the unknown-code text.
    static QString text(const QHash<int, QString>& table, int code);
    static QString unknownText(const QString& code);
};

} // namespace QOrvaneFiscalPrinter
