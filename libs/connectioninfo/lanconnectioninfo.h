#pragma once

#include <QString>

namespace QOrvaneConnectionInfo {

struct LanConnectionInfo
{
    QString host;
    qint32 port = 0;
    // Only Tremol printers ask for it.
    QString password;
};

} // namespace QOrvaneConnectionInfo
