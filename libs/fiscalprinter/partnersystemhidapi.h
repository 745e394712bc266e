#pragma once

#include "partnerhidapi.h"

namespace QOrvaneFiscalPrinter {

// PartnerHidApi over the real hidapi library.
class PartnerSystemHidApi : public PartnerHidApi
{
public:
    // hid_init runs once per process; later calls give the first outcome until one succeeds.
    int init() override;
    Handle openPath(const QByteArray& path) override;
    Handle open(quint16 vendorId, quint16 productId) override;
    int countDevices(quint16 vendorId, quint16 productId) override;
    int setNonblocking(Handle device, int nonblock) override;
    int write(Handle device, const unsigned char* data, std::size_t length) override;
    int readTimeout(Handle device, unsigned char* data, std::size_t length, int milliseconds) override;
    QString error(Handle device) override;
    void close(Handle device) override;
};

} // namespace QOrvaneFiscalPrinter
