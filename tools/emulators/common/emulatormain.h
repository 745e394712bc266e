#pragma once

#include <QObject>

#include <functional>

class EmulatorLink;

// How long a device works on a command before it answers.
using EmulatorBusyTime = std::function<void(QObject *device, const QString &command, int ms)>;

// The command-line form of an emulator: "--pty" serves on a pseudo-terminal and prints
// "pty=<slave path>", "--tcp <port>" serves on 127.0.0.1 and prints "tcp=127.0.0.1:<port>" (0 picks a
// free port). With setBusyTime, "--busy <command>=<ms>" (repeatable) slows the device on a command.
// The device is made on the link and runs until the process is ended.
int runEmulatorMain(int argc, char **argv, const std::function<QObject *(EmulatorLink *)> &makeDevice,
                    const EmulatorBusyTime &setBusyTime = {});
