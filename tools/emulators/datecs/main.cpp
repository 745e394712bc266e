/*
 * Runs the Datecs emulator, creating a device for each link it is handed and forwarding busy
 * times.
 */
#include "datecsemulator.h"
#include "emulatormain.h"

int main(int argc, char **argv)
{
    return runEmulatorMain(
        argc, argv, [](EmulatorLink *link) -> QObject * { return new DatecsEmulator(link); },
        [](QObject *device, const QString &command, int ms) { static_cast<DatecsEmulator *>(device)->setBusyTime(command, ms); });
}
