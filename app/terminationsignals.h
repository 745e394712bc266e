#pragma once

#include <QObject>

// SIGTERM and SIGINT (a log-out, a system shutdown, Ctrl+C) turned into a signal of the GUI thread. The
// handler only writes one byte to a socket pair; the event loop reads it and emits closeRequested.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers; one object per process. Null when the socket pair cannot be made, in which
    // case the signals keep their default action.
    static TerminationSignals *install(QObject *parent);
    ~TerminationSignals() override;

signals:
    void closeRequested(int signalNumber);

private:
    explicit TerminationSignals(QObject *parent);
    void readPending();
};
