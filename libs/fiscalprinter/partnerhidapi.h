#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

namespace QOrvaneFiscalPrinter {

// The hidapi calls the Partner USB link makes, behind one interface so that tests can answer in the
// device's place. Every call has the meaning and the results of the hidapi function it names.
class PartnerHidApi
{
public:
    // An open device: a hid_device* for the system adapter, anything non-null for a test adapter.
    using Handle = void*;

    virtual ~PartnerHidApi() = default;

    // hid_init: 0 on success.
    virtual int init() = 0;
    // hid_open_path with the UTF-8 device path: a handle, or null.
    virtual Handle openPath(const QByteArray& path) = 0;
    // hid_open with no serial number: a handle, or null.
    virtual Handle open(quint16 vendorId, quint16 productId) = 0;
    // hid_enumerate and hid_free_enumeration: how many devices carry these ids (0 matches any).
    virtual int countDevices(quint16 vendorId, quint16 productId) = 0;
    // hid_set_nonblocking: 0 on success.
    virtual int setNonblocking(Handle device, int nonblock) = 0;
    // hid_write of one output report, report id first: bytes written, or -1.
    virtual int write(Handle device, const unsigned char* data, std::size_t length) = 0;
    // hid_read_timeout: bytes read, 0 on time-out, -1 on error.
    virtual int readTimeout(Handle device, unsigned char* data, std::size_t length, int milliseconds) = 0;
    // hid_error of the handle; empty when hidapi has no text.
    virtual QString error(Handle device) = 0;
    // hid_close.
    virtual void close(Handle device) = 0;
};

// The adapter that calls hidapi itself (hidraw back end); shared by every driver of the process.
std::shared_ptr<PartnerHidApi> partnerSystemHidApi();

} // namespace QOrvaneFiscalPrinter
