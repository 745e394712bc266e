/*
 * Checks how validation errors are listed, held back in a buffer and released, and when the change
 * signals fire. All tests share one singleton, so init() has to bring it back to an empty state
 * before each of them. Errors go either to the visible list or to the buffer, depending on the
 * buffering flag and the bypass argument, and unBuffer() brings held entries into view.
 */
#include "validation.h"

#include <QSignalSpy>
#include <QTest>

class TestValidation : public QObject
{
    Q_OBJECT

private:
    // Belongs to the singleton and is fetched again by init(), so it is not deleted here.
    Validation *v = nullptr;

private slots:
    void init()
    {
        v = Validation::GetInstance();
        v->setShouldBufferErrors(false);
        v->reset();
        // reset() leaves the buffer alone, so held errors are first moved to the list and then
        // wiped by the second reset().
        v->unBuffer();
        v->reset();
    }

    void singletonIsCreatedOnce()
    {
        QCOMPARE(Validation::GetInstance(), v);
    }

    void addErrorGoesStraightToTheList()
    {
        QSignalSpy errors(v, &Validation::errorsChanged);
        QSignalSpy flag(v, &Validation::hasErrorChanged);
        v->setShouldBufferErrors(true);
        v->addError("Portul nu poate fi gol");
        // Without a source the text before the colon is empty. The buffering flag, though on, does
        // not affect addError().
        QCOMPARE(v->errors(), QStringList{": Portul nu poate fi gol"});
        QCOMPARE(errors.count(), 1);
        QCOMPARE(flag.count(), 0);
        QVERIFY(!v->hasError());
        // A duplicate is dropped silently; the same message from another source counts as a new
        // entry.
        v->addError("Portul nu poate fi gol");
        QCOMPARE(errors.count(), 1);
        v->addError("Portul nu poate fi gol", "Casa 1");
        v->addError("Portul nu poate fi gol", "Casa 2");
        QCOMPARE(v->errors(), (QStringList{": Portul nu poate fi gol", "Casa 1: Portul nu poate fi gol",
                                           "Casa 2: Portul nu poate fi gol"}));
    }

    void addErrors_data()
    {
        QTest::addColumn<bool>("buffering");
        QTest::addColumn<bool>("bypass");
        QTest::addColumn<bool>("shown");
        QTest::newRow("direct") << false << false << true;
        QTest::newRow("buffering") << true << false << false;
        QTest::newRow("buffering bypassed") << true << true << true;
        QTest::newRow("bypass without buffering") << false << true << true;
    }

    void addErrors()
    {
        QFETCH(bool, buffering);
        QFETCH(bool, bypass);
        QFETCH(bool, shown);
        v->setShouldBufferErrors(buffering);
        QCOMPARE(v->getShouldBufferErrors(), buffering);
        QSignalSpy errors(v, &Validation::errorsChanged);
        QSignalSpy flag(v, &Validation::hasErrorChanged);
        v->addErrors({"Eroare A", "Eroare B", "Eroare A"}, "Casa", bypass);
        // One signal per call, even when the entries went to the buffer and the list stayed empty.
        QCOMPARE(errors.count(), 1);
        const QStringList entries = {"Casa: Eroare A", "Casa: Eroare B"};
        QCOMPARE(v->errors(), shown ? entries : QStringList());
        QCOMPARE(v->hasError(), shown);
        QCOMPARE(flag.count(), shown ? 1 : 0);

        v->addErrors({"Eroare A"}, "Casa", bypass);
        v->addErrors({}, "Casa", bypass);
        // Neither a repeated error nor an empty list may emit, whether the entries are visible or
        // held.
        QCOMPARE(errors.count(), 1);

        v->setShouldBufferErrors(false);
        v->unBuffer();
        // unBuffer() replaces the list instead of appending to it, so errors already shown vanish
        // when nothing was held.
        QCOMPARE(errors.count(), 2);
        // Returning to the list shows what was held back, and only that.
        QCOMPARE(v->errors(), shown ? QStringList() : entries);
        QCOMPARE(v->hasError(), !shown);
    }

    void resetKeepsTheBuffer()
    {
        v->setShouldBufferErrors(true);
        v->addErrors({"Tinut"}, "Casa");
        v->addError("Vizibil");
        // Set by hand because addError() does not raise the flag.
        v->setHasError(true);
        v->reset();
        QVERIFY(!v->hasError());
        QVERIFY(v->errors().isEmpty());
        v->unBuffer();
        QCOMPARE(v->errors(), QStringList{"Casa: Tinut"});
        QVERIFY(v->hasError());
    }

    void setErrorsAndFlagEmitOnlyOnChange()
    {
        QSignalSpy errors(v, &Validation::errorsChanged);
        QSignalSpy flag(v, &Validation::hasErrorChanged);
        v->setErrors({"a"});
        v->setErrors({"a"});
        QCOMPARE(errors.count(), 1);
        v->setHasError(true);
        v->setHasError(true);
        QCOMPARE(flag.count(), 1);
        // setProperty() returns true only for a declared property, so this also covers writing by
        // name, as QML does.
        QVERIFY(v->setProperty("errors", QStringList{"b"}));
        QCOMPARE(errors.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestValidation)
#include "tst_validation.moc"
