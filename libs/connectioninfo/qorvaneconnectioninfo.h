#pragma once

#include "bluetoothconnectioninfo.h"
#include "lanconnectioninfo.h"
#include "serialconnectioninfo.h"
#include "usbconnectioninfo.h"
