#pragma once

#include <QObject>

#include <functional>

class EmulatorLink;

// The command-line form of an emulator: "--pty" serves on a pseudo-terminal and prints
// "pty=<slave path>", "--tcp <port>" serves on 127.0.0.1 and prints "tcp=127.0.0.1:<port>" (0 picks a
// free port). The device is made on the link and runs until the process is ended.
int runEmulatorMain(int argc, char **argv, const std::function<QObject *(EmulatorLink *)> &makeDevice);
