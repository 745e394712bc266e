/*
 * Builds a FiscalPrinter together with the one driver that fits the printer type and connection,
 * and wires the driver's signals to it. The connection kind is a template argument, so unsupported
 * pairs are dropped at compile time, while the printer type is checked at run time. The caller
 * gets nullptr for a pair without a driver and must test for it. Driver completions are routed to
 * onDriverPrintCompleted, whereas printBegin is passed straight on as printStarted.
 */
#pragma once

#include "qorvaneconnectioninfo.h"
#include "datecs.h"
#include "fiscalprinter.h"
#include "partner.h"
#include "tremol.h"

#include <QDebug>
#include <QMetaEnum>

#include <type_traits>

namespace QOrvaneFiscalPrinter {

template <typename Info>
FiscalPrinter* FiscalPrinter::GetFiscalPrinter(QString name, FiscalPrinterType::FpType type, Info info,
                                               int maxNonFiscalTextLength, QObject* parent)
{
    constexpr bool usb = std::is_same_v<Info, QOrvaneConnectionInfo::UsbConnectionInfo>;
    constexpr bool bluetooth = std::is_same_v<Info, QOrvaneConnectionInfo::BluetoothConnectionInfo>;
    if constexpr (usb) {
        // Returns before anything is allocated, so this refusal has nothing to free. A Partner
        // type passes and gets its USB driver below.
        if (type == FiscalPrinterType::DATECS || type == FiscalPrinterType::TREMOL) {
            qWarning().noquote() << "Direct USB connection is not supported for this printer; use its virtual serial port"
                       << name;
            return nullptr;
        }
    }
    auto* printer = new FiscalPrinter(type, parent);
    QObject* driver = nullptr;
    switch (printer->m_type) {
    case FiscalPrinterType::NONE:
        break;
    case FiscalPrinterType::DATECS:
        // if constexpr discards the construction for UsbConnectionInfo, so this Datecs call is not
        // instantiated with it; a run-time if would still need a matching constructor.
        if constexpr (!usb) {
            printer->m_datecs = new Datecs(name, info, maxNonFiscalTextLength, printer);
            driver = printer->m_datecs.data();
        }
        break;
    case FiscalPrinterType::PARTNER:
        // With BluetoothConnectionInfo no Partner is made here: driver stays null and the function
        // returns nullptr.
        if constexpr (!bluetooth) {
            printer->m_partner = new Partner(name, info, maxNonFiscalTextLength, printer);
            driver = printer->m_partner.data();
        }
        break;
    case FiscalPrinterType::TREMOL:
        if constexpr (!usb) {
            printer->m_tremol = new Tremol(name, info, maxNonFiscalTextLength, printer);
            driver = printer->m_tremol.data();
        }
        break;
    default:
        qWarning() << "Unsupported fiscal printer type"
                   << QMetaEnum::fromType<FiscalPrinterType::FpType>().valueToKey(printer->m_type);
        break;
    }
    // Covers NONE, SAPEL and the pairs skipped above. The printer must be deleted here because the
    // caller never receives it.
    if (!driver) {
        delete printer;
        return nullptr;
    }
    // Just one of the pointers can be set, so the else-if chain finds the driver made above.
    if (auto* datecs = printer->m_datecs.data()) {
        connect(datecs, &Datecs::printBegin, printer, &FiscalPrinter::printStarted, Qt::UniqueConnection);
        connect(datecs, &Datecs::printCompleted, printer, &FiscalPrinter::onDriverPrintCompleted,
                Qt::UniqueConnection);
        connect(datecs, &Datecs::paperRecoveryChanged, printer, &FiscalPrinter::paperRecoveryChanged,
                Qt::UniqueConnection);
    } else if (auto* tremol = printer->m_tremol.data()) {
        connect(tremol, &Tremol::printBegin, printer, &FiscalPrinter::printStarted, Qt::UniqueConnection);
        connect(tremol, &Tremol::printCompleted, printer, &FiscalPrinter::onDriverPrintCompleted,
                Qt::UniqueConnection);
    } else if (auto* partner = printer->m_partner.data()) {
        connect(partner, &Partner::printBegin, printer, &FiscalPrinter::printStarted, Qt::UniqueConnection);
        connect(partner, &Partner::printCompleted, printer, &FiscalPrinter::onDriverPrintCompleted,
                Qt::UniqueConnection);
    }
    return printer;
}

} // namespace QOrvaneFiscalPrinter
