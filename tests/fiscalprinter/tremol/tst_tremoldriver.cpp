/*
 * Checks the parts of the Tremol driver that work in memory, with no port opened and no device
 * answering. Each test builds a fresh driver through makeDriver, calls a method or sets fields
 * directly, and compares the fields, lists or signals that result, so no state passes from one
 * test to the next. For the data-driven pairs, the _data method fills a table and the method of
 * the same name runs once per row. The last test calls print and Continue with nothing queued;
 * their results arrive before the call returns, so no event loop is needed.
 */
#include "paymethods.h"
#include "tremol.h"
#include "vats.h"

#include <QtTest>

#include <memory>

using namespace QOrvaneFiscalPrinter;

// The driver's own rules that need no device: the static tables, the sequence numbers, the model name
// rule for barcodes and the VAT and payment lists built from reply fields.
class TremolDriverTest : public QObject
{
    Q_OBJECT

private:
    // The driver gets no parent, so the unique_ptr is its only owner and deletes it when the test
    // ends. Construction does not open the port named here, which is why m_serialPort is still
    // null in the construction test.
    static std::unique_ptr<Tremol> makeDriver(int maxText = 48)
    {
        QOrvaneConnectionInfo::SerialConnectionInfo info;
        info.portName = QStringLiteral("/dev/null-tremol");
        return std::make_unique<Tremol>(QStringLiteral("Casa"), info, maxText, nullptr);
    }

private slots:
    void construction()
    {
        const std::unique_ptr<Tremol> d = makeDriver(42);
        QCOMPARE(d->m_maxNonFiscalTextLength, 42);
        // The length passed in affects non-fiscal text only: with 42 given, the item name limit is
        // still 36.
        QCOMPARE(d->m_maxItemNameLength, 36);
        QCOMPARE(d->m_separator, QStringLiteral(";"));
        QCOMPARE(d->m_vatLetters, (QStringList{"A", "B", "C", "D", "E"}));
        // The counter holds the last number handed out, so a start at 32 makes the first frame
        // carry 33.
        QCOMPARE(d->m_sequence, 32);
        // -1 means that no request is in progress; a finished run has to bring the field back to
        // it.
        QCOMPARE(d->m_requestId, -1);
        // 0 means the model is not known yet. Reading a model turns it into 1 (barcodes can be
        // printed) or 2 (they are refused).
        QCOMPARE(d->m_barcodeCapability, 0);
        QCOMPARE(d->m_lanConnectAttempt, 1);
        QCOMPARE(d->m_lanConnectAttemptLimit, 5);
        QCOMPARE(d->m_responseTimeout, 5000);
        QVERIFY(d->m_serialPort.isNull());
        QVERIFY(d->m_responseTimer.isNull());
        QCOMPARE(QString::fromLatin1(d->metaObject()->className()), QStringLiteral("QOrvaneFiscalPrinter::Tremol"));

        // The fault tests set shorter waits of their own, so a changed default would be noticed
        // here and not there.
        const Tremol::Timing defaults;
        QCOMPARE(defaults.responseTimeoutMs, 5000);
        QCOMPARE(defaults.pingTimeoutMs, 1000);
        QCOMPARE(defaults.busyRepingMs, 100);
        QCOMPARE(defaults.lanIdleDisconnectMs, 5000);
        QCOMPARE(defaults.lanAbortCheckMs, 250);

        QCOMPARE(Tremol::Models, (QStringList{"", "S25", "M20"}));
        // The empty first entry of Models has no length in this map, so a plain value() lookup
        // with it would give 0.
        QCOMPARE(Tremol::MaxNonFiscalTextList, (QMap<QString, int>{{"S25", 35}, {"M20", 35}}));
    }

    void printStartedProperty()
    {
        const std::unique_ptr<Tremol> d = makeDriver();
        QSignalSpy spy(d.get(), &Tremol::printStartedChanged);
        d->setPrintStarted(true);
        // Repeating the same value must not signal: true, true, false makes two changes, not
        // three.
        d->setPrintStarted(true);
        d->setPrintStarted(false);
        QCOMPARE(spy.count(), 2);
        // setProperty returns true only for a declared, writable property. For an undeclared name
        // it returns false and merely adds a dynamic one.
        QVERIFY(d->setProperty("printStarted", true));
        QVERIFY(d->printStarted());
    }

