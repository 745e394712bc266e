/*
 * Starts without a parent, since Qt cannot move a child object to another thread.
 */
#include "printerexecutor.h"

PrinterExecutor::PrinterExecutor() : QObject(nullptr) {}
