#pragma once

#include <QJsonObject>
#include <QString>

#include "fpcommunicationstatus.h"

// The one answer shape of the program: HTTP bodies, JSON answer files and audit rows all carry
// exactly these 13 keys. Users change the object directly (it is a QJsonObject), so nothing here
// is virtual and copies are cheap.
class ResponseJson : public QJsonObject
{
public:
    ResponseJson();
    explicit ResponseJson(const QString &printerName);
    ResponseJson(const QOrvaneFiscalPrinter::FPCommunicationStatus &status, const QString &printerName);

    // Text, not a number: a JSON number would lose digits of large ids in most clients.
    void setRequestId(quint64 requestId);
    void setCode(const QString &code);
    void addError(const QString &message);
    void addWarning(const QString &message);

    QJsonObject &object() { return *this; }
    const QJsonObject &object() const { return *this; }

private:
    void fillDefaults(const QString &printerName);
};
