#include "emulatormain.h"

#include "ptylink.h"
#include "tcplink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int runEmulatorMain(int argc, char **argv, const std::function<QObject *(EmulatorLink *)> &makeDevice)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Serve on a pseudo-terminal."));
    QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Serve on 127.0.0.1 at <port>."), QStringLiteral("port"));
    parser.addOption(pty);
    parser.addOption(tcp);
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
    if (device && !device->parent())
        device->setParent(&app);
    return app.exec();
}
