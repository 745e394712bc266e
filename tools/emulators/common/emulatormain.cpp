/*
 * Opens one link, TCP if asked for and a pseudo-terminal otherwise, builds the device on it and
 * runs the event loop. The address goes to stdout once the link is open, and errors go to stderr
 * with exit code 1. Busy times are applied last, because they need the finished device.
 */
#include "emulatormain.h"

#include "ptylink.h"
#include "tcplink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int runEmulatorMain(int argc, char **argv, const std::function<QObject *(EmulatorLink *)> &makeDevice,
                    const EmulatorBusyTime &setBusyTime)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Serve on a pseudo-terminal."));
    QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Serve on 127.0.0.1 at <port>."), QStringLiteral("port"));
    QCommandLineOption busy(QStringLiteral("busy"), QStringLiteral("Work <command>=<ms> on a command before answering."),
                            QStringLiteral("command=ms"));
    parser.addOption(pty);
    parser.addOption(tcp);
    if (setBusyTime)
        parser.addOption(busy);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    EmulatorLink *link = nullptr;
    if (parser.isSet(tcp)) {
        bool ok = false;
        const uint port = parser.value(tcp).toUInt(&ok);
        auto *tcpLink = new TcpLink(&app);
        if (!ok || port > 65535 || !tcpLink->listen(quint16(port))) {
            err << "cannot listen on 127.0.0.1:" << parser.value(tcp) << "\n";
            return 1;
        }
        // The port is read back from the link, since a request for 0 leaves the choice to the
        // system. Qt::endl flushes, so a process reading through a pipe gets the line at once.
        out << "tcp=127.0.0.1:" << tcpLink->port() << Qt::endl;
        link = tcpLink;
    } else {
        auto *ptyLink = new PtyLink(&app);
        QString error;
        if (!ptyLink->open(&error)) {
            err << "cannot open a pseudo-terminal: " << error << "\n";
            return 1;
        }
        out << "pty=" << ptyLink->slavePath() << Qt::endl;
        link = ptyLink;
    }
    QObject *device = makeDevice(link);
    // A device without a parent is handed to the application, which deletes it on return; one that
    // already has an owner keeps it.
    if (device && !device->parent())
        device->setParent(&app);
    const QStringList busyTimes = setBusyTime ? parser.values(busy) : QStringList();
    for (const QString &busyTime : busyTimes) {
        const QStringList parts = busyTime.split(QLatin1Char('='));
        bool ok = false;
        // For "x=200" the parts are "x" and 200. With no "=", value(1) yields an empty string and
        // ok turns false; "x=1=2" fails on its three parts.
        const int ms = parts.value(1).toInt(&ok);
        if (parts.size() != 2 || !ok || ms < 0) {
            err << "--busy takes <command>=<ms>, not " << busyTime << "\n";
            return 1;
        }
        setBusyTime(device, parts.at(0), ms);
    }
    return app.exec();
}
