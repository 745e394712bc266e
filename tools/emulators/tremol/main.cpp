/*
 * Gives runEmulatorMain() a factory that makes a TremolEmulator and attaches it to the link.
 */
#include "emulatormain.h"
#include "tremolemulator.h"

int main(int argc, char **argv)
{
    return runEmulatorMain(argc, argv, [](EmulatorLink *link) {
        auto *device = new TremolEmulator;
        device->attach(link);
        return device;
    });
}
