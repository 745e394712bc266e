/*
 * Builds the reply object by writing a full set of default keys first and then overwriting the
 * values that are known. The constructors go through fillDefaults, so an untouched reply reads as
 * code "ok" with empty lists. The adders grow a list and raise its flag together but leave "code"
 * alone, so a caller that reports a failure also has to call setCode.
 */
#include "responsejson.h"

#include <QJsonArray>

using QOrvaneFiscalPrinter::FPCommunicationStatus;

ResponseJson::ResponseJson()
{
    fillDefaults(QString());
}

ResponseJson::ResponseJson(const QString &printerName)
{
    fillDefaults(printerName);
}

ResponseJson::ResponseJson(const FPCommunicationStatus &status, const QString &printerName)
{
    fillDefaults(printerName);
    // The flags come from the result itself: a driver may flag an error without any message.
    insert(QStringLiteral("code"), status.hasErrors ? QStringLiteral("printer-error") : QStringLiteral("ok"));
    insert(QStringLiteral("hasErrors"), status.hasErrors);
    insert(QStringLiteral("errors"), QJsonArray::fromStringList(status.errors));
    insert(QStringLiteral("hasWarnings"), status.hasWarnings);
    insert(QStringLiteral("warnings"), QJsonArray::fromStringList(status.warnings));
    insert(QStringLiteral("hasInfo"), status.hasInfo);
    insert(QStringLiteral("info"), QJsonArray::fromStringList(status.info));
    insert(QStringLiteral("docNumber"), status.docNumber);
    insert(QStringLiteral("zNumber"), status.zNumber);
    insert(QStringLiteral("receiptNumber"), status.receiptNumber);
}

void ResponseJson::fillDefaults(const QString &printerName)
{
    // Assigning through the base-class reference drops whatever keys the object held, so the
    // inserts below start from an empty object.
    QJsonObject &self = *this;
    self = QJsonObject();
    insert(QStringLiteral("printerName"), printerName);
    insert(QStringLiteral("code"), QStringLiteral("ok"));
    insert(QStringLiteral("requestId"), QString());
    insert(QStringLiteral("operationId"), 0);
    insert(QStringLiteral("hasErrors"), false);
    insert(QStringLiteral("errors"), QJsonArray());
    insert(QStringLiteral("hasWarnings"), false);
    insert(QStringLiteral("warnings"), QJsonArray());
    insert(QStringLiteral("hasInfo"), false);
    insert(QStringLiteral("info"), QJsonArray());
    insert(QStringLiteral("docNumber"), QString());
    insert(QStringLiteral("zNumber"), QString());
    insert(QStringLiteral("receiptNumber"), QString());
}

void ResponseJson::setRequestId(quint64 requestId)
{
    insert(QStringLiteral("requestId"), QString::number(requestId));
}

void ResponseJson::setCode(const QString &code)
{
    insert(QStringLiteral("code"), code);
}

void ResponseJson::addError(const QString &message)
{
    // value() hands back a copy, so the grown array must be inserted again or the message is lost.
    // With errors ["a"], adding "b" stores ["a","b"] and sets hasErrors.
    QJsonArray errors = value(QStringLiteral("errors")).toArray();
    errors.append(message);
    insert(QStringLiteral("errors"), errors);
    insert(QStringLiteral("hasErrors"), true);
}

void ResponseJson::addWarning(const QString &message)
{
    // Same copy, append and store as in addError. A warning leaves hasErrors false.
    QJsonArray warnings = value(QStringLiteral("warnings")).toArray();
    warnings.append(message);
    insert(QStringLiteral("warnings"), warnings);
    insert(QStringLiteral("hasWarnings"), true);
}
