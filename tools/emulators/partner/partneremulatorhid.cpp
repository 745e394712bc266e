/*
 * Acts as a HID device in memory: write() checks reports and joins them into a frame,
 * frameComplete() passes the frame to the engine, and the reply is cut into input reports that
 * readTimeout() hands out in order. Two fault sources meet here: m_faults affects the device calls
 * themselves, while a fault left over by the engine damages or withholds the reply. Wrong use by
 * the caller is collected in m_layoutErrors, often while the call still reports success. The
 * private helpers do not lock; the public calls hold m_mutex around them.
 */
#include "partneremulatorhid.h"

#include "partneremulatorframe.h"

#include <cstring>

namespace {
// Any non-null value serves as the handle; the adapter has one device.
PartnerEmulatorHid::Handle const DeviceHandle = reinterpret_cast<PartnerEmulatorHid::Handle>(quintptr(0x1D0));
}

PartnerEmulatorHid::PartnerEmulatorHid(std::shared_ptr<PartnerEmulatorEngine> engine)
    : m_engine(std::move(engine))
{
}

std::optional<EmulatorFault> PartnerEmulatorHid::fault(const QString &call)
{
    // Each call name has its own count, raised before the lookup, so its first call is attempt 1.
    const int attempt = ++m_callCounts[call];
    m_calls.append(call);
    return m_faults.take(call, attempt);
}

int PartnerEmulatorHid::init()
{
    QMutexLocker lock(&m_mutex);
    const auto f = fault(QStringLiteral("init"));
    return f && f->kind == QLatin1String("fail") ? -1 : 0;
}

PartnerEmulatorHid::Handle PartnerEmulatorHid::openPath(const QByteArray &path)
{
    QMutexLocker lock(&m_mutex);
    const auto f = fault(QStringLiteral("openPath"));
    if ((f && f->kind == QLatin1String("fail")) || path != m_path || m_deviceCount < 1)
        return nullptr;
    m_open = true;
    // A half-written frame is dropped on opening, but reports already queued in m_input stay and
    // can be read.
    m_frame.clear();
    m_nextIndex = 0;
    return DeviceHandle;
}

PartnerEmulatorHid::Handle PartnerEmulatorHid::open(quint16 vendorId, quint16 productId)
{
    QMutexLocker lock(&m_mutex);
    const auto f = fault(QStringLiteral("open"));
    // Product 0 accepts any product, but the vendor must match exactly; in countDevices() a vendor
    // of 0 matches as well.
    if ((f && f->kind == QLatin1String("fail")) || m_deviceCount < 1 || vendorId != m_vendorId
        || (productId != 0 && productId != m_productId))
        return nullptr;
    m_open = true;
    m_frame.clear();
    m_nextIndex = 0;
    return DeviceHandle;
}

int PartnerEmulatorHid::countDevices(quint16 vendorId, quint16 productId)
{
    QMutexLocker lock(&m_mutex);
    const auto f = fault(QStringLiteral("countDevices"));
    if (f && f->kind == QLatin1String("count"))
        return f->args.value(QStringLiteral("value")).toInt();
    const bool vendorMatches = vendorId == 0 || vendorId == m_vendorId;
    const bool productMatches = productId == 0 || productId == m_productId;
    return vendorMatches && productMatches ? m_deviceCount : 0;
}

int PartnerEmulatorHid::setNonblocking(Handle device, int nonblock)
{
    QMutexLocker lock(&m_mutex);
    const auto f = fault(QStringLiteral("setNonblocking"));
    if (device != DeviceHandle || !m_open)
        m_layoutErrors.append(QStringLiteral("setNonblocking on a device that is not open"));
    // Recorded but not refused: the return value depends on the fault alone.
    if (nonblock != 0)
        m_layoutErrors.append(QStringLiteral("setNonblocking(%1): reads must block").arg(nonblock));
    return f && f->kind == QLatin1String("fail") ? -1 : 0;
}

