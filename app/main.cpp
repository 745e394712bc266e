#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tallomer"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.5"));
    // The window, the tray and the order intake are not part of this build yet.
    QTextStream(stderr) << "Tallomer 3.5: the user interface is not available in this build.\n";
    return 1;
}
