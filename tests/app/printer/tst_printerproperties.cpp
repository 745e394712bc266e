/*
 * Runs unit checks on the printer settings object: its defaults, property setters, stored-value
 * loading, copying, error lists, payment and VAT tables, cash completion and text splitting. Tests
 * drive Printer through its setters and compare both the resulting values and the signals sent,
 * using signalOrder for emission order and payValues to flatten a payment table into strings. Two
 * checks skip Printer and fill an OrderContext directly, while another reaches the completion step
 * through Printer itself. Data slots supply rows to the test slot they are named after, and each
 * test builds its own objects, so no state passes between tests.
 */
#include "printertestaccess.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

using QOrvaneFiscalPrinter::PayMethod;
using QOrvaneFiscalPrinter::PayMethods;
using QOrvaneFiscalPrinter::Vat;

namespace {

using Notify = void (Printer::*)();

// Records the names of the watched signals in the order they fire while work runs. Sender and
// context are the same object, so on its own thread each slot runs inside the emit and the list
// order is the emission order. Only signals without parameters fit the Notify pointer type.
QStringList signalOrder(Printer* object, const QList<std::pair<QString, Notify>>& signalsToWatch,
                        const std::function<void()>& work)
{
    QStringList seen;
    QList<QMetaObject::Connection> connections;
    // The init-capture gives every slot its own copy of the name, while seen is shared by
    // reference so all slots append to one list.
    for (const auto& [name, member] : signalsToWatch)
        connections.append(QObject::connect(object, member, object, [&seen, n = name] { seen.append(n); }));
    work();
    // The slots refer to the local list, so they must go before the function returns; a later
    // emission would otherwise write to a destroyed object.
    for (const auto& c : connections)
        QObject::disconnect(c);
    return seen;
}

// Flattens each method to index:name:value, with a trailing * on the implicit one, as in
// "3:Cash:1*". The last three arguments are substituted in a single call, so a percent sign inside
// a name is not taken for a placeholder.
QStringList payValues(PayMethods* methods)
{
    QStringList values;
    for (PayMethod* m : methods->getPayMethods())
        values.append(QStringLiteral("%1:%2:%3%4").arg(m->index()).arg(m->name(), m->value(),
                                                          m->implicitPaymentMethod() ? "*" : ""));
    return values;
}

} // namespace