int PartnerEmulatorHid::write(Handle device, const unsigned char *data, std::size_t length)
{
    QMutexLocker lock(&m_mutex);
    const auto f = fault(QStringLiteral("write"));
    if (device != DeviceHandle || !m_open) {
        m_layoutErrors.append(QStringLiteral("write on a device that is not open"));
        return -1;
    }
    // The report is not looked at, so the frame gathered so far stays as it was and the same chunk
    // can be written again.
    if (f && f->kind == QLatin1String("fail"))
        return -1;
    // Counts replies still unread when a new frame begins. Later chunks of the same frame are left
    // out, or the same reports would be counted repeatedly.
    if (m_nextIndex == 0 && m_frame.isEmpty() && !m_input.isEmpty())
        m_staleAtWrite += int(m_input.size());

    const QByteArray report(reinterpret_cast<const char *>(data), qsizetype(length));
    QString problem;
    // A report is 65 bytes: id 0, chunk index (0xFF for the last), 0, chunk length, then up to 61
    // data bytes and zero padding. A frame of 100 bytes takes index 0 with 61 bytes and index 0xFF
    // with 39.
    const int index = report.size() > 1 ? quint8(report[1]) : -1;
    const int chunk = report.size() > 3 ? quint8(report[3]) : -1;
    // The size test must stay first, since the branches after it index the report freely.
    if (report.size() != 65)
        problem = QStringLiteral("report of %1 bytes instead of 65").arg(report.size());
    else if (report[0] != 0)
        problem = QStringLiteral("report id %1 instead of 0").arg(quint8(report[0]));
    else if (index != 0xFF && index != m_nextIndex)
        problem = QStringLiteral("chunk index %1 instead of %2").arg(index).arg(m_nextIndex);
    else if (report[2] != 0)
        problem = QStringLiteral("byte 2 is %1 instead of 0").arg(quint8(report[2]));
    else if (chunk < 1 || chunk > 61)
        problem = QStringLiteral("chunk length %1").arg(chunk);
    else if (index != 0xFF && chunk != 61)
        problem = QStringLiteral("chunk %1 before the last has %2 bytes").arg(index).arg(chunk);
    else {
        for (qsizetype i = 4 + chunk; i < report.size(); ++i) {
            if (report[i] != 0) {
                problem = QStringLiteral("padding byte %1 is not 0").arg(i);
                break;
            }
        }
    }
    // The writer still gets the full length back. The flag makes frameComplete() drop the whole
    // frame, as one with a missing chunk cannot be used.
    if (!problem.isEmpty()) {
        m_layoutErrors.append(problem);
        m_badFrame = true;
    } else {
        m_frame.append(report.mid(4, chunk));
        if (m_frame.size() > MaxFrameBytes) {
            m_layoutErrors.append(QStringLiteral("frame longer than %1 bytes").arg(MaxFrameBytes));
            m_frame.clear();
            m_nextIndex = 0;
            return int(length);
        }
    }
    // A report marked 0xFF ends the frame even when its layout is wrong, so the next frame starts
    // clean. A bad report in the middle does not advance the expected index.
    if (index == 0xFF || !problem.isEmpty()) {
        if (index == 0xFF)
            frameComplete();
    } else {
        ++m_nextIndex;
    }
    // By now the report has been taken in full, so only the returned count is short and the
    // command may already have been carried out.
    if (f && f->kind == QLatin1String("short"))
        return f->args.value(QStringLiteral("bytes"), 10).toInt();
    return int(length);
}

void PartnerEmulatorHid::frameComplete()
{
    // The gathering state is copied and cleared first, so each early return below leaves the
    // device ready for a new frame.
    const QByteArray frame = m_frame;
    const bool bad = m_badFrame;
    m_frame.clear();
    m_nextIndex = 0;
    m_badFrame = false;
    if (bad)
        return;
    // The end byte must occur once, in last place. This also rules out an empty frame before the
    // final byte is cut off for parse().
    if (!frame.endsWith(char(0xC0)) || frame.indexOf(char(0xC0)) != frame.size() - 1) {
        m_layoutErrors.append(QStringLiteral("frame does not end in its only 0xC0"));
        return;
    }
    const PartnerEmulatorFrame::Request request = PartnerEmulatorFrame::parse(QByteArrayView(frame).first(frame.size() - 1));
    if (!request.ok) {
        FrameLogEntry entry;
        entry.direction = QStringLiteral("rx");
        entry.payload = frame;
        entry.note = QStringLiteral("bad frame: ") + request.error;
        m_engine->log().append(entry);
        return;
    }
    const PartnerEmulatorEngine::Exchange ex = m_engine->exchange(request.command, request.sequence, request.payload);
    const QString kind = ex.fault ? ex.fault->kind : QString();
    // Logged before the fault is applied: the entry holds the intact JSON, even for a reply that
    // is then withheld, and the note names the fault.
    m_engine->logReply(request.command, request.sequence, ex.reply, ex.attempt, kind);
    if (kind == QLatin1String("silence"))
        return;
    quint8 sequence = request.sequence;
    quint8 command = request.command;
    // The cast wraps 255 to 0. The check bytes are computed over the changed value, so the frame
    // itself stays valid.
    if (kind == QLatin1String("wrongSequence"))
        sequence = quint8(sequence + 1);
    if (kind == QLatin1String("wrongCommand"))
        command = quint8(command + 1);
    QByteArray reply = kind == QLatin1String("badChecksum")
        ? PartnerEmulatorFrame::buildWithBadCheck(sequence, command, ex.reply)
        : PartnerEmulatorFrame::build(sequence, command, ex.reply);
    // The end byte is moved behind an escape followed by 0x41, which is no valid pair, so the
    // frame still ends properly but cannot be decoded.
    if (kind == QLatin1String("badEscape")) {
        reply.chop(1);
        reply.append(char(0xDB)).append(char(0x41)).append(char(0xC0));
    }
    m_input.append(inputReports(reply));
}