    void sequenceWraps()
    {
        const std::unique_ptr<Tremol> d = makeDriver();
        QList<int> seen;
        // The numbers run from 32 to 159, a cycle of 128, and 130 calls go past its end. The first
        // call gives 33, so index 126 gives 33 + 126 = 159, index 127 wraps to 32 and index 128 is
        // 33 again.
        for (int i = 0; i < 130; ++i)
            seen.append(d->getNextSequence());
        QCOMPARE(seen.first(), 33);
        QCOMPARE(seen.at(126), 159);
        QCOMPARE(seen.at(127), 32);
        QCOMPARE(seen.at(128), 33);
    }

    // The model is the text before the first ";", trimmed. It can print barcodes when it contains
    // FP, in either case, followed by a digit with at most one dash, underscore or blank between
    // them, and when no letter or digit stands right before the FP. So "ZFP-X-FP2" passes through
    // its second FP, since the first follows a Z, while "FP--1" fails on its two dashes. In
    // ";FP-1" the model itself is empty, whatever comes after the separator.
    void barcodeCapability_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("capability");
        QTest::addColumn<QString>("model");
        QTest::newRow("FP-2000") << "FP-2000;123" << 1 << "FP-2000";
        QTest::newRow("fp lower") << "fp05" << 1 << "fp05";
        QTest::newRow("FP_1") << "  FP_1 ;x" << 1 << "FP_1";
        QTest::newRow("FP blank digit") << "FP 9" << 1 << "FP 9";
        QTest::newRow("after dash") << "ZFP-X-FP2" << 1 << "ZFP-X-FP2";
        QTest::newRow("after blank") << "Tremol FP15" << 1 << "Tremol FP15";
        QTest::newRow("two separators") << "FP--1" << 2 << "FP--1";
        QTest::newRow("after letter") << "ZFP-2" << 2 << "ZFP-2";
        QTest::newRow("after digit") << "1FP2" << 2 << "1FP2";
        QTest::newRow("no digit") << "FP-A" << 2 << "FP-A";
        QTest::newRow("S25") << "S25;ZK" << 2 << "S25";
        QTest::newRow("M20") << "M20" << 2 << "M20";
        QTest::newRow("empty") << "" << 2 << "";
        QTest::newRow("model after separator") << ";FP-1" << 2 << "";
    }
    void barcodeCapability()
    {
        QFETCH(QString, reply);
        QFETCH(int, capability);
        QFETCH(QString, model);
        const std::unique_ptr<Tremol> d = makeDriver();
        d->updateBarcodeCapability(reply);
        QCOMPARE(d->m_barcodeCapability, capability);
        QCOMPARE(d->m_modelName, model);
        // The argument says whether the job contains a barcode. A job without one passes for every
        // model, so the second call must return true even where the first refused.
        QCOMPARE(d->prepareBarcodeCapability(true), capability == 1);
        QVERIFY(d->prepareBarcodeCapability(false));
        if (capability == 2) {
            QCOMPARE(int(d->m_status.error), 8);
            // Both calls have run by now, and only the one with a barcode may leave an error,
            // hence exactly one text.
            QCOMPARE(d->m_status.errors.size(), 1);
            if (model.isEmpty())
                QCOMPARE(d->m_status.errors.first(),
                         QStringLiteral("Nu s-a putut identifica modelul Tremol. Tiparirea codurilor de bare a fost "
                                        "oprita pentru a evita raportarea falsa a operatiei ca reusita."));
            else
                QCOMPARE(d->m_status.errors.first(),
                         QStringLiteral("Modelul Tremol %1 nu suporta tiparirea codurilor de bare prin comanda CB. "
                                        "Codul de bare nu a fost trimis imprimantei.")
                             .arg(model));
        }
    }

    void unknownCapabilityLetsBarcodesThrough()
    {
        const std::unique_ptr<Tremol> d = makeDriver();
        // With the capability still at 0 the driver does not refuse: only a model that was read
        // and found unsuitable blocks a barcode.
        QVERIFY(d->prepareBarcodeCapability(true));
        QVERIFY(!d->m_status.hasErrors);
    }

    // A leading TVA marker is optional and skipped in either case. Letters follow the position of
    // the field, not the count of valid rates: an unreadable field uses up its letter, so in
    // "19.00, 9.00, abc, 5.00" the last rate is D. There are five letters, so a sixth rate is
    // dropped. Names show two decimals, which turns 9.005 into 9.01.
    void vatsFromInfo_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("letters");
        QTest::newRow("with an unreadable field")
            << QStringList{"TVA", "19.00", "9.00", "abc", "5.00"} << QStringList{"TVA 19.00%", "TVA 9.00%", "TVA 5.00%"}
            << QStringList{"A", "B", "D"};
        QTest::newRow("without the marker, percent signs")
            << QStringList{" 21% ", "11.5", "0"} << QStringList{"TVA 21.00%", "TVA 11.50%", "TVA 0.00%"}
            << QStringList{"A", "B", "C"};
        QTest::newRow("lower-case marker, six rates")
            << QStringList{"tva", "1", "2", "3", "4", "5", "6"}
            << QStringList{"TVA 1.00%", "TVA 2.00%", "TVA 3.00%", "TVA 4.00%", "TVA 5.00%"}
            << QStringList{"A", "B", "C", "D", "E"};
        QTest::newRow("empty") << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("half a number") << QStringList{"TVA", "19x", "", "9.005"} << QStringList{"TVA 9.01%"}
                                       << QStringList{"C"};
    }
    void vatsFromInfo()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, names);
        QFETCH(QStringList, letters);
        const std::unique_ptr<Tremol> d = makeDriver();
        // The list comes back without a parent, so the caller must delete it; the entries are its
        // children and go with it.
        const std::unique_ptr<Vats> vats(d->MakeVatsFromInfo(fields));
        QVERIFY(vats->parent() == nullptr);
        QCOMPARE(vats->rowCount(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            Vat* vat = vats->getVat(i);
            QCOMPARE(vat->name(), names.at(i));
            QCOMPARE(vat->index(), letters.at(i));
            // The value is the letter's place in the alphabet: A is 65, less 64 gives "1", and D
            // gives "4".
            QCOMPARE(vat->value(), QString::number(letters.at(i).at(0).unicode() - 64));
            QVERIFY(!vat->disabled());
            QCOMPARE(vat->parent(), vats.get());
        }
    }

    void payMethodsFromInfo()
    {
        const std::unique_ptr<Tremol> d = makeDriver();
        // There are nine fixed positions. A blank field takes the default name of its own position
        // (Card at index 1), other names are trimmed, and the tenth field is dropped.
        const std::unique_ptr<PayMethods> methods(
            d->MakePayMethodsFromInfo({"Numerar casa", "", "  Avans  ", "x", "y", "z", "u", "v", "w", "extra"}));
        QCOMPARE(methods->rowCount(), 9);
        const QStringList names{"Numerar casa", "Card", "Avans", "x", "y", "z", "u", "v", "w"};
        for (int i = 0; i < 9; ++i) {
            PayMethod* method = methods->getPayMethod(i);
            QVERIFY(method);
            QCOMPARE(method->name(), names.at(i));
            QCOMPARE(method->index(), i);
            QCOMPARE(method->value(), QString::number(i));
            QVERIFY(!method->interzis());
            // The first position alone is the implicit method, whatever name it carries.
            QCOMPARE(method->implicitPaymentMethod(), i == 0);
        }

        const std::unique_ptr<PayMethods> defaults(d->MakePayMethodsFromInfo({}));
        QStringList defaultNames;
        for (int i = 0; i < 9; ++i)
            defaultNames.append(defaults->getPayMethod(i)->name());
        QCOMPARE(defaultNames, (QStringList{"Numerar", "Card", "Avans in numerar", "Tichete valorice", "Tichete masa",
                                            "Voucher", "Credit", "OP", "Plata online"}));
    }

    void emptyRunReportsStatusAsLeft()
    {
        const std::unique_ptr<Tremol> d = makeDriver();
        QList<FPCommunicationStatus> results;
        QList<int> ids;
        connect(d.get(), &Tremol::printCompleted, this, [&](FPCommunicationStatus s, QString, int id) {
            results.append(s);
            ids.append(id);
        });
        d->m_status.reset();
        d->m_status.hasErrors = true;
        d->m_status.errors = QStringList{"validare"};
        // The id set here must come back with the result, so the driver may clear it only after it
        // has taken the value for the signal.
        d->m_requestId = 3;
        // With no commands queued, print goes straight to the result. It must pass on errors set
        // beforehand instead of resetting the status, or a validation failure would be reported as
        // success.
        d->print();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().errors, QStringList{"validare"});
        QCOMPARE(ids.first(), 3);
        QCOMPARE(d->m_requestId, -1);

        // Nothing kept: Continue ends at once, refused.
        d->Continue();
        QCOMPARE(results.size(), 2);
        QVERIFY(results.last().hasErrors);
        QCOMPARE(results.last().error, QOrvaneFiscalPrinter::FPCommunicationError::Validation);
        QCOMPARE(results.last().errors,
                 QStringList{QStringLiteral("Nu exista nicio comanda Tremol care poate fi continuata.")});
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the generated moc code has to be included
// below it.
QTEST_MAIN(TremolDriverTest)
#include "tst_tremoldriver.moc"
