/*
 * Turns a bill of type T into a queued operation that prints a copy of it on the driver chosen by
 * m_type. Both templates take the same path: refuse a null bill, copy it, enqueue an action, and
 * let that action call the driver when its turn comes. An action that finds no usable driver ends
 * the active operation with a Validation error, so the operation is still completed.
 */
#pragma once

#include "datecsreceipt.h"
#include "fiscalprinter.h"
#include "fiscalstornoreference.h"
#include "partnerreceipt.h"
#include "tremolreceipt.h"

#include <QCoreApplication>
#include <QDebug>

#include <memory>

namespace QOrvaneFiscalPrinter {

namespace FiscalPrinterBillsDetail {

inline QString driverGoneText()
{
    return QCoreApplication::translate("FiscalPrinter", "Driverul imprimantei fiscale nu mai este disponibil.");
}

} // namespace FiscalPrinterBillsDetail

template <typename T>
void FiscalPrinter::PrintFiscalBill(T* bill, int requestId)
{
    // A null bill is reported under the caller's requestId and is not enqueued, since there would
    // be nothing to copy.
    if (!bill) {
        InvalidFile({QStringLiteral("Bonul fiscal nu poate fi null.")}, QStringLiteral("Imprimanta"), requestId);
        return;
    }
    // Made with T's copy constructor before queuing, because the action may run after this call
    // has returned. The lambda shares ownership, so the raw pointer given to the driver stays
    // valid only while the action is kept.
    auto copy = std::make_shared<T>(*bill);
    enqueueOperation(QStringLiteral("PrintFiscalBill"), requestId, [this, copy] {
        qDebug() << "Fiscal Printer -> Printing fiscal bill" << m_datecs.isNull();
        switch (m_type) {
        case FiscalPrinterType::DATECS:
            // Returning the void call leaves the action here; without it control would reach the
            // driver-gone error below after a successful start. The cast gives the null argument a
            // pointer type, which a bare nullptr lacks.
            if (m_datecs)
                return m_datecs->PrintFiscalBill(copy.get(), static_cast<const FiscalStornoReference*>(nullptr));
            break;
        case FiscalPrinterType::PARTNER:
            if (m_partner)
                return m_partner->PrintFiscalBill(copy.get());
            break;
        case FiscalPrinterType::TREMOL:
            if (m_tremol)
                return m_tremol->PrintFiscalBill(copy.get());
            break;
        default:
            return completeActiveOperationWithError(QStringLiteral("Tipul imprimantei fiscale nu este valid."),
                                                    FPCommunicationError::Validation);
        }
        // Reached only through a break, that is when the family is known but its QPointer is null.
        completeActiveOperationWithError(FiscalPrinterBillsDetail::driverGoneText(), FPCommunicationError::Validation);
    });
}

template <typename T>
void FiscalPrinter::PrintNonFiscalBill(T* bill, int requestId)
{
    if (!bill) {
        InvalidFile({QStringLiteral("Bonul nefiscal nu poate fi null.")}, QStringLiteral("Imprimanta"), requestId);
        return;
    }
    auto copy = std::make_shared<T>(*bill);
    // Differs from the fiscal action in passing Datecs no storno argument.
    enqueueOperation(QStringLiteral("PrintNonFiscalBill"), requestId, [this, copy] {
        switch (m_type) {
        case FiscalPrinterType::DATECS:
            if (m_datecs)
                return m_datecs->PrintNonFiscalBill(copy.get());
            break;
        case FiscalPrinterType::PARTNER:
            if (m_partner)
                return m_partner->PrintNonFiscalBill(copy.get());
            break;
        case FiscalPrinterType::TREMOL:
            if (m_tremol)
                return m_tremol->PrintNonFiscalBill(copy.get());
            break;
        default:
            return completeActiveOperationWithError(QStringLiteral("Tipul imprimantei fiscale nu este valid."),
                                                    FPCommunicationError::Validation);
        }
        completeActiveOperationWithError(FiscalPrinterBillsDetail::driverGoneText(), FPCommunicationError::Validation);
    });
}

} // namespace QOrvaneFiscalPrinter