class PrinterPropertiesTest : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        Printer a;
        Printer b;
        // A UUID in text form without braces is 32 hex digits plus 4 hyphens, hence 36.
        QCOMPARE(a.uuid().size(), 36);
        QVERIFY(!a.uuid().contains('{'));
        QVERIFY(a.uuid() != b.uuid());
        // Subtracting the offset leaves out properties inherited from QObject. Together with the
        // next check, which reads offset + 58 as the last of 59, this pins both the number and the
        // closing position of the declarations, so adding a property means updating both.
        QCOMPARE(a.metaObject()->propertyCount() - a.metaObject()->propertyOffset(), 59);
        QCOMPARE(QString(a.metaObject()->property(a.metaObject()->propertyOffset() + 58).name()),
                 QStringLiteral("bluetoothPairValidated"));
        QCOMPARE(a.fileType(), QStringLiteral("tallomer"));
        QCOMPARE(a.fileExtension(), QStringLiteral("bon"));
        QCOMPARE(a.connectionType(), 1);
        QCOMPARE(a.baudRate(), 115200);
        QCOMPARE(a.port(), 3999);
        QCOMPARE(a.maxCharactersPerLine(), 30);
        QVERIFY(a.addFileNameToErrorMessage());
        QVERIFY(a.addDateTimeToMovedFiles());
        QVERIFY(a.vats() && a.payMethods());
        // A fresh table has no parent, unlike the table made by copyDataFromPrinter, which
        // copyIsDeep expects to belong to the copy.
        QVERIFY(!a.vats()->parent());
    }

    void setters()
    {
        Printer p;
        QSignalSpy uuid(&p, &Printer::uuidChanged);
        // A blank id is not stored: a generated 36-character one takes its place, and the change
        // is still signalled.
        p.setUuid(QStringLiteral("   "));
        QCOMPARE(uuid.size(), 1);
        QCOMPARE(p.uuid().size(), 36);
        p.setUuid(QStringLiteral("  abc  "));
        QCOMPARE(p.uuid(), QStringLiteral("abc"));
        // Repeating the current value must stay silent, so the count stays at 2: one for the blank
        // id, one for the trimmed "abc".
        p.setUuid(QStringLiteral("abc"));
        QCOMPARE(uuid.size(), 2);

        // Turning on startup printing also turns on order printing, and its own signal comes
        // first. The reverse link does not exist, which the check after this one covers.
        QCOMPARE(signalOrder(&p, {{"printAtStartupChanged()", &Printer::printAtStartupChanged},
                              {"printOrdersAtStartUpChanged()", &Printer::printOrdersAtStartUpChanged}},
                             [&] { p.setPrintAtStartup(true); }),
                 (QStringList{"printAtStartupChanged()", "printOrdersAtStartUpChanged()"}));
        QVERIFY(p.printOrdersAtStartUp());
        QVERIFY(signalOrder(&p, {{"printAtStartupChanged()", &Printer::printAtStartupChanged}},
                            [&] { p.setPrintOrdersAtStartUp(true); }).isEmpty());

        // Ports are clamped to 0..65535 rather than rejected: 70000 becomes 65535 and -5 becomes
        // 0.
        p.setBluetoothPort(70000);
        QCOMPARE(p.bluetoothPort(), 65535);
        p.setBluetoothPort(-5);
        QCOMPARE(p.bluetoothPort(), 0);
        p.setBluetoothSerialPort(QStringLiteral(" /dev/rfcomm0 "));
        QCOMPARE(p.bluetoothSerialPort(), QStringLiteral("/dev/rfcomm0"));

        QSignalSpy vats(&p, &Printer::vatsChanged);
        // Handing back the table already in use counts as no change.
        p.setVats(p.vats());
        QCOMPARE(vats.size(), 0);

        // The barcode mapping depends on the fiscal printer type: code 3 maps to 3 at first, but
        // to -1 once the type is 3.
        QCOMPARE(p.printerBarcodeType(3), 3);
        p.setFiscalPrinterType(3);
        QCOMPARE(p.printerBarcodeType(3), -1);
    }

    // Switching the connection type empties the fields of the kind being left. Type 2 drops the
    // Bluetooth address and pairing flag, type 3 drops the ip, and the serial port name survives
    // the switch to type 2.
    void connectionTypeClears()
    {
        Printer p;
        p.setSerialPortName(QStringLiteral("/dev/ttyS0"));
        p.setIp(QStringLiteral("10.0.0.2"));
        p.setConnectionType(3);
        p.setBluetoothAddress(QStringLiteral("00:11:22:33:44:55"));
        p.setBluetoothPairValidated(true);
        // Set again because moving to type 3 clears the ip, as checked further down; without this
        // the later comparison would have nothing to keep.
        p.setIp(QStringLiteral("10.0.0.2"));
        p.setConnectionType(2);
        QVERIFY(p.bluetoothAddress().isEmpty());
        QVERIFY(!p.bluetoothPairValidated());
        QCOMPARE(p.ip(), QStringLiteral("10.0.0.2"));
        QCOMPARE(p.serialPortName(), QStringLiteral("/dev/ttyS0"));
        // The address is entered while type 2 is active, so this shows that entering type 3 keeps
        // Bluetooth data set beforehand. Loading stored settings relies on the same thing.
        p.setBluetoothAddress(QStringLiteral("AA"));
        p.setConnectionType(3);
        QVERIFY(p.ip().isEmpty());
        QCOMPARE(p.bluetoothAddress(), QStringLiteral("AA"));
        // Type 7 matches none of the clearing cases: the type change is signalled, but the address
        // stays and sends no signal.
        QStringList seen = signalOrder(&p, {{"connectionTypeChanged()", &Printer::connectionTypeChanged},
                                            {"bluetoothAddressChanged()", &Printer::bluetoothAddressChanged}},
                                       [&] { p.setConnectionType(7); });
        QCOMPARE(seen, QStringList{"connectionTypeChanged()"});
        QCOMPARE(p.bluetoothAddress(), QStringLiteral("AA"));
    }

    // The loader writes stored keys in ascending order; a Bluetooth printer comes back whole.
    void storedBluetoothPrinterLoads()
    {
        // QVariantMap iterates in key order, so every bluetooth key is applied before
        // connectionType. The switch to 3 therefore happens with the Bluetooth fields already
        // filled and must not wipe them.
        QVariantMap stored{{"bluetoothAddress", "00:11:22:33:44:55"}, {"bluetoothPairValidated", true},
                           {"bluetoothPort", 3},                      {"bluetoothSerialPort", "/dev/rfcomm1"},
                           {"bluetoothUuid", "1101"},                 {"connectionType", 3},
                           {"ip", ""},                                {"port", 3999},
                           {"usbPath", ""}};
        Printer p;
        // setProperty returns false for a name that is not a declared property or a value that
        // cannot be converted, so this also catches a renamed property that stored settings still
        // use.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QVERIFY(p.setProperty(it.key().toLatin1(), it.value()));
        QCOMPARE(p.bluetoothAddress(), QStringLiteral("00:11:22:33:44:55"));
        QCOMPARE(p.bluetoothPort(), 3);
        QCOMPARE(p.bluetoothSerialPort(), QStringLiteral("/dev/rfcomm1"));
        QCOMPARE(p.bluetoothUuid(), QStringLiteral("1101"));
        QVERIFY(p.bluetoothPairValidated());
        QCOMPARE(p.connectionType(), 3);
    }

    void fileTypeSwitchesAnswerFile()
    {
        Printer p;
        p.setAnswerFile(QStringLiteral("/x/Fisier Raspuns.txt"));
        p.setErrFile(QStringLiteral("/x/Fisier Erori.txt"));
        p.setWriteErrInDifferentFile(true);
        // Choosing json rewrites the answer file suffix from .txt to .json, turns off the separate
        // error file and empties its path. The answer file signal precedes the type signal, so
        // listeners to fileTypeChanged already see the new path.
        QCOMPARE(signalOrder(&p, {{"answerFileChanged()", &Printer::answerFileChanged}, {"fileTypeChanged()", &Printer::fileTypeChanged}},
                             [&] { p.setFileType(QStringLiteral("json")); }),
                 (QStringList{"answerFileChanged()", "fileTypeChanged()"}));
        QCOMPARE(p.answerFile(), QStringLiteral("/x/Fisier Raspuns.json"));
        QVERIFY(!p.writeErrInDifferentFile());
        QVERIFY(p.errFile().isEmpty());
        // The comparison is case-sensitive: "JSON" is not "json", so the suffix goes back to .txt.
        p.setFileType(QStringLiteral("JSON"));
        QCOMPARE(p.answerFile(), QStringLiteral("/x/Fisier Raspuns.txt"));
    }

    // Copying takes over the name, uuid and file type but not the configuration errors. The VAT
    // table is duplicated, so changing value "A" to "B" in the copy leaves the source at "A".
    void copyIsDeep()
    {
        Printer source;
        source.setName(QStringLiteral("Sursa"));
        source.setFileType(QStringLiteral("fprint"));
        source.vats()->addVat(new Vat("19%", "1", "A", false, source.vats()));
        source.setConfigurationErrors({"lipsa"});
        Printer copy;
        copy.copyDataFromPrinter(&source);
        QCOMPARE(copy.name(), QStringLiteral("Sursa"));
        QCOMPARE(copy.uuid(), source.uuid());
        QCOMPARE(copy.fileType(), QStringLiteral("fprint"));
        QVERIFY(copy.configurationErrors().isEmpty());
        QVERIFY(copy.vats() != source.vats());
        copy.setVatValue(0, QStringLiteral(" B "));
        QCOMPARE(copy.vats()->getVat(0)->value(), QStringLiteral("B"));
        QCOMPARE(source.vats()->getVat(0)->value(), QStringLiteral("A"));
        QCOMPARE(copy.vats()->parent(), &copy);
    }

    // Covers how the error, warning and configuration lists decide when to signal.
    void statusLists()
    {
        Printer p;
        p.setName(QStringLiteral("P"));
        QSignalSpy changed(&p, &Printer::errorsChanged);
        QSignalSpy notified(&p, &Printer::printerErrorNotification);
        // addError ignores a duplicate, and it neither raises hasErrors nor sends a notification.
        p.addError(QStringLiteral("A"));
        p.addError(QStringLiteral("A"));
        QCOMPARE(changed.size(), 1);
        QVERIFY(!p.hasErrors());
        QCOMPARE(notified.size(), 0);

        Printer q;
        QSignalSpy qChanged(&q, &Printer::errorsChanged);
        QSignalSpy qNotified(&q, &Printer::printerErrorNotification);
        // Four calls give three changes, since the second repeats the list. They give one
        // notification: the same errors returning after a clear are not announced again.
        q.setErrors({"A"});
        q.setErrors({"A"});
        q.setErrors({});
        q.setErrors({"A"});
        QCOMPARE(qChanged.size(), 3);
        QCOMPARE(qNotified.size(), 1);
        // Lists are compared in order, so {"A","B"} and then {"B","A"} each count as new, taking
        // notifications from 1 to 3.
        q.setErrors({"A", "B"});
        q.setErrors({"B", "A"});
        QCOMPARE(qNotified.size(), 3);

        QSignalSpy config(&q, &Printer::configurationErrorsChanged);
        q.setConfigurationErrors({"x"});
        QVERIFY(q.configurationIncomplete());
        q.setConfigurationErrors({});
        QVERIFY(!q.configurationIncomplete());
        QCOMPARE(config.size(), 2);

        QOrvaneFiscalPrinter::FPCommunicationStatus s;
        s.hasWarnings = true;
        s.warnings = QStringList{"w"};
        // Raises the flag first so that applying a status with only warnings has something to
        // reset; the errors left from above must vanish too.
        q.setHasErrors(true);
        q.setStatus(s);
        QVERIFY(!q.hasErrors());
        QVERIFY(q.errors().isEmpty());
        QCOMPARE(q.warnings(), QStringList{"w"});
    }

    void editingRestartsQuietTime()
    {
        Printer p;
        QTimer* quiet = PrinterTestAccess::quietTimer(p);
        // Clearing the flag on a fresh printer starts nothing. The timer starts on the change from
        // edited to not edited, not while editing is under way.
        p.setIsEdited(false);
        QVERIFY(!quiet->isActive());
        p.setIsEdited(true);
        QVERIFY(!quiet->isActive());
        p.setIsEdited(false);
        QVERIFY(quiet->isActive());
    }

    // The nine names and indices are the same in every row; the device values differ by file type.
    // Cash is 1 for fiscalNet but 0 for the other two, and json numbers its methods 0 to 8 without
    // the gap at 4 that fprint has.
    void partnerTables_data()
    {
        QTest::addColumn<QString>("fileType");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("fiscalNet") << "fiscalNet"
                                   << QStringList{"1:Card:2", "2:Avans Numerar:8", "3:Cash:1*", "4:Tichete de Masa:4",
                                                  "5:Tichete Valorice:5", "6:Voucher:6", "7:Credit:3",
                                                  "8:Metode Moderne de Plata:7", "9:Alte Metode de Plata:9"};
        QTest::newRow("fprint") << "fprint"
                                << QStringList{"1:Card:1", "2:Avans Numerar:8", "3:Cash:0*", "4:Tichete de Masa:3",
                                               "5:Tichete Valorice:5", "6:Voucher:6", "7:Credit:2",
                                               "8:Metode Moderne de Plata:7", "9:Alte Metode de Plata:9"};
        QTest::newRow("json") << "json"
                              << QStringList{"1:Card:1", "2:Avans Numerar:7", "3:Cash:0*", "4:Tichete de Masa:3",
                                             "5:Tichete Valorice:4", "6:Voucher:5", "7:Credit:2",
                                             "8:Metode Moderne de Plata:6", "9:Alte Metode de Plata:8"};
    }
    void partnerTables()
    {
        QFETCH(QString, fileType);
        QFETCH(QStringList, values);
        Printer p;
        // The file type must be set before the premade methods are built, because it selects their
        // values.
        p.setFileType(fileType);
        p.setPremadePayMethods_Partner();
        QCOMPARE(payValues(p.payMethods()), values);
        p.setPremadeVats_Partner();
        QCOMPARE(p.vats()->rowCount(), 8);
        QCOMPARE(p.vats()->getVat(7)->name(), QStringLiteral("7%"));
        QCOMPARE(p.vats()->getIndexByValue(QStringLiteral("5")), QStringLiteral("5"));
    }

    void datecsDefaults()
    {
        Printer p;
        p.setFiscalPrinterType(1);
        // Fills codes 0 to 5, leaving 6, 7 and 8 for the defaults to add. M0 is created with both
        // flags false yet ends up marked implicit.
        for (int i = 0; i < 6; ++i)
            p.payMethods()->addPayMethod(
                new PayMethod(QStringLiteral("M%1").arg(i), i, QString::number(i), false, false, p.payMethods()));
        QVERIFY(p.ensureDatecsPaymentMethodDefaults());
        QCOMPARE(payValues(p.payMethods()),
                 (QStringList{"0:M0:0*", "1:M1:1", "2:M2:2", "3:M3:3", "4:M4:4", "5:M5:5", "6:Plată modernă:6",
                              "7:Avans în numerar:7", "8:Alte metode de plată:8"}));
        // A second call finds nothing to add and returns false, so the result tells whether the
        // table changed.
        QVERIFY(!p.ensureDatecsPaymentMethodDefaults());

        Printer taken;
        taken.setFiscalPrinterType(1);
        // Value "7" is already used by the method at index 0, so the default with code 7 is left
        // out while others are still added.
        taken.payMethods()->addPayMethod(new PayMethod("Cash", 0, "7", false, true, taken.payMethods()));
        QVERIFY(taken.ensureDatecsPaymentMethodDefaults());
        QVERIFY(!taken.payMethods()->getPayMethod(7));

        Printer tremol;
        tremol.setFiscalPrinterType(3);
        QVERIFY(!tremol.ensureDatecsPaymentMethodDefaults());
        QCOMPARE(tremol.payMethods()->getPayMethods().size(), 0);
    }

    // Methods are addressed by index, not by position: 4 reaches the second entry. Values are
    // trimmed, a forbidden method keeps its empty value, and the unknown index 12 is ignored.
    void payMethodValues()
    {
        Printer p;
        p.payMethods()->addPayMethod(new PayMethod("Numerar", 0, "0", false, true, p.payMethods()));
        p.payMethods()->addPayMethod(new PayMethod("Interzis", 4, "", true, false, p.payMethods()));
        p.setPayMethodValue(0, QStringLiteral(" 9 "));
        p.setPayMethodValue(4, QStringLiteral("4"));
        p.setPayMethodValue(12, QStringLiteral("x"));
        QCOMPARE(p.payMethods()->getPayMethod(0)->value(), QStringLiteral("9"));
        QCOMPARE(p.payMethods()->getPayMethod(4)->value(), QString());
    }

    void cashCompletion_data()
    {
        QTest::addColumn<QStringList>("methods");
        // A result of -2 means no usable cash method and comes with one error; -1, checked in the
        // test itself, means nothing needs adding.
        QTest::addColumn<int>("expected");
        // name:code:value[:forbidden]
        QTest::newRow("exact name first pass") << QStringList{"Avans numerar:1:1", "Plata numerar:2:2", "CASH:3:3"} << 3;
        // Without an exact cash name, a looser match on the name applies; it passes over the
        // advance entry at code 1 and yields 2.
        QTest::newRow("second pass skips avans") << QStringList{"Avans numerar:1:1", "Plata numerar:2:2"} << 2;
        QTest::newRow("empty value skipped") << QStringList{"Numerar:1:", "Card:2:2"} << -2;
        QTest::newRow("forbidden skipped") << QStringList{"Numerar:1:1:x"} << -2;
        // Numerar is the cash match, but its value 5 first appears at code 1, so that code is
        // returned.
        QTest::newRow("shared value takes earlier code") << QStringList{"Card:1:5", "Numerar:2:5"} << 1;
    }
    void cashCompletion()
    {
        QFETCH(QStringList, methods);
        QFETCH(int, expected);
        OrderContext c;
        c.fillPayDifferenceWithCash = true;
        for (const QString& m : methods) {
            // Empty parts are kept, so "Numerar:1:" gives three fields with an empty value. A
            // fourth field, whatever its text, marks the method forbidden.
            const QStringList f = m.split(':');
            c.payMethods.append({f.at(0), f.at(1).toInt(), f.at(2), f.size() > 3, false});
        }
        // The item costs 10 x 1, less 10 percent is 9.00, plus the markup of 1 is 10.00. A payment
        // of 9.99 leaves 0.01 missing, the smallest gap that must still trigger completion.
        OrderRequest::FiscalReceipt receipt;
        FiscalItem& a = receipt.addProduct();
        a.price = dec::decimal<10>(10);
        a.quantity = dec::decimal<10>(1);
        a.discountId = 2;
        a.discountValue = dec::decimal<10>(10);
        FiscalDiscount& up = receipt.addDiscount();
        up.discountType = 3;
        up.discountValue = dec::decimal<10>(1);
        FiscalPayment& card = receipt.addPayment();
        card.paymentType = 9;
        card.paymentValue = dec::fromString("9.99");
        QStringList errors;
        const int code = c.paymentDifferenceCashCode(receipt.bill, true, false, errors);
        QCOMPARE(code, expected);
        QCOMPARE(errors.size(), expected == -2 ? 1 : 0);

        // Paid in full (9.00 due after the discount, 10.00 after the markup): nothing to add.
        card.paymentValue = dec::decimal<10>(10);
        QStringList none;
        QCOMPARE(c.paymentDifferenceCashCode(receipt.bill, true, false, none), -1);
        QCOMPARE(c.paymentDifferenceCashCode(receipt.bill, true, true, none), -1);
    }

    // The bill totals 15 and 12 is paid, so one cash payment is appended. It carries code 0 and an
    // amount of 0, not the missing 3.
    void completionThroughPrinter()
    {
        Printer p;
        p.setFillPayDifferenceWithCash(true);
        p.payMethods()->addPayMethod(new PayMethod("Numerar", 0, "0", false, true, p.payMethods()));
        FiscalBill bill;
        FiscalItem item;
        item.price = dec::decimal<10>(15);
        item.quantity = dec::decimal<10>(1);
        FiscalPayment pay;
        pay.paymentType = 1;
        pay.paymentValue = dec::decimal<10>(12);
        Item line{0, &item, nullptr, nullptr, nullptr, nullptr};
        Item payment{1, nullptr, &pay, nullptr, nullptr, nullptr};
        bill.items = {&line, &payment};
        QList<QString> errors;
        QVERIFY(p.completePaymentDifferenceWithCash(&bill, true, false, errors));
        QCOMPARE(bill.items.size(), 3);
        Item* added = bill.items.last();
        QCOMPARE(added->type, 1);
        QCOMPARE(added->fiscalPayment->paymentType, 0);
        QCOMPARE(added->fiscalPayment->paymentValue, dec::decimal<10>(0));
        // The appended item and its payment are on the heap, unlike the two built above on the
        // stack. The payment goes first because it is reached through the item.
        delete added->fiscalPayment;
        delete added;
    }

    // Widths below 1 act as 1: with splitting on, "abc" becomes three lines, and with it off the
    // text is cut to "a". A text exactly as long as the width stays whole.
    void splitWidthBelowOne()
    {
        OrderContext c;
        c.maxCharactersPerLine = 0;
        c.splitNonFiscalText = true;
        QCOMPARE(c.splitTextLine(QStringLiteral("abc")), (QStringList{"a", "b", "c"}));
        c.maxCharactersPerLine = -4;
        c.splitNonFiscalText = false;
        QCOMPARE(c.splitTextLine(QStringLiteral("abc")), QStringList{"a"});
        c.maxCharactersPerLine = 3;
        QCOMPARE(c.splitTextLine(QStringLiteral("abc")), QStringList{"abc"});
    }
};

// Creates a QCoreApplication, which supports the timer check without needing a display. The moc
// output is included after it because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(PrinterPropertiesTest)
#include "tst_printerproperties.moc"
