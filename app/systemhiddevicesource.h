#pragma once

#include "hiddevicesource.h"

// HidDeviceSource over the hidapi library (hidraw back end).
class SystemHidDeviceSource : public HidDeviceSource
{
public:
    QList<HidDeviceEntry> enumerateAll() override;
};
