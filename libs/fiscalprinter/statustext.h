#pragma once

#include <QList>
#include <QString>

namespace QOrvaneFiscalPrinter {

// The drivers report their status texts in Romanian, the language billing programs read in the answers.
// Each text is marked for translation under the context FPCommunicationStatus, so that a program can show
// it in the language of its screen; the drivers themselves never translate.
class StatusText
{
public:
    static constexpr const char* Context = "FPCommunicationStatus";

    // A marked text whose details (%1, %2 ...) the caller fills in. The template is remembered, so that a
    // program can tell which marked text a reported one was made from.
    static QString withDetails(const char* source);

    // Every template withDetails was given in this process, the latest first.
    static QList<const char*> templates();
};

} // namespace QOrvaneFiscalPrinter
