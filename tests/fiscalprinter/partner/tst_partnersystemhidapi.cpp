#include "partnersystemhidapi.h"

#include <QTest>

using namespace QOrvaneFiscalPrinter;

// The real hidapi adapter, on a machine without a Partner printer attached.
class TestPartnerSystemHidApi : public QObject
{
    Q_OBJECT

private slots:
    void sharedAndInitialisedOnce();
    void missingDevicesGiveNothing();
};

void TestPartnerSystemHidApi::sharedAndInitialisedOnce()
{
    const std::shared_ptr<PartnerHidApi> api = partnerSystemHidApi();
    QVERIFY(api);
    QCOMPARE(partnerSystemHidApi().get(), api.get());
    QCOMPARE(api->init(), 0);
    // Every opening asks again; the library is set up only the first time.
    QCOMPARE(api->init(), 0);
}

void TestPartnerSystemHidApi::missingDevicesGiveNothing()
{
    const std::shared_ptr<PartnerHidApi> api = partnerSystemHidApi();
    QCOMPARE(api->init(), 0);
    QCOMPARE(api->openPath("/dev/tallomer-no-such-hidraw"), PartnerHidApi::Handle(nullptr));
    QCOMPARE(api->countDevices(0xFFFE, 0xFFFE), 0);
    QCOMPARE(api->open(0xFFFE, 0xFFFE), PartnerHidApi::Handle(nullptr));
    api->close(nullptr);
}

QTEST_GUILESS_MAIN(TestPartnerSystemHidApi)
#include "tst_partnersystemhidapi.moc"
