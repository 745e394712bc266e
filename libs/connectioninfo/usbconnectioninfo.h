#pragma once

#include <QString>

namespace QOrvaneConnectionInfo {

struct UsbConnectionInfo
{
    // Empty: open the first device matching vendorId and productId.
    QString path;
    // 0 matches any product.
    quint16 productId = 0;
    quint16 vendorId = 0;
};

} // namespace QOrvaneConnectionInfo