QList<QByteArray> PartnerEmulatorHid::inputReports(const QByteArray &frame)
{
    QList<QByteArray> reports;
    // Input reports are 64 bytes with no report id: index or 0xFF, a two-byte length with the high
    // byte first, then up to 61 data bytes. For 100 bytes the headers are 00 00 3D and FF 00 27.
    for (qsizetype at = 0, i = 0; at < frame.size(); at += 61, ++i) {
        const QByteArray chunk = frame.mid(at, 61);
        const bool last = at + 61 >= frame.size();
        QByteArray report(64, '\0');
        report[0] = char(last ? 0xFF : i);
        report[1] = char(chunk.size() >> 8);
        report[2] = char(chunk.size() & 0xFF);
        std::memcpy(report.data() + 3, chunk.constData(), size_t(chunk.size()));
        reports.append(report);
    }
    return reports;
}

int PartnerEmulatorHid::readTimeout(Handle device, unsigned char *data, std::size_t length, int milliseconds)
{
    Q_UNUSED(milliseconds)
    QMutexLocker lock(&m_mutex);
    const auto f = fault(QStringLiteral("read"));
    if (device != DeviceHandle || !m_open) {
        m_layoutErrors.append(QStringLiteral("read on a device that is not open"));
        return -1;
    }
    QByteArray report;
    if (f && f->kind == QLatin1String("fail"))
        return -1;
    if (f && f->kind == QLatin1String("timeout"))
        return 0;
    // The reports made up here and below leave m_input alone, so the real reply is still there for
    // the next read.
    if (f && f->kind == QLatin1String("tooShort")) {
        report = QByteArray("\xFF\x00", 2);
    } else if (f && f->kind == QLatin1String("badLength")) {
        // The default length of 62 is one more than the 61 bytes that fit behind the three header
        // bytes.
        const int declared = f->args.value(QStringLiteral("length"), 62).toInt();
        report = QByteArray(f->args.value(QStringLiteral("bytes"), 64).toInt(), '\0');
        // The script may ask for fewer than three bytes, which leaves no room for the header.
        if (report.size() >= 3) {
            report[0] = char(0xFF);
            report[1] = char(declared >> 8);
            report[2] = char(declared & 0xFF);
        }
    } else {
        // An empty queue counts as a timeout at once; the call does not wait.
        if (m_input.isEmpty())
            return 0;
        report = m_input.takeFirst();
    }
    // Bounded by the caller's buffer. The rest of a longer report is lost, as it has already left
    // the queue.
    const std::size_t n = qMin<std::size_t>(length, std::size_t(report.size()));
    std::memcpy(data, report.constData(), n);
    return int(n);
}

QString PartnerEmulatorHid::error(Handle device)
{
    Q_UNUSED(device)
    QMutexLocker lock(&m_mutex);
    // Listed among the calls but not counted, so callCount("error") stays 0 and no fault applies.
    m_calls.append(QStringLiteral("error"));
    return m_errorText;
}

void PartnerEmulatorHid::close(Handle device)
{
    QMutexLocker lock(&m_mutex);
    // Called for the count and the call list; its result is ignored because closing cannot fail.
    fault(QStringLiteral("close"));
    if (device != DeviceHandle || !m_open)
        m_layoutErrors.append(QStringLiteral("close of a device that is not open"));
    m_open = false;
    m_frame.clear();
    m_nextIndex = 0;
    // Unread replies go with the handle, so they cannot turn up after the next open.
    m_input.clear();
}

void PartnerEmulatorHid::setDevice(const QByteArray &path, quint16 vendorId, quint16 productId, int count)
{
    QMutexLocker lock(&m_mutex);
    m_path = path;
    m_vendorId = vendorId;
    m_productId = productId;
    // A count of 0 makes both open calls fail, while a handle that is already open keeps working.
    m_deviceCount = count;
}

void PartnerEmulatorHid::setErrorText(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_errorText = text;
}

void PartnerEmulatorHid::queueInputReport(const QByteArray &report)
{
    QMutexLocker lock(&m_mutex);
    // Queued unchecked, so a report of any size or content reaches the reader behind those already
    // waiting.
    m_input.append(report);
}

QStringList PartnerEmulatorHid::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QStringList PartnerEmulatorHid::layoutErrors() const
{
    QMutexLocker lock(&m_mutex);
    // The list covers all handles so far, since opening and closing do not clear it.
    return m_layoutErrors;
}

int PartnerEmulatorHid::callCount(const QString &call) const
{
    QMutexLocker lock(&m_mutex);
    return m_callCounts.value(call);
}

bool PartnerEmulatorHid::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

int PartnerEmulatorHid::staleAtWrite() const
{
    QMutexLocker lock(&m_mutex);
    return m_staleAtWrite;
}
