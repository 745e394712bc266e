/*
 * Puts one queued front end before three printer drivers, so that a program talks to Datecs,
 * Tremol and Partner devices through the same calls. A bill to print is wrapped as a
 * PendingOperation whose action starts work on the driver; the driver's printCompleted comes back
 * through onDriverPrintCompleted, and results reach the program as signals. Failures found before
 * a driver is reached go through completeActiveOperationWithError instead. m_type says which of
 * the driver pointers is meant to be set.
 */
#pragma once

#include "decimal.h"
#include "enums.h"
#include "fiscalprintertype.h"
#include "fpcommunicationstatus.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace QOrvaneFiscalPrinter {

// Forward declarations are enough for the QPointer members and for dispatch; code that calls into
// a driver must include its full header, as fiscalprinterfactory.h does.
class Datecs;
class Tremol;
class Partner;
class Vats;
class PayMethods;

class FiscalPrinter : public QObject
{
    Q_OBJECT
public:
    // One unit of queued work. Its action has to lead to a completion: either it starts a driver
    // that later emits printCompleted, or it calls completeActiveOperationWithError itself, as the
    // bill actions do when their driver is gone.
    struct PendingOperation
    {
        quint64 operationId = 0;
        // -1 is also the default id of printDone, so a caller that matches replies should pass
        // another number.
        int requestId = -1;
        QString name;
        std::function<void()> action;
    };

    static constexpr int MaxPendingOperations = 256;

    FiscalPrinter(FiscalPrinterType::FpType type, QObject* parent);
    ~FiscalPrinter() override;

    static QString LibraryVersion();
    static QString BuildConfiguration();
    static QString BuildId();
    // Canonical path of the file this code was loaded from; the loader's name when that file is gone.
    static QString LibraryFilePath();

    // Defined in fiscalprinterfactory.h, compiled by the program.
    template <typename Info>
    static FiscalPrinter* GetFiscalPrinter(QString name, FiscalPrinterType::FpType type, Info info,
                                           int maxNonFiscalTextLength, QObject* parent);

    // Defined in fiscalprinterbills.h, compiled by the program.
    template <typename T>
    void PrintFiscalBill(T* bill, int requestId);
    template <typename T>
    void PrintNonFiscalBill(T* bill, int requestId);
    void InvalidFile(QList<QString> errors, QString printerName, int requestId);

    // The action may run after the caller has returned, so it must own what it uses;
    // PrintFiscalBill captures a shared_ptr to its copy of the bill for that reason.
    void enqueueOperation(QString name, int requestId, std::function<void()> action);
    void enqueueBorrowedBillOperation(QString name, int requestId, std::function<void()> action);
    void startNextOperation();
    void completeActiveOperation(FPCommunicationStatus status, const QString& printerName);
    // Takes no request id because it ends whichever operation is active; call it from a running
    // action, as the bill templates do for an invalid type or a missing driver.
    void completeActiveOperationWithError(const QString& message, FPCommunicationError code);
    // Connected by GetFiscalPrinter to the printCompleted signal of each driver family, so the
    // three share one way back.
    void onDriverPrintCompleted(FPCommunicationStatus status, QString printerName, int requestId);
    void setDriverRequestId(int requestId);

    void GetPrinterStatus(int requestId);
    void PollPrinterStatus(int requestId);
    void GetTVARates(int requestId);
    void GetPayMethods(int requestId);
    void PrintFiscalReport(Enums::FiscalReportType type, int requestId);
    void PrintFiscalReportInterval(Enums::FiscalReportIntervalType type, QDate from, QDate to, int requestId);
    void Monetar(dec::decimal<10, dec::half_up_round_policy> amount, QString text, int operatorNumber,
                 int operatorPassword, int requestId);
    void UploadLogo(QByteArray image, int requestId);
    void CancelFiscalBill(int requestId);
    void CloseNonFiscalBill(bool printFooter, int requestId);
    void ForceClose(int requestId);
    void ForcePay();
    void Contiune();
    void ClearExternalDisplay();
    void ShowSubtotalOnDisplay(QString topText, QString bottomText);
    void TopTextExternalDisplay(QString text, bool clearFirst);
    void BottomTextExternalDisplay(QString text, bool clearFirst);

    void CloseConnection();
    QString activePrinterName() const;
    void ChangePrinterName(QString name);
    void SetProtocolTracingEnabled(bool enabled);
    static QStringList GetModels(FiscalPrinterType::FpType type);
    static QMap<QString, int> GetMaxNonFiscalTextList(FiscalPrinterType::FpType type);
    Vats* MakeVatsFromInfo(QList<QString> replyFields);
    PayMethods* MakePayMethodsFromInfo(QList<QString> replyFields);

signals:
    void printStarted();
    void printDone(QOrvaneFiscalPrinter::FPCommunicationStatus status, QString printerName, int id = -1);
    // Relayed from Datecs only; GetFiscalPrinter makes no such connection for Tremol or Partner.
    void paperRecoveryChanged(bool waiting, int requestId);
    void operationQueued(quint64 operationId, int requestId, QString name);
    void operationStarted(quint64 operationId, int requestId, QString name);
    void operationFinished(quint64 operationId, int requestId, QString name,
                           QOrvaneFiscalPrinter::FPCommunicationError error);
    void protocolTrace(QVariantMap event);

public:
    FiscalPrinterType::FpType m_type;
    QList<PendingOperation> m_queue;
    PendingOperation m_activeOperation;
    bool m_busy = false;
    bool m_closing = false;
    bool m_completing = false;
    // Starts at 1, which leaves 0 to a default-constructed PendingOperation.
    quint64 m_nextOperationId = 1;
    qint32 m_nextInternalRequestId = -1;
    // GetFiscalPrinter sets at most one of these three, according to m_type. A QPointer turns null
    // when its driver is destroyed, so test it before each use.
    QPointer<Datecs> m_datecs;
    QPointer<Tremol> m_tremol;
    QPointer<Partner> m_partner;

private:
    // Runs the family's call on its driver. An empty call is that family's refusal; a driver that is gone
    // also ends the operation with a refusal, so that it still gets its one printDone.
    void dispatch(const std::function<void(Datecs&)>& datecs, const std::function<void(Tremol&)>& tremol,
                  const std::function<void(Partner&)>& partner, const QString& tremolRefusal = QString(),
                  const QString& partnerRefusal = QString(), const QString& otherRefusal = QString());
    void resetActiveOperation();
    // The opening of a fiscal receipt went out in the active operation (or the run it resumes).
    bool activeReceiptOpeningSent() const;
};

} // namespace QOrvaneFiscalPrinter
