#pragma once

#include "partneremulatorengine.h"
#include "partnerhidapi.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <memory>

// The USB HID test adapter: answers the driver's hidapi calls in the device's place, in the calling
// thread. Every output report is checked (65 bytes, report id 0, chunk index or 0xFF, zero byte,
// length 1..61, zero padding); a report that breaks the layout is noted in layoutErrors() and its frame
// dropped. A complete frame goes to the engine and the reply is queued as 64-byte input reports.
// A read with nothing queued returns 0 at once (a time-out without the wait).
//
// Faults are keyed by the call ("init", "openPath", "open", "countDevices", "setNonblocking", "write",
// "read") and the attempt of that call (1-based, 0 = every call):
//   "fail"       init/setNonblocking answer -1, openPath/open answer null, write/read answer -1
//   "count"      countDevices answers args["value"]
//   "short"      write answers args["bytes"] (default 10)
//   "timeout"    read answers 0
//   "tooShort"   read answers 2 bytes
//   "badLength"  read answers a report whose length field is args["length"] (default 62), args["bytes"]
//                (default 64) bytes long
// Device and reply faults keyed by the command letter go through the engine's script; on top of those
// this adapter knows "silence", "wrongSequence", "wrongCommand", "badChecksum", "badEscape".
class PartnerEmulatorHid : public QOrvaneFiscalPrinter::PartnerHidApi
{
public:
    explicit PartnerEmulatorHid(std::shared_ptr<PartnerEmulatorEngine> engine);

    int init() override;
    Handle openPath(const QByteArray &path) override;
    Handle open(quint16 vendorId, quint16 productId) override;
    int countDevices(quint16 vendorId, quint16 productId) override;
    int setNonblocking(Handle device, int nonblock) override;
    int write(Handle device, const unsigned char *data, std::size_t length) override;
    int readTimeout(Handle device, unsigned char *data, std::size_t length, int milliseconds) override;
    QString error(Handle device) override;
    void close(Handle device) override;

    // The device's path and ids; defaults "/dev/hidraw-partner", 0x0483, 0x5750, one device present.
    void setDevice(const QByteArray &path, quint16 vendorId, quint16 productId, int count = 1);
    void setErrorText(const QString &text);
    // An input report waiting before the next command, as a late reply of an earlier one would be.
    void queueInputReport(const QByteArray &report);
    // Cuts a reply frame into input reports.
    static QList<QByteArray> inputReports(const QByteArray &frame);
    // A frame that grows beyond this without its last report is dropped.
    static constexpr int MaxFrameBytes = 4096;

    FaultScript &faults() { return m_faults; }
    PartnerEmulatorEngine &engine() const { return *m_engine; }
    QStringList calls() const;
    QStringList layoutErrors() const;
    int callCount(const QString &call) const;
    bool isOpen() const;
    // Input reports that were still queued when a command was written.
    int staleAtWrite() const;

private:
    std::optional<EmulatorFault> fault(const QString &call);
    void frameComplete();

    mutable QMutex m_mutex;
    std::shared_ptr<PartnerEmulatorEngine> m_engine;
    FaultScript m_faults;
    QHash<QString, int> m_callCounts;
    QStringList m_calls;
    QStringList m_layoutErrors;
    QByteArray m_path = "/dev/hidraw-partner";
    quint16 m_vendorId = 0x0483;
    quint16 m_productId = 0x5750;
    int m_deviceCount = 1;
    QString m_errorText;
    bool m_open = false;
    int m_nextIndex = 0;
    bool m_badFrame = false;
    QByteArray m_frame;
    QList<QByteArray> m_input;
    int m_staleAtWrite = 0;
};
