/*
 * Runs the Partner emulator with one engine shared by all links, so receipts and drawer cash are
 * common to them; TCP links speak HTTP, the others serial framing.
 */
#include "emulatormain.h"
#include "partneremulatorhttp.h"
#include "partneremulatorserial.h"
#include "tcplink.h"

int main(int argc, char **argv)
{
    auto engine = std::make_shared<PartnerEmulatorEngine>();
    return runEmulatorMain(argc, argv, [engine](EmulatorLink *link) -> QObject * {
        if (qobject_cast<TcpLink *>(link)) {
            auto *http = new PartnerEmulatorHttp(engine);
            http->attach(link);
            return http;
        }
        auto *serial = new PartnerEmulatorSerial(engine);
        serial->attach(link);
        return serial;
    });
}
