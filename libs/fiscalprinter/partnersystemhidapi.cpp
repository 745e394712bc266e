/*
 * Passes the PartnerHidApi calls on to the hidapi C library, with one shared object for the
 * process. Handles are hid_device pointers that travel untyped through the interface and are cast
 * back here. The object has no state of its own; the only shared state is the initialisation flag
 * and its mutex.
 */
#include "partnersystemhidapi.h"

#include <hidapi.h>

#include <mutex>

namespace QOrvaneFiscalPrinter {

namespace {
std::mutex g_initMutex;
bool g_initDone = false;
} // namespace

std::shared_ptr<PartnerHidApi> partnerSystemHidApi()
{
    // A function-local static is created once even when several threads arrive together.
    static const std::shared_ptr<PartnerHidApi> api = std::make_shared<PartnerSystemHidApi>();
    return api;
}

int PartnerSystemHidApi::init()
{
    // Every printer thread may open a device; hidapi's global state must be set up only once.
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (g_initDone)
        return 0;
    // Only success sets the flag, so after a failure the next call tries hid_init() again.
    const int result = hid_init();
    if (result == 0)
        g_initDone = true;
    return result;
}

PartnerHidApi::Handle PartnerSystemHidApi::openPath(const QByteArray& path)
{
    return hid_open_path(path.constData());
}

PartnerHidApi::Handle PartnerSystemHidApi::open(quint16 vendorId, quint16 productId)
{
    // With no serial number given, hidapi opens the first device that matches, so callers count
    // the matches beforehand.
    return hid_open(vendorId, productId, nullptr);
}

int PartnerSystemHidApi::countDevices(quint16 vendorId, quint16 productId)
{
    hid_device_info* list = hid_enumerate(vendorId, productId);
    int count = 0;
    // A null list, for no match or a failed enumeration, gives 0.
    for (hid_device_info* info = list; info; info = info->next)
        ++count;
    hid_free_enumeration(list);
    return count;
}

int PartnerSystemHidApi::setNonblocking(Handle device, int nonblock)
{
    return hid_set_nonblocking(static_cast<hid_device*>(device), nonblock);
}

int PartnerSystemHidApi::write(Handle device, const unsigned char* data, std::size_t length)
{
    return hid_write(static_cast<hid_device*>(device), data, length);
}

int PartnerSystemHidApi::readTimeout(Handle device, unsigned char* data, std::size_t length, int milliseconds)
{
    // Gives the byte count, 0 when no report came in time and a negative value on failure; 0
    // milliseconds only polls.
    return hid_read_timeout(static_cast<hid_device*>(device), data, length, milliseconds);
}

QString PartnerSystemHidApi::error(Handle device)
{
    const wchar_t* text = hid_error(static_cast<hid_device*>(device));
    // The text belongs to hidapi, so it is copied.
    return text ? QString::fromWCharArray(text) : QString();
}

void PartnerSystemHidApi::close(Handle device)
{
    if (device)
        hid_close(static_cast<hid_device*>(device));
}

} // namespace QOrvaneFiscalPrinter
