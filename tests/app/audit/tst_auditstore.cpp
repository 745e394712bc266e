/*
 * Runs AuditService against real SQLite files in temporary folders and checks that what was
 * recorded is in the file, in order, with an unbroken hash chain. A typical test opens a store,
 * records events, disturbs the file, the lock or the free space from outside, lets the store
 * settle, then reads the rows back and has verifyAuditChain() recompute the chain. Writing happens
 * apart from record(), so tests wait for pendingCount() to reach 0, for available() to change, or
 * for the blocking shutdown() before they judge the rows. The tampering tests share one template
 * file, built once by initTestCase() and changed only through copies.
 */
#include "auditchainverifier.h"
#include "auditfixture.h"
#include "auditservice.h"
#include "smalldisk.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include <cstdio>

#include <sys/stat.h>

// Qt Test runs the private slots as tests, and a slot named like a test plus "_data" supplies its
// table. QCOMPARE, QVERIFY and the QTRY macros return only from the function they stand in. A
// failure inside a helper or a lambda therefore does not stop the test that called it.
class TestAuditStore : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the template and its copies stay on disk for the whole
    // run and are removed with it.
    QTemporaryDir m_templateDir;
    QString m_template; // a closed file of five chained rows, copied for each tampering case

    // Derives the fields from n, so that a row can be told from its neighbours: n = 7 gives
    // operation_id 1007, request_id -7 and duration_ms 1750. The correlation id is new on each
    // call, so two events with the same n still differ. The Romanian letters take text outside
    // ASCII through both storage and hashing.
    static QVariantMap fullEvent(int n)
    {
        QVariantMap e = auditEvent(QStringLiteral("printer.operation.finished"), QStringLiteral("operation"));
        e.insert(QStringLiteral("correlation_id"), AuditService::newCorrelationId());
        e.insert(QStringLiteral("printer_uuid"), QStringLiteral("uuid-%1").arg(n));
        e.insert(QStringLiteral("printer_name"), QStringLiteral("Casa %1 ăîșț").arg(n));
        e.insert(QStringLiteral("operation_id"), quint64(1000 + n));
        e.insert(QStringLiteral("request_id"), qint64(-n));
        e.insert(QStringLiteral("origin"), QStringLiteral("http"));
        e.insert(QStringLiteral("status"), QStringLiteral("success"));
        e.insert(QStringLiteral("summary"), QStringLiteral("Operația %1").arg(n));
        e.insert(QStringLiteral("duration_ms"), qint64(250 * n));
        e.insert(QStringLiteral("endpoint"), QStringLiteral("/print"));
        e.insert(QStringLiteral("request_json"), QStringLiteral("{\"n\":%1}").arg(n));
        e.insert(QStringLiteral("command_json"), QStringLiteral("{\"c\":[1,2,%1]}").arg(n));
        e.insert(QStringLiteral("response_json"), QStringLiteral("{\"ok\":true}"));
        e.insert(QStringLiteral("details_json"), QStringLiteral("{\"state\":\"finished\"}"));
        return e;
    }

    // Gives each call a file name of its own, because QFile::copy() refuses to overwrite an
    // existing file. Only the main database file is copied, which is enough because initTestCase()
    // checks that the template has no write-ahead content. An empty string means that the copy
    // failed.
    QString tamperCopy()
    {
        static int counter = 0;
        const QString copy = m_templateDir.filePath(QStringLiteral("copy-%1.sqlite").arg(++counter));
        if (!QFile::copy(m_template, copy))
            return QString();
        return copy;
    }


    // The size must be at least 1, since the first byte is set after the loop. A SQLite file
    // begins with the letter S, so the fixed 'x' rules out a valid header.
    static QByteArray randomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(QRandomGenerator::global()->bounded(256));
        // Never the SQLite header by chance.
        bytes[0] = 'x';
        return bytes;
    }

    // With at == 0 the file is emptied first and then holds just these bytes. With any other
    // offset it is opened for reading and writing, so that the bytes before the offset survive.
    // Both ways write into the existing file and keep its inode, which the changed-in-place tests
    // depend on.
    static bool writeBytes(const QString &file, const QByteArray &bytes, qint64 at = 0)
    {
        QFile f(file);
        if (!f.open(at ? QIODevice::ReadWrite : QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return f.seek(at) && f.write(bytes) == bytes.size();
    }

    // An unreadable file and an empty one both give an empty array, so a comparison with known
    // content fails in either case.
    static QByteArray bytesOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Identifies the file behind a path: writing in place keeps the number, while a rename over
    // the path brings another. 0 stands for a failed stat().
    static ino_t inodeOf(const QString &file)
    {
        struct stat info;
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : 0;
    }

    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type.
    // A folder whose st_mode is 040700 gives 0700. A path that cannot be read gives 0, which no
    // caller expects.
    static unsigned modeOf(const QString &path)
    {
        struct stat info;
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
    }

    // Checks SQLite's own page structure, which the hash chain says nothing about. Only the first
    // result row is read: a sound file gives the single row "ok", a damaged one its first problem,
    // and a query that fails leaves the string empty.
    static QString quickCheck(const QString &file)
    {
        QString verdict;
        withAuditFile(file, [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA quick_check")) && q.next())
                verdict = q.value(0).toString();
            return true;
        });
        return verdict;
    }

    // Keeps the order in which auditRows() returns the rows, which the tests rely on when they
    // compare by position.
    static QStringList actionsIn(const QString &file)
    {
        QStringList actions;
        for (const QVariantMap &row : auditRows(file, QStringLiteral("action")))
            actions << row.value("action").toString();
        return actions;
    }

    // The numbers n of the rows "<prefix>n" in file order.
    static QList<int> numbersIn(const QStringList &actions, const QString &prefix)
    {
        // With the prefix "after.", the action "after.7" gives 7, while notices such as
        // "audit.events.lost" are skipped. The result can therefore be shorter than the list of
        // actions.
        QList<int> numbers;
        for (const QString &action : actions) {
            if (action.startsWith(prefix))
                numbers << action.mid(prefix.size()).toInt();
        }
        return numbers;
    }

    // Of the events 0..recorded-1, the stored ones are those before the outage and the newest after it:
    // what is missing is one run that starts where the outage began, as long as the count of lost events.
    static void verifyNewestKept(const QList<int> &stored, int recorded, qint64 lost)
    {
        // Worked example: 10 recorded and 3 lost leaves 7 stored, say 0, 1, 5, 6, 7, 8, 9. The
        // counts add up, the last is 9, gapStart stops at 2, and from there each number is its
        // index plus 3. With nothing lost, gapStart reaches the end and the last loop has nothing
        // to do. A failed check returns only from here, so callers ask QTest::currentTestFailed()
        // before going on.
        QCOMPARE(stored.size() + lost, qint64(recorded));
        QVERIFY(!stored.isEmpty());
        QCOMPARE(stored.last(), recorded - 1);
        int gapStart = 0;
        while (gapStart < stored.size() && stored.at(gapStart) == gapStart)
            ++gapStart;
        for (int i = gapStart; i < stored.size(); ++i)
            QCOMPARE(stored.at(i), int(i + lost));
    }

    // Adds up all the loss notices, so the total can be set against lostCount() even if the losses
    // were reported in several rows. A notice without a readable number adds 0.
    static qint64 lostInChain(const QString &file)
    {
        qint64 lost = 0;
        for (const QVariantMap &row : auditRows(file, QStringLiteral("action,details_json"))) {
            if (row.value("action").toString() == QLatin1String("audit.events.lost"))
                lost += QJsonDocument::fromJson(row.value("details_json").toByteArray()).object().value("lost").toInt();
        }
        return lost;
    }

private slots:
    // Runs once before the other tests. The template gets the ids 1 to 5 from fullEvent(1) to
    // fullEvent(5), and the tampering tests count on those numbers, for example that row 3 has the
    // summary ending in 3.
    void initTestCase()
    {
        QVERIFY(m_templateDir.isValid());
        const QString root = m_templateDir.filePath(QStringLiteral("template"));
        auto service = openAuditService(root);
        QVERIFY(service->available());
        for (int i = 1; i <= 5; ++i)
            service->record(fullEvent(i));
        // Destroying the service closes its connection, so that the rows end up in the main file.
        service.reset();
        m_template = auditFileIn(root);
        // tamperCopy() takes the main file alone. Rows still sitting in the write-ahead file would
        // be absent from each copy, so that file must be gone or empty.
        QVERIFY(!QFile::exists(m_template + QStringLiteral("-wal")) || QFile(m_template + QStringLiteral("-wal")).size() == 0);
        const AuditChainReport report = verifyAuditChain(m_template);
        QVERIFY2(report.ok, qPrintable(report.reason));
        QCOMPARE(report.rows, 5);
    }

    // The first row of a new file has a null previous_hash, and the second row must name the hash
    // of the first.
    void freshStoreChainsFromNull()
    {
        QTemporaryDir dir;
        auto service = openAuditService(dir.path());
        QVERIFY(service->available());
        QCOMPARE(service->databasePath(), QDir::toNativeSeparators(auditFileIn(dir.path())));
        // Identical content still gives two different hashes, because each row covers its predecessor.
        service->record(auditEvent(QStringLiteral("same.action")));
        // The same action again: if the hash covered the row's own content alone, only differences
        // such as the time could tell the two apart.
        service->record(auditEvent(QStringLiteral("same.action")));
        // Blocks until the queue is written, so the rows can be read straight afterwards.
        service->shutdown();

        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()));
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].value("previous_hash").isNull());
        QCOMPARE(rows[1].value("previous_hash").toString(), rows[0].value("event_hash").toString());
        QVERIFY(rows[0].value("event_hash") != rows[1].value("event_hash"));
        QCOMPARE(rows[0].value("event_hash").toString().size(), 64);
        QVERIFY(verifyAuditChain(auditFileIn(dir.path())).ok);
    }

    // SQLite's typeof() reports how a value was really stored, not how the column was declared.
    // The hash is computed over values, so a number kept as text, or the reverse, could read back
    // differently from what was hashed.
    void valuesKeepTheirTypes()
    {
        QTemporaryDir dir;
        auto service = openAuditService(dir.path());
        QVariantMap e = fullEvent(7);
        e.insert(QStringLiteral("operation_id"), QStringLiteral("42")); // text from a careless emitter
        e.insert(QStringLiteral("printer_name"), 1234);                  // number in a text column
        service->record(e);
        service->shutdown();

        // Set only after the last comparison below has passed, because a failed QCOMPARE leaves
        // just the inner lambda and would otherwise go unnoticed by this function.
        bool checked = false;
        withAuditFile(auditFileIn(dir.path()), [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            q.exec("SELECT typeof(operation_id), typeof(request_id), typeof(printer_name), typeof(endpoint), "
                   "request_id, typeof(origin) FROM audit_events");
            if (!q.next())
                return false;
            // QCOMPARE contains a plain return, which does not compile in the outer lambda because
            // that one returns bool. The inner lambda returns nothing, so the comparisons can
            // stand there.
            [&] {
                QCOMPARE(q.value(0).toString(), QStringLiteral("integer"));
                QCOMPARE(q.value(1).toString(), QStringLiteral("integer"));
                QCOMPARE(q.value(2).toString(), QStringLiteral("text"));
                QCOMPARE(q.value(3).toString(), QStringLiteral("text"));
                // The -7 comes from fullEvent(7), whose request_id is the negated n. The sign has
                // to survive the trip as well.
                QCOMPARE(q.value(4).toLongLong(), qint64(-7));
                checked = true;
            }();
            return true;
        });
        QVERIFY(checked);
        QVERIFY(verifyAuditChain(auditFileIn(dir.path())).ok);
    }

    // Each row is a value that may change its form on the way through the database, such as "007",
    // which an integer column can give back as 7. The chain holds only if the hash is taken over
    // the form that is read back.
    void unusualValuesStillVerifyAfterReadBack_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        // 18446744073709551615 does not fit SQLite's signed 64-bit integers, which end at
        // 9223372036854775807.
        QTest::newRow("largest unsigned operation id") << "operation_id" << QVariant(std::numeric_limits<quint64>::max());
        QTest::newRow("integer given as padded text") << "request_id" << QVariant(QStringLiteral("007"));
        QTest::newRow("integer given as text with blanks") << "request_id" << QVariant(QStringLiteral(" 12 "));
        QTest::newRow("fractional duration") << "duration_ms" << QVariant(12.5);
        // A double without a fraction: 40.0 may come back as the integer 40, whose text differs
        // from that of a floating-point number.
        QTest::newRow("whole double duration") << "duration_ms" << QVariant(40.0);
        QTest::newRow("exponent text") << "duration_ms" << QVariant(QStringLiteral("1e3"));
        QTest::newRow("boolean in an integer column") << "operation_id" << QVariant(true);
        QTest::newRow("words in an integer column") << "request_id" << QVariant(QStringLiteral("n/a"));
        QTest::newRow("double in a text column") << "printer_name" << QVariant(1e20);
        QTest::newRow("boolean in a text column") << "endpoint" << QVariant(false);
        QTest::newRow("bytes in a text column") << "summary" << QVariant(QByteArray("Bon ă"));
        // A QVariant that has the type QString but no value, which is not the same as an empty
        // string.
        QTest::newRow("null status") << "status" << QVariant(QMetaType(QMetaType::QString));
    }

    // The odd value replaces one field of an otherwise ordinary event, so a failure points at that
    // column and value.
    void unusualValuesStillVerifyAfterReadBack()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QTemporaryDir dir;
        auto service = openAuditService(dir.path());
        QVariantMap e = fullEvent(1);
        e.insert(column, value);
        service->record(e);
        // A second, ordinary event follows, so that the odd row is checked as a predecessor too
        // and not only on its own.
        service->record(fullEvent(2));
        service->shutdown();
        QCOMPARE(auditRows(auditFileIn(dir.path())).size(), 2);
        const AuditChainReport report = verifyAuditChain(auditFileIn(dir.path()));
        QVERIFY2(report.ok, qPrintable(report.reason));
    }

    // The event carries little more than an action and a category. Fields that were not given must
    // be stored as NULL, not as empty text or 0.
    void absentValuesAreNullAndStillVerify()
    {
        QTemporaryDir dir;
        auto service = openAuditService(dir.path());
        service->record(auditEvent(QStringLiteral("application.started"), QStringLiteral("application")));
        service->shutdown();
        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()));
        QCOMPARE(rows.size(), 1);
        // previous_hash belongs in this list because the only row of a new file has no
        // predecessor. The column name doubles as the failure message.
        for (const char *column : {"correlation_id", "printer_uuid", "operation_id", "origin", "summary",
                                   "duration_ms", "request_json", "details_json", "previous_hash"})
            QVERIFY2(rows[0].value(column).isNull(), column);
        // Only the separators follow the empty previous hash where the values are absent.
        QVERIFY(verifyAuditChain(auditFileIn(dir.path())).ok);
    }

    // The inner blocks end the life of each service, which closes the file before the next one
    // opens it. The second service has to find the last hash in the file, since it shares no
    // memory with the first.
    void chainContinuesAcrossRestart()
    {
        QTemporaryDir dir;
        {
            auto first = openAuditService(dir.path());
            for (int i = 0; i < 3; ++i)
                first->record(fullEvent(i));
        }
        // Taken between the two runs, while the last row is still the one the first run wrote.
        QString lastOfFirstRun = auditRows(auditFileIn(dir.path())).last().value("event_hash").toString();
        {
            auto second = openAuditService(dir.path());
            QVERIFY(second->available());
            second->record(fullEvent(10));
            second->record(fullEvent(11));
        }
        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()));
        QCOMPARE(rows.size(), 5);
        // Index 3 is the first row of the second run, after the three rows of the first. It must
        // name the hash left by the earlier run, not start again from null.
        QCOMPARE(rows[3].value("previous_hash").toString(), lastOfFirstRun);
        // The session id belongs to one service object, so it changes where the second run takes
        // over.
        QVERIFY(rows[3].value("session_id") != rows[2].value("session_id"));
        const AuditChainReport report = verifyAuditChain(auditFileIn(dir.path()));
        QVERIFY2(report.ok, qPrintable(report.reason));
        QCOMPARE(report.rows, 5);
    }

    // The chain verifier itself: every verifyAuditChain(...).ok in these tests can fail, because the verifier
    // finds each kind of tampering below at the row where it was done.
    void chainVerifierFindsAnAlteredColumnAtItsRow_data()
    {
        // The table is built from the verifier's own list of columns, so a column added there is
        // tampered with here without further work.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        const QStringList integers = {"operation_id", "request_id", "duration_ms"};
        for (const QString &column : auditDataColumnsForVerifier()) {
            // Neither substitute equals what fullEvent(3) stored, where the three integers are
            // 1003, -3 and 750. The update therefore really changes the row.
            const QVariant value = integers.contains(column) ? QVariant(qint64(987654)) : QVariant(QStringLiteral("altered"));
            QTest::newRow(qPrintable(column)) << column << value;
        }
        // Row 3 holds "Operația 3", so this differs by a single character. The next case differs
        // only by a blank at the end, which a comparison that trims text would miss.
        QTest::newRow("summary: one letter") << QStringLiteral("summary") << QVariant(QStringLiteral("Operația 4"));
        QTest::newRow("printer_name: trailing blank") << QStringLiteral("printer_name") << QVariant(QStringLiteral("Casa 3 ăîșț "));
    }

    void chainVerifierFindsAnAlteredColumnAtItsRow()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        const QString file = tamperCopy();
        QVERIFY(!file.isEmpty());
        // The change goes through a separate SQLite connection and leaves both hash columns as
        // they were. The column name is put into the SQL text because a placeholder can stand only
        // for a value.
        QVERIFY(withAuditFile(file, [&](QSqlDatabase &db) {
            return execOn(db, QStringLiteral("UPDATE audit_events SET %1 = ? WHERE id = 3").arg(column), {value});
        }));
        const AuditChainReport report = verifyAuditChain(file);
        QVERIFY(!report.ok);
        // Rows 1 and 2 are untouched, so the verifier must get past them and stop exactly at the
        // altered row, not at row 4, which follows it.
        QCOMPARE(report.firstBadId, qint64(3));
    }

    // The expected id is the row where the chain first fails to fit, which is not always the row
    // that was touched.
    void chainVerifierFindsRemovedOrForgedRows_data()
    {
        QTest::addColumn<QString>("tampering");
        QTest::addColumn<qint64>("firstBadId");
        // Row 3 is gone, and row 4 still names its hash while row 2 is now the one before it.
        QTest::newRow("middle row deleted") << QStringLiteral("delete") << qint64(4);
        // The made-up hash of the new row 4 does not match its content, so the forged row itself
        // is the first bad one.
        QTest::newRow("forged row with a made-up hash") << QStringLiteral("forge-naive") << qint64(4);
        // The forged row 4 names row 3 and carries a matching hash, so it passes. The old row 4,
        // moved to id 104, also names row 3, but its predecessor is now the forged row.
        QTest::newRow("forged row hashed correctly") << QStringLiteral("forge-hashed") << qint64(104);
        // Position 2 now holds the former row 3, which names the hash of the former row 2 and not
        // that of row 1.
        QTest::newRow("rows swapped") << QStringLiteral("swap") << qint64(2);
    }

    void chainVerifierFindsRemovedOrForgedRows()
    {
        QFETCH(QString, tampering);
        QFETCH(qint64, firstBadId);
        const QString file = tamperCopy();
        QVERIFY(withAuditFile(file, [&](QSqlDatabase &db) {
            if (tampering == "delete")
                return execOn(db, "DELETE FROM audit_events WHERE id = 3");
            // The two rows move to 102 and 103 first, so that no two rows share an id at any step:
            // 2 goes by 102 to 3, and 3 goes by 103 to 2.
            if (tampering == "swap")
                return execOn(db, "UPDATE audit_events SET id = id + 100 WHERE id IN (2,3)")
                    && execOn(db, "UPDATE audit_events SET id = 2 WHERE id = 103")
                    && execOn(db, "UPDATE audit_events SET id = 3 WHERE id = 102");
            // Make room after row 3 and put a row of the forger's own there.
            if (!execOn(db, "UPDATE audit_events SET id = id + 100 WHERE id > 3"))
                return false;
            // The forger reads the hash of row 3, as anyone with access to the file could, and
            // uses it as previous_hash in both variants.
            QSqlQuery prev(db);
            prev.exec("SELECT event_hash FROM audit_events WHERE id = 3");
            prev.next();
            const QString previous = prev.value(0).toString();
            QList<QVariant> values;
            for (const QString &column : auditDataColumnsForVerifier())
                values << (column == "category" ? QVariant("configuration") : QVariant(QStringLiteral("forged-") + column));
            // The careful variant computes the hash with the verifier's own function over the
            // values it is about to insert. The naive one uses 64 zeros, which has the right
            // length but not the right content.
            const QString hash = tampering == "forge-hashed" ? auditVerifierHash(previous.toUtf8(), values)
                                                              : QString(64, QLatin1Char('0'));
            // The order of the bound values must follow the column list of the INSERT: the id 4,
            // the data columns, then previous_hash and event_hash.
            QVariantList bind = {4};
            for (const QVariant &v : values)
                bind << v;
            bind << previous << hash;
            // One marker stands for the id and 20 more for the data columns plus the two hashes.
            // The 20 is fixed, so it has to change together with the length of
            // auditDataColumnsForVerifier(), or the values no longer match the markers.
            return execOn(db, QStringLiteral("INSERT INTO audit_events (id,%1,previous_hash,event_hash) VALUES (?%2)")
                                  .arg(auditDataColumnsForVerifier().join(','), QString(",?").repeated(20)),
                          bind);
        }));
        const AuditChainReport report = verifyAuditChain(file);
        QVERIFY(!report.ok);
        QCOMPARE(report.firstBadId, firstBadId);
    }

    // 300 events and the final one are queued with hardly a pause, so shutdown() has to write out
    // whatever is still waiting before it returns.
    void stoppedEventIsInTheFileAfterShutdown()
    {
        QTemporaryDir dir;
        auto service = openAuditService(dir.path());
        QVERIFY(service->available());
        for (int i = 0; i < 300; ++i)
            service->record(fullEvent(i));
        QVariantMap stopped = auditEvent(QStringLiteral("application.stopped"), QStringLiteral("application"));
        stopped.insert(QStringLiteral("status"), QStringLiteral("success"));
        stopped.insert(QStringLiteral("summary"), QStringLiteral("Tallomer s-a oprit."));
        service->record(stopped);
        // No turn of the event loop between recording and the blocking close.
        service->shutdown();
        // An event recorded after the close must not reach the file. The count of 301 rows below,
        // and the last row being the stopped event, show that it did not.
        service->record(auditEvent(QStringLiteral("after.shutdown")));
        service.reset();

        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()), QStringLiteral("action"));
        QCOMPARE(rows.size(), 301);
        QCOMPARE(rows.last().value("action").toString(), QStringLiteral("application.stopped"));
        QVERIFY(verifyAuditChain(auditFileIn(dir.path())).ok);
    }

    // A plain file stands where the data root should be, so the folder below it cannot be made.
    // This failure is known at once, and initialize() itself returns false.
    void folderThatCannotBeMadeLeavesTheStoreDown()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("root"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly)); // a file where the data root should be
        file.close();
        AuditService service;
        // The spy is connected before initialize(), or a signal sent during that call would be
        // missed.
        QSignalSpy state(&service, &AuditService::stateChanged);
        QVERIFY(!service.initialize(blocker));
        QVERIFY(!service.available());
        QVERIFY(!service.errorMessage().isEmpty());
        QVERIFY(state.count() >= 1);
        // Without a store, record() still accepts the event and keeps it in the queue.
        service.record(auditEvent(QStringLiteral("kept.in.memory")));
        QCOMPARE(service.pendingCount(), 1);
    }

    // Here the folder can be made and only the database cannot be opened.
    void databaseThatCannotBeOpenedReportsIt()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(auditFileIn(dir.path()))); // a folder in place of the database file
        AuditService service;
        // Returns true although the store will not work: the failure to open is reported later, so
        // the test has to wait for the error message.
        QVERIFY(service.initialize(dir.path()));
        QTRY_VERIFY(!service.errorMessage().isEmpty());
        QVERIFY(!service.available());
        // A path that is a folder may fail at the opening or at the check of the schema, so either
        // message is accepted.
        QVERIFY2(service.errorMessage().startsWith(QStringLiteral("Baza de audit nu poate fi deschisă:"))
                     || service.errorMessage().startsWith(QStringLiteral("Schema audit invalidă:")),
                 qPrintable(service.errorMessage()));
        service.record(auditEvent(QStringLiteral("kept.in.memory")));
        QCOMPARE(service.pendingCount(), 1);
    }

    // The file stays readable while inserts fail. The events must wait in memory, be tried again,
    // and come out once, in order, with none lost.
    void failedInsertsAreRetriedUntilTheFaultClears()
    {
        QTemporaryDir dir;
        AuditStoreTiming timing;
        // Short retry delays let several failed attempts fit into the default waiting time of the
        // QTRY macros.
        timing.retryFirstMs = 10;
        timing.retryMaxMs = 50;
        auto service = openAuditService(dir.path(), timing);
        service->record(auditEvent(QStringLiteral("first")));
        // The first event must be in the file before the trigger is set, or it would be refused
        // with the others and the first row would prove nothing.
        QTRY_COMPARE(auditRows(auditFileIn(dir.path())).size(), 1);
        // A trigger of the test's own refuses every insert until it is dropped.
        QVERIFY(refuseInserts(auditFileIn(dir.path())));
        for (int i = 0; i < 5; ++i)
            service->record(auditEvent(QStringLiteral("during.%1").arg(i)));
        QTRY_VERIFY(!service->available());
        QVERIFY2(service->errorMessage().startsWith(QStringLiteral("Evenimentul de audit nu a putut fi salvat:")),
                 qPrintable(service->errorMessage()));
        // These five join the queue while the store is already down; the five before them caused
        // the outage.
        for (int i = 5; i < 10; ++i)
            service->record(auditEvent(QStringLiteral("during.%1").arg(i)));
        // All ten count as pending, including those the writer has already tried and failed to
        // insert.
        QCOMPARE(service->pendingCount(), 10);
        // Several attempts fail before the fault clears.
        QSignalSpy reports(service.get(), &AuditService::stateChanged);
        // The spy was created after the outage began, so it counts only what is reported from then
        // on. Three more reports while the store stays down show that it keeps trying.
        QTRY_VERIFY(reports.count() >= 3);
        QVERIFY(!service->available());

        // The fault is cleared from a separate connection and nothing is called on the service, so
        // it has to recover by its own retries.
        QVERIFY(withAuditFile(auditFileIn(dir.path()), [](QSqlDatabase &db) { return execOn(db, "DROP TRIGGER refuse"); }));
        QTRY_VERIFY(service->available());
        QVERIFY(service->errorMessage().isEmpty());
        service->record(auditEvent(QStringLiteral("after")));
        service->shutdown();

        QCOMPARE(service->lostCount(), qint64(0));
        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()), QStringLiteral("action"));
        QStringList actions;
        for (const QVariantMap &row : rows)
            actions << row.value("action").toString();
        // The comparison covers order, completeness and duplicates at once: "first", "during.0" to
        // "during.9", "after".
        QStringList expected{QStringLiteral("first")};
        for (int i = 0; i < 10; ++i)
            expected << QStringLiteral("during.%1").arg(i);
        expected << QStringLiteral("after");
        QCOMPARE(actions, expected);
        const AuditChainReport report = verifyAuditChain(auditFileIn(dir.path()));
        QVERIFY2(report.ok, qPrintable(report.reason));
    }

    // Another connection keeps the write lock while more events arrive than the queue may hold.
    // The surplus is dropped, counted, and reported by a row in the chain itself.
    void lockHeldLongerThanTheBusyTimeoutLosesOnlyWhatOverflowsAndSaysSo()
    {
        QTemporaryDir dir;
        AuditStoreTiming timing;
        // The writer gives up on the lock after 50 ms, so the store soon reports itself down
        // instead of waiting out the outage.
        timing.busyTimeoutMs = 50;
        timing.retryFirstMs = 10;
        timing.retryMaxMs = 50;
        auto service = openAuditService(dir.path(), timing);
        QVERIFY(service->available());
        service->record(auditEvent(QStringLiteral("before")));
        QTRY_COMPARE(auditRows(auditFileIn(dir.path())).size(), 1);

        const QString name = QStringLiteral("lock-holder");
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            holder.setDatabaseName(auditFileIn(dir.path()));
            QVERIFY(holder.open());
            // Takes SQLite's write lock at once, without writing anything. Nobody else can write
            // until the transaction ends.
            QVERIFY(execOn(holder, "BEGIN IMMEDIATE"));

            // The store must be down before the flood begins, so that none of the later events can
            // slip into the file.
            service->record(auditEvent(QStringLiteral("e.0")));
            QTRY_VERIFY(!service->available());
            // Together with e.0, PendingLimit + 501 events are recorded during the outage. The
            // queue holds PendingLimit of them, so exactly 501 are lost.
            const int extra = AuditService::PendingLimit + 500;
            for (int i = 1; i <= extra; ++i)
                service->record(auditEvent(QStringLiteral("e.%1").arg(i)));
            QCOMPARE(service->pendingCount(), AuditService::PendingLimit);
            QCOMPARE(service->lostCount(), qint64(501));

            // Nothing was changed under the lock, so the rollback merely releases it.
            QVERIFY(execOn(holder, "ROLLBACK"));
            holder.close();
        }
        // Must come after the block, because Qt warns that a connection is still in use as long as
        // a QSqlDatabase object refers to it.
        QSqlDatabase::removeDatabase(name);
        // A full queue has to be written before the store counts as available again, so this wait
        // is longer than the default of five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(service->available(), 10000);
        QCOMPARE(service->pendingCount(), 0);
        service->record(auditEvent(QStringLiteral("after")));
        service->shutdown();

        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()), QStringLiteral("action,status,summary,details_json"));
        // One row "before", one loss notice, the PendingLimit survivors and one row "after".
        QCOMPARE(rows.size(), 1 + 1 + AuditService::PendingLimit + 1);
        QCOMPARE(rows[0].value("action").toString(), QStringLiteral("before"));
        // The gap is in the chain, where the lost events would have been.
        QCOMPARE(rows[1].value("action").toString(), QStringLiteral("audit.events.lost"));
        QCOMPARE(rows[1].value("status").toString(), QStringLiteral("error"));
        QCOMPARE(rows[1].value("summary").toString(), QStringLiteral("Evenimente de audit pierdute: 501."));
        const QJsonObject details = QJsonDocument::fromJson(rows[1].value("details_json").toByteArray()).object();
        QCOMPARE(details.value("lost").toInt(), 501);
        QVERIFY(!details.value("firstLost").toString().isEmpty());
        QVERIFY(details.value("firstLost").toString() <= details.value("lastLost").toString());
        // Which events the bound pushed out depends on what the writer held at that moment; the
        // survivors keep their order, and stored plus lost is everything recorded.
        int previous = -1;
        // Starts after "before" and the notice and stops short of "after", leaving just the events
        // from the outage.
        for (int i = 2; i < rows.size() - 1; ++i) {
            const QString action = rows[i].value("action").toString();
            QVERIFY2(action.startsWith(QLatin1String("e.")), qPrintable(action));
            const int n = action.mid(2).toInt();
            QVERIFY(n > previous);
            previous = n;
        }
        QCOMPARE(rows.last().value("action").toString(), QStringLiteral("after"));
        const AuditChainReport report = verifyAuditChain(auditFileIn(dir.path()));
        QVERIFY2(report.ok, qPrintable(report.reason));
    }

    // shutdown() must not hang on a lock that is never released: it gives up after a limited time,
    // and the events it could not write count as lost.
    void shutdownBehindAHeldLockCountsWhatItCouldNotWrite()
    {
        QTemporaryDir dir;
        AuditStoreTiming timing;
        timing.busyTimeoutMs = 100;
        timing.retryFirstMs = 10;
        timing.retryMaxMs = 50;
        // Limits how long the close may wait. The lock is released only after shutdown() has
        // returned, so waiting longer would not help.
        timing.shutdownWaitMs = 300;
        auto service = openAuditService(dir.path(), timing);
        QVERIFY(service->available());
        const QString name = QStringLiteral("lock-holder");
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            holder.setDatabaseName(auditFileIn(dir.path()));
            QVERIFY(holder.open());
            QVERIFY(execOn(holder, "BEGIN IMMEDIATE"));
            for (int i = 0; i < 7; ++i)
                service->record(auditEvent(QStringLiteral("queued.%1").arg(i)));
            QTRY_VERIFY(!service->available());
            // Has to be registered before shutdown() prints the warning. Qt Test fails the test if
            // the announced message does not come, so this also checks the text and the number 7.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[AUDIT\\] 7 audit events discarded at shutdown"));
            service->shutdown();
            // The seven events move from pending to lost, so none is counted twice or forgotten.
            QCOMPARE(service->lostCount(), qint64(7));
            QCOMPARE(service->pendingCount(), 0);
            QVERIFY(execOn(holder, "ROLLBACK"));
            holder.close();
        }
        QSqlDatabase::removeDatabase(name);
        // Not even a loss notice is in the file, since the lock also kept that from being written.
        QCOMPARE(auditRows(auditFileIn(dir.path())).size(), 0);
    }

    // Two services write to the same file in turn. The row before a new one may come from the
    // other store, so a hash remembered from its own last row would break the chain.
    void twoStoresOnOneFileKeepOneChain()
    {
        QTemporaryDir dir;
        auto first = openAuditService(dir.path());
        auto second = openAuditService(dir.path());
        QVERIFY(first->available());
        QVERIFY(second->available());
        for (int round = 0; round < 20; ++round) {
            // Writes 1, 2, 3 or 4 rows depending on the round, so that the other store has to
            // catch up with gaps of different lengths.
            for (int i = 0; i < 1 + round % 4; ++i)
                first->record(fullEvent(round * 10 + i));
            // Waiting for the empty queue before the other store records fixes the order of the
            // rows and makes the two alternate in every round.
            QTRY_COMPARE(first->pendingCount(), 0);
            second->record(fullEvent(1000 + round));
            QTRY_COMPARE(second->pendingCount(), 0);
        }
        first->shutdown();
        second->shutdown();
        const QList<QVariantMap> rows = auditRows(auditFileIn(dir.path()), QStringLiteral("session_id"));
        // The second store adds one row in each of the 20 rounds. The first adds 1 + 2 + 3 + 4 =
        // 10 rows in four rounds, five times over, which makes 50, so 70 rows in all.
        QCOMPARE(rows.size(), 20 + (1 + 2 + 3 + 4) * 5);
        // The first row comes from the first store and the last from the second, so both really
        // took part.
        QVERIFY(rows[0].value("session_id") != rows.last().value("session_id"));
        const AuditChainReport report = verifyAuditChain(auditFileIn(dir.path()));
        QVERIFY2(report.ok, qPrintable(QStringLiteral("%1 at row %2").arg(report.reason).arg(report.firstBadId)));
        // Each store checks that its own last row is still there, not that it wrote the newest one.
        QVERIFY(!actionsIn(auditFileIn(dir.path())).contains(QStringLiteral("audit.store.replaced")));
    }

    // The file is changed in place, as `truncate -s 0` or `cp older.sqlite TallomerAudit.sqlite` do: the
    // path keeps its inode, and the store's own connection still sees its rows. What the file holds now
    // is kept, a row says how many of the rows already written are missing, and the chain goes on from it.
    void fileChangedInPlaceUnderARunningStoreSaysWhatIsMissing_data()
    {
        // "missing" is how many of the six rows recorded beforehand the store must report as gone.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("whileDown");
        QTest::addColumn<int>("missing");
        QTest::newRow("emptied in place") << "truncate" << false << 6;
        QTest::newRow("emptied in place while the store is down and retrying") << "truncate" << true << 6;
        // The copy was taken after three rows, and the write-ahead file is emptied before it is
        // put back, so rows 4 to 6 exist nowhere any more.
        QTest::newRow("overwritten in place by a copy older than the last checkpoint") << "older copy" << false << 3;
        // The same three-row copy, but the later rows are still in the write-ahead file. SQLite
        // reads them from there, so nothing is missing and no notice may appear.
        QTest::newRow("overwritten in place by a copy the write-ahead file still covers")
            << "covered copy" << false << 0;
        QTest::newRow("rows deleted by another program through SQLite") << "delete" << false << 3;
    }

    void fileChangedInPlaceUnderARunningStoreSaysWhatIsMissing()
    {
        QFETCH(QString, change);
        QFETCH(bool, whileDown);
        QFETCH(int, missing);
        QTemporaryDir dir;
        const QString file = auditFileIn(dir.path());
        // A store that is down tries again only well after the file was changed: an attempt that closes its
        // connection at the very moment of the change writes its journal back into the changed file.
        AuditStoreTiming timing;
        timing.retryFirstMs = 1000;
        timing.retryMaxMs = 1000;
        auto service = openAuditService(dir.path(), timing);
        QVERIFY(service->available());
        // Moves the rows from the write-ahead file into the main file and empties the former. Only
        // then does a plain byte copy of the main file hold all rows so far.
        const auto checkpoint = [&] {
            return withAuditFile(file, [](QSqlDatabase &db) { return execOn(db, "PRAGMA wal_checkpoint(TRUNCATE)"); });
        };
        // Waits until the rows are written, so that the next step, a checkpoint or a byte copy,
        // sees a known number of them.
        const auto recordBefore = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                service->record(auditEvent(QStringLiteral("before.%1").arg(i)));
            QTRY_COMPARE(service->pendingCount(), 0);
        };
        recordBefore(0, 3);
        QVERIFY(checkpoint());
        // A snapshot with exactly three rows, used later by both copy cases.
        const QByteArray older = bytesOf(file);
        recordBefore(3, 6);
        // This checkpoint is what separates the two copy cases: without it, rows 4 to 6 stay in
        // the write-ahead file and outlive the overwriting.
        if (change == QLatin1String("older copy"))
            QVERIFY(checkpoint());
        QCOMPARE(auditRows(file).size(), 6);

        if (whileDown) {
            // Nobody drops this trigger later. It is part of the database, so it disappears when
            // the file is emptied, and the waiting event can then be written.
            QVERIFY(refuseInserts(file));
            service->record(auditEvent(QStringLiteral("down")));
            QTRY_VERIFY(!service->available());
        }
        const ino_t before = inodeOf(file);
        if (change == QLatin1String("truncate"))
            QVERIFY(QFile::resize(file, 0));
        else if (change == QLatin1String("delete"))
            QVERIFY(withAuditFile(file, [](QSqlDatabase &db) {
                // The ids run from 1 to 6, so rows 1 to 3 stay. The file itself remains sound, and
                // only the store's memory of its last row can reveal the loss.
                return execOn(db, "DELETE FROM audit_events WHERE id > 3");
            }));
        else
            QVERIFY(writeBytes(file, older));
        // Proves that the file was really changed in place. With another inode this would be the
        // replaced-file case, which has its own test.
        QCOMPARE(inodeOf(file), before);
        // Announced only where a loss is expected, because an announced message that does not come
        // fails the test.
        if (missing > 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                "^\\[AUDIT\\] the audit file .* was replaced or removed under the store, or changed in place: %1 rows "
                "written before are missing")
                                                                       .arg(missing)));
        const int recorded = 10;
        for (int i = 0; i < recorded; ++i)
            service->record(auditEvent(QStringLiteral("after.%1").arg(i)));
        QTRY_COMPARE(service->pendingCount(), 0);
        service->shutdown();
        QCOMPARE(service->lostCount(), qint64(0));

        const QList<QVariantMap> rows = auditRows(file, QStringLiteral("action,summary,details_json"));
        // 0 rows after emptying, 3 after the older copy or the deletion, and 6 where the
        // write-ahead file still covers the rows.
        const int kept = 6 - missing;
        // The notice, then the event that waited while the store was down.
        const int between = (missing > 0 ? 1 : 0) + (whileDown ? 1 : 0);
        // For the file emptied while the store was down this is 0 kept, 2 between and 10 recorded,
        // so 12 rows.
        QCOMPARE(rows.size(), kept + between + recorded);
        for (int i = 0; i < kept; ++i)
            QCOMPARE(rows[i].value("action").toString(), QStringLiteral("before.%1").arg(i));
        if (missing > 0) {
            const QVariantMap &notice = rows[kept];
            QCOMPARE(notice.value("action").toString(), QStringLiteral("audit.store.replaced"));
            QVERIFY2(notice.value("summary").toString().startsWith(QStringLiteral("Fișierul de audit ")),
                     qPrintable(notice.value("summary").toString()));
            const QJsonObject details = QJsonDocument::fromJson(notice.value("details_json").toByteArray()).object();
            QCOMPARE(details.value("missing").toInt(), missing);
            // The id of the last row the store had written before the change, whatever the file
            // holds now.
            QCOMPARE(details.value("lastId").toInt(), 6);
            QCOMPARE(details.value("previousFile").toString(), QDir::toNativeSeparators(file));
        }
        if (whileDown)
            QCOMPARE(rows[kept + 1].value("action").toString(), QStringLiteral("down"));
        for (int i = 0; i < recorded; ++i)
            QCOMPARE(rows[kept + between + i].value("action").toString(), QStringLiteral("after.%1").arg(i));
        const AuditChainReport report = verifyAuditChain(file);
        QVERIFY2(report.ok, qPrintable(report.reason));
        // A valid chain does not prove valid pages: old journal content mixed into the new file
        // could damage the database structure without touching a row that is read.
        QCOMPARE(quickCheck(file), QStringLiteral("ok"));
    }

    // Two programs on one file, which is emptied in place: each store finds its own last row gone, says so
    // from what it knew, and the two keep one chain in the file now there.
    void fileEmptiedInPlaceUnderTwoStoresKeepsOneChain()
    {
        // The first store to write finds an empty file, the second one a file that already holds
        // the other's new rows. Each has to notice its own loss by itself.
        QTemporaryDir dir;
        const QString file = auditFileIn(dir.path());
        auto first = openAuditService(dir.path());
        auto second = openAuditService(dir.path());
        QVERIFY(first->available());
        QVERIFY(second->available());
        // Waiting after every event gives the first store the ids 1, 3 and 5 and the second the
        // ids 2, 4 and 6, so their last known rows are 5 and 6.
        for (int round = 0; round < 3; ++round) {
            first->record(auditEvent(QStringLiteral("first.before")));
            QTRY_COMPARE(first->pendingCount(), 0);
            second->record(auditEvent(QStringLiteral("second.before")));
            QTRY_COMPARE(second->pendingCount(), 0);
        }
        QCOMPARE(auditRows(file).size(), 6);

        // The 6 comes from the second store and the 5 from the first. Both warnings have to be
        // announced before the file is emptied.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^\\[AUDIT\\] the audit file .* changed in place: 6 rows written before are missing")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^\\[AUDIT\\] the audit file .* changed in place: 5 rows written before are missing")));
        QVERIFY(QFile::resize(file, 0));
        for (int i = 0; i < 4; ++i)
            first->record(auditEvent(QStringLiteral("first.after")));
        // The first store must have finished before the second one records, or the order of the
        // ten rows compared below would be left to chance.
        QTRY_COMPARE(first->pendingCount(), 0);
        for (int i = 0; i < 4; ++i)
            second->record(auditEvent(QStringLiteral("second.after")));
        QTRY_COMPARE(second->pendingCount(), 0);
        first->shutdown();
        second->shutdown();

        const QList<QVariantMap> rows = auditRows(file, QStringLiteral("action,session_id,details_json"));
        QStringList actions;
        for (const QVariantMap &row : rows)
            actions << row.value("action").toString();
        const QString replaced = QStringLiteral("audit.store.replaced");
        QCOMPARE(actions, (QStringList{replaced, "first.after", "first.after", "first.after", "first.after", replaced,
                                       "second.after", "second.after", "second.after", "second.after"}));
        // The second store wrote the last row before the file was emptied, the first the one before it.
        QCOMPARE(rows[0].value("session_id").toString(), first->sessionId());
        // 5 here and 6 in the second notice: each store reports from the id it last wrote, not
        // from a common count.
        QCOMPARE(QJsonDocument::fromJson(rows[0].value("details_json").toByteArray()).object().value("missing").toInt(), 5);
        QCOMPARE(rows[5].value("session_id").toString(), second->sessionId());
        QCOMPARE(QJsonDocument::fromJson(rows[5].value("details_json").toByteArray()).object().value("missing").toInt(), 6);
        const AuditChainReport report = verifyAuditChain(file);
        QVERIFY2(report.ok, qPrintable(report.reason));
        QCOMPARE(quickCheck(file), QStringLiteral("ok"));
    }

    // The audit folder is removed while the program runs: it is made again, owner only, and a new file
    // begins with a row that counts what went with the old one.
    void removedFolderIsMadeAgainAndANewFileSaysWhatWasLost()
    {
        // Unlike a changed file, a removed folder leaves no place to create a new file, so the
        // folder has to be made again first.
        QTemporaryDir dir;
        const QString file = auditFileIn(dir.path());
        const QString folder = QFileInfo(file).absolutePath();
        AuditStoreTiming timing;
        timing.retryFirstMs = 20;
        timing.retryMaxMs = 100;
        auto service = openAuditService(dir.path(), timing);
        QVERIFY(service->available());
        for (int i = 0; i < 3; ++i)
            service->record(auditEvent(QStringLiteral("before.%1").arg(i)));
        // Only rows that are already written can be counted as missing, so the queue must be empty
        // before the folder goes.
        QTRY_COMPARE(service->pendingCount(), 0);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
            "^\\[AUDIT\\] the audit folder .* was removed under the store and is made again: 3 rows written "
            "before are missing")));
        // Takes the database and its journal files along, so nothing of the old chain is left to
        // continue from.
        QVERIFY(QDir(folder).removeRecursively());
        for (int i = 0; i < 5; ++i)
            service->record(auditEvent(QStringLiteral("after.%1").arg(i)));
        QTRY_COMPARE(service->pendingCount(), 0);
        QVERIFY(service->available());
        service->shutdown();
        // The three old rows are missing, not lost: lostCount() counts events that were never
        // written, and all five later ones were.
        QCOMPARE(service->lostCount(), qint64(0));

        QCOMPARE(modeOf(folder), 0700u);
        const QList<QVariantMap> rows = auditRows(file, QStringLiteral("action,summary,previous_hash,details_json"));
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[0].value("action").toString(), QStringLiteral("audit.store.replaced"));
        // A new file starts a new chain, so the notice is its first row and has no predecessor.
        QVERIFY(rows[0].value("previous_hash").isNull());
        // The summary begins with a different word than for a replaced file, which shows that the
        // store tells the two situations apart.
        QVERIFY2(rows[0].value("summary").toString().startsWith(QStringLiteral("Dosarul de audit ")),
                 qPrintable(rows[0].value("summary").toString()));
        QCOMPARE(QJsonDocument::fromJson(rows[0].value("details_json").toByteArray()).object().value("missing").toInt(), 3);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(rows[i + 1].value("action").toString(), QStringLiteral("after.%1").arg(i));
        const AuditChainReport report = verifyAuditChain(file);
        QVERIFY2(report.ok, qPrintable(report.reason));
    }

    // Both files are sound SQLite databases with a table of the right name, so only a comparison
    // of the columns can tell that they are foreign.
    void fileWithAnotherLayoutIsSetAsideAndANewChainStarts_data()
    {
        QTest::addColumn<QString>("createSql");
        QTest::addColumn<QString>("insertSql");
        QTest::newRow("older layout without the hash chain")
            << "CREATE TABLE audit_events (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp_utc TEXT NOT NULL, "
               "category TEXT NOT NULL, action TEXT NOT NULL, summary TEXT)"
            << "INSERT INTO audit_events (timestamp_utc, category, action) VALUES ('2020-01-01T00:00:00.000Z', 'x', 'old')";
        // Every expected column is there, and the single extra one must be enough to refuse the
        // file. Joining with " TEXT, " and adding a last " TEXT" gives each name its type: a and b
        // become "a TEXT, b TEXT".
        QTest::newRow("same columns and one more")
            << QStringLiteral("CREATE TABLE audit_events (id INTEGER PRIMARY KEY AUTOINCREMENT, %1, previous_hash TEXT, "
                              "event_hash TEXT, operator TEXT)")
                   .arg(auditDataColumnsForVerifier().join(QStringLiteral(" TEXT, ")) + QStringLiteral(" TEXT"))
            << "INSERT INTO audit_events (timestamp_utc, category, action, operator) VALUES ('2020', 'x', 'old', 'ana')";
    }

    void fileWithAnotherLayoutIsSetAsideAndANewChainStarts()
    {
        QFETCH(QString, createSql);
        QFETCH(QString, insertSql);
        QTemporaryDir dir;
        const QString file = auditFileIn(dir.path());
        // No store has run in this folder yet, so the test makes it before placing a file there.
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QVERIFY(withAuditFile(file, [&](QSqlDatabase &db) {
            return execOn(db, createSql) && execOn(db, insertSql) && execOn(db, insertSql);
        }));
        // Kept to show that the foreign file is moved away byte for byte, not converted or opened
        // for writing.
        QByteArray original;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            original = f.readAll();
        }

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[AUDIT\\] Schema audit invalidă: "));
        auto service = openAuditService(dir.path());
        // The store is usable and has an error message at the same time: the message tells what
        // happened to the old file and does not mean that recording is off.
        QVERIFY(service->available());
        QVERIFY2(service->errorMessage().startsWith(QStringLiteral("Schema audit invalidă: ")),
                 qPrintable(service->errorMessage()));
        service->record(auditEvent(QStringLiteral("new.chain")));
        service->shutdown();
        QVERIFY(service->available());

        // The file is found by pattern, since the middle part of its new name is chosen by the
        // store.
        const QStringList aside = QDir(QFileInfo(file).absolutePath())
                                      .entryList({QStringLiteral("TallomerAudit-foreign-*.sqlite")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString oldFile = QDir(QFileInfo(file).absolutePath()).filePath(aside.first());
        QVERIFY2(service->errorMessage().contains(QDir::toNativeSeparators(oldFile)), qPrintable(service->errorMessage()));
        QFile kept(oldFile);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), original);

        const QList<QVariantMap> rows = auditRows(file, QStringLiteral("action,summary,previous_hash,details_json"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value("action").toString(), QStringLiteral("audit.store.replaced"));
        QVERIFY(rows[0].value("previous_hash").isNull());
        // The first row repeats the message shown by the service, so the file itself explains why
        // its chain begins there.
        QCOMPARE(rows[0].value("summary").toString(), service->errorMessage());
        QCOMPARE(rows[1].value("action").toString(), QStringLiteral("new.chain"));
        QVERIFY(verifyAuditChain(file).ok);
    }

    // In contrast to the foreign layouts, these files cannot be read as a database at all, or only
    // at their beginning.
    void unreadableFileIsSetAsideAndANewChainStarts_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("random bytes") << "random";
        QTest::newRow("random bytes with journal files beside them") << "random-journals";
        QTest::newRow("an audit file whose pages after the first are overwritten") << "pages";
    }

    void unreadableFileIsSetAsideAndANewChainStarts()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString file = auditFileIn(dir.path());
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        if (damage == "pages") {
            // The first 4096 bytes stay intact, so the file still starts like a database and the
            // damage shows only when more is read.
            QVERIFY(QFile::copy(m_template, file));
            QVERIFY(QFile(file).size() > 4096);
            // Writes the file size less 4096 bytes from offset 4096 on, so the length stays the
            // same and only the content is wrong.
            QVERIFY(writeBytes(file, randomBytes(int(QFile(file).size()) - 4096), 4096));
        } else {
            QVERIFY(writeBytes(file, randomBytes(8192)));
        }
        if (damage == "random-journals") {
            // Journal files left under the old name would be taken for those of the new database,
            // so they have to move away together with the damaged file.
            QVERIFY(writeBytes(file + "-wal", randomBytes(4096)));
            QVERIFY(writeBytes(file + "-shm", randomBytes(32768)));
        }
        // Taken before the store first opens the file, so that any change made by that attempt
        // would show.
        const QByteArray original = bytesOf(file);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[AUDIT\\] Baza de audit nu poate fi citită "));
        auto service = openAuditService(dir.path());
        QVERIFY2(service->available(), qPrintable(service->errorMessage()));
        QVERIFY2(service->errorMessage().startsWith(QStringLiteral("Baza de audit nu poate fi citită (")),
                 qPrintable(service->errorMessage()));
        for (int i = 0; i < 5; ++i)
            service->record(auditEvent(QStringLiteral("new.%1").arg(i)));
        service->shutdown();
        QCOMPARE(service->lostCount(), qint64(0));

        const QDir folder(QFileInfo(file).absolutePath());
        const QStringList aside = folder.entryList({QStringLiteral("TallomerAudit-foreign-*.sqlite")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString oldFile = folder.filePath(aside.first());
        QCOMPARE(bytesOf(oldFile), original);
        // SQLite finds journals by the name of the database, so they must carry the new name for
        // the set to stay together.
        if (damage == "random-journals") {
            QVERIFY(QFile::exists(oldFile + "-wal"));
            QVERIFY(QFile::exists(oldFile + "-shm"));
        }
        QVERIFY2(service->errorMessage().contains(QDir::toNativeSeparators(oldFile)), qPrintable(service->errorMessage()));

        const QList<QVariantMap> rows = auditRows(file, QStringLiteral("action,summary,previous_hash,details_json"));
        // One notice and the five new events; nothing of the damaged file is carried over.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[0].value("action").toString(), QStringLiteral("audit.store.replaced"));
        QVERIFY(rows[0].value("previous_hash").isNull());
        QCOMPARE(rows[0].value("summary").toString(), service->errorMessage());
        QCOMPARE(QJsonDocument::fromJson(rows[0].value("details_json").toByteArray()).object().value("previousFile").toString(),
                 QDir::toNativeSeparators(oldFile));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(rows[i + 1].value("action").toString(), QStringLiteral("new.%1").arg(i));
        const AuditChainReport report = verifyAuditChain(file);
        QVERIFY2(report.ok, qPrintable(report.reason));

        // The next start finds the new file sound and simply continues it.
        auto next = openAuditService(dir.path());
        QVERIFY(next->available());
        QVERIFY(next->errorMessage().isEmpty());
        next->record(auditEvent(QStringLiteral("next.run")));
        next->shutdown();
        // Still one file set aside: the second start must not treat the new file as damaged too,
        // and has no message to report.
        QCOMPARE(folder.entryList({QStringLiteral("TallomerAudit-foreign-*.sqlite")}, QDir::Files).size(), 1);
        // The six rows of the previous run and the one just added.
        QCOMPARE(actionsIn(file).size(), 7);
        QVERIFY(verifyAuditChain(file).ok);
    }

    // In all three cases the path no longer leads to the file the store has open, while its
    // connection could go on writing into the old one unseen.
    void fileReplacedUnderARunningStoreGetsTheEventsRecordedAfter_data()
    {
        QTest::addColumn<bool>("replacedByAnother");
        QTest::addColumn<bool>("whileDown");
        QTest::newRow("replaced by another audit file") << true << false;
        QTest::newRow("deleted") << false << false;
        QTest::newRow("replaced while the store is down and retrying") << true << true;
    }

    void fileReplacedUnderARunningStoreGetsTheEventsRecordedAfter()
    {
        QFETCH(bool, replacedByAnother);
        QFETCH(bool, whileDown);
        QTemporaryDir dir;
        const QString file = auditFileIn(dir.path());
        AuditStoreTiming timing;
        // Both delays are equal, so in the case where the store is down, the next attempt comes
        // soon after the replacement.
        timing.retryFirstMs = 100;
        timing.retryMaxMs = 100;
        auto service = openAuditService(dir.path(), timing);
        QVERIFY(service->available());
        for (int i = 0; i < 3; ++i)
            service->record(auditEvent(QStringLiteral("before.%1").arg(i)));
        QTRY_COMPARE(auditRows(file).size(), 3);
        QTRY_COMPARE(service->pendingCount(), 0);
        if (whileDown) {
            // The trigger sits in the old file only. Once the path leads to another file, the
            // waiting event can be written there.
            QVERIFY(refuseInserts(file));
            service->record(auditEvent(QStringLiteral("down.0")));
            QTRY_VERIFY(!service->available());
        }

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[AUDIT\\] the audit file .* was replaced or removed"));
        // As an administrator's mv does it: the journals go, and the other file takes the name in one step.
        for (const char *suffix : {"-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        if (replacedByAnother) {
            // The replacement is a copy of the template, so it brings five rows and a valid chain
            // of its own, which the store has to continue.
            const QString other = tamperCopy();
            QVERIFY(!other.isEmpty());
            // rename() swaps the file in a single step: the path has no moment without a file, but
            // afterwards it has another inode.
            QCOMPARE(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
        } else {
            QVERIFY(QFile::remove(file));
        }
        const int recorded = 60;
        for (int i = 0; i < recorded; ++i)
            service->record(auditEvent(QStringLiteral("after.%1").arg(i)));
        QTRY_COMPARE(service->pendingCount(), 0);
        service->shutdown();

        const QList<QVariantMap> rows = auditRows(file, QStringLiteral("action,summary,details_json"));
        // The template's five rows come before the notice; after a deletion the notice is the
        // first row.
        const int kept = replacedByAnother ? 5 : 0;
        QVERIFY2(rows.size() > kept, qPrintable(QString::number(rows.size())));
        for (int i = 0; i < kept; ++i)
            QCOMPARE(rows[i].value("action").toString(), QStringLiteral("printer.operation.finished"));
        QCOMPARE(rows[kept].value("action").toString(), QStringLiteral("audit.store.replaced"));
        QVERIFY2(rows[kept].value("summary").toString().startsWith(QStringLiteral("Fișierul de audit ")),
                 qPrintable(rows[kept].value("summary").toString()));
        QCOMPARE(QJsonDocument::fromJson(rows[kept].value("details_json").toByteArray()).object().value("previousFile").toString(),
                 QDir::toNativeSeparators(file));
        const QStringList actions = actionsIn(file);
        QCOMPARE(actions.contains(QStringLiteral("down.0")), whileDown);
        const QList<int> stored = numbersIn(actions, QStringLiteral("after."));
        // The store may drop events that it can no longer account for, but it must count them:
        // stored and lost together make 60.
        QCOMPARE(stored.size() + service->lostCount(), qint64(recorded));
        QCOMPARE(lostInChain(file), service->lostCount());
        // Any lost events must be the earliest ones. With 2 lost, the stored numbers run from 2 to
        // 59 without a gap.
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(stored.at(i), int(i + service->lostCount()));
        const AuditChainReport report = verifyAuditChain(file);
        QVERIFY2(report.ok, qPrintable(report.reason));
    }

    // The writer takes the whole queue as a batch and then hangs on the lock, while new events
    // push the total over the limit. The oldest must go even though they are already in the
    // writer's hands.
    void lockHeldAcrossATakenBatchKeepsTheNewestEvents()
    {
        QTemporaryDir dir;
        const QString file = auditFileIn(dir.path());
        AuditStoreTiming timing;
        // Longer than the test holds the lock, so the attempt stays in its wait instead of failing
        // and returning the batch.
        timing.busyTimeoutMs = 20000; // the writer waits for the lock for the whole test
        timing.retryFirstMs = 50;
        timing.retryMaxMs = 50;
        auto service = openAuditService(dir.path(), timing);
        QVERIFY(service->available());
        service->record(auditEvent(QStringLiteral("e.0")));
        QTRY_COMPARE(auditRows(file).size(), 1);

        // A trigger of the test's own stops the store, so that the next events wait without waking it.
        QVERIFY(refuseInserts(file));
        service->record(auditEvent(QStringLiteral("e.1")));
        QTRY_VERIFY(!service->available());
        const int limit = AuditService::PendingLimit;
        // With e.1 already waiting, the events up to e.limit fill the queue exactly, still without
        // a loss.
        for (int i = 2; i <= limit; ++i)
            service->record(auditEvent(QStringLiteral("e.%1").arg(i)));
        QCOMPARE(service->pendingCount(), limit);

        const QString name = QStringLiteral("lock-holder");
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            holder.setDatabaseName(file);
            QVERIFY(holder.open());
            QVERIFY(execOn(holder, "BEGIN IMMEDIATE"));
            // Runs inside the holder's open transaction, so the writer sees the trigger gone only
            // after the commit. From then on the waiting batch can go through at its first try.
            QVERIFY(execOn(holder, "DROP TRIGGER refuse"));
            // The writer's next attempt takes every waiting event and waits for the lock with them.
            QTest::qWait(10 * timing.retryMaxMs);
            // 3000 events beyond a full queue mean 3000 lost, provided that the batch held by the
            // writer still counts as pending.
            const int extra = 3000;
            for (int i = limit + 1; i <= limit + extra; ++i)
                service->record(auditEvent(QStringLiteral("e.%1").arg(i)));
            QCOMPARE(service->pendingCount(), limit);
            QCOMPARE(service->lostCount(), qint64(extra));
            // A rollback would bring the trigger back, so this has to be a commit.
            QVERIFY(execOn(holder, "COMMIT"));
            holder.close();
        }
        QSqlDatabase::removeDatabase(name);
        QTRY_VERIFY_WITH_TIMEOUT(service->available(), 10000);
        QTRY_COMPARE(service->pendingCount(), 0);
        service->shutdown();

        const QStringList actions = actionsIn(file);
        // The numbers run from e.0 to e.(limit + 3000), which makes limit + 3001 events. e.0 was
        // stored before the outage, so the gap has to start at 1 or later.
        verifyNewestKept(numbersIn(actions, QStringLiteral("e.")), limit + 3000 + 1, service->lostCount());
        if (QTest::currentTestFailed())
            return;
        // The losses form one run, so a single notice has to cover them.
        QCOMPARE(actions.count(QStringLiteral("audit.events.lost")), 1);
        QCOMPARE(lostInChain(file), service->lostCount());
        QCOMPARE(actions.last(), QStringLiteral("e.%1").arg(limit + 3000));
        const AuditChainReport report = verifyAuditChain(file);
        QVERIFY2(report.ok, qPrintable(report.reason));
    }

    void fullFileCommitsWhatFitsOnceSpaceIsFreed()
    {
        QTemporaryDir dir;
        const QString file = auditFileIn(dir.path());
        AuditStoreTiming timing;
        // The page limit applies to the store's own connection, which makes a full file possible
        // without a full disk.
        timing.maxPageCount = 400;
        timing.retryFirstMs = 10;
        timing.retryMaxMs = 50;
        auto service = openAuditService(dir.path(), timing);
        QVERIFY(service->available());
        // The test's own connection has no such limit: it fills the file up to it.
        QVERIFY(withAuditFile(file, [&](QSqlDatabase &db) {
            if (!execOn(db, "CREATE TABLE filler (b BLOB)"))
                return false;
            // Adds rows of 3000 bytes until the file has the 400 pages at which the store's
            // connection may no longer let it grow.
            for (;;) {
                QSqlQuery q(db);
                if (!q.exec("PRAGMA page_count") || !q.next())
                    return false;
                if (q.value(0).toInt() >= timing.maxPageCount)
                    return true;
                if (!execOn(db, "INSERT INTO filler VALUES (zeroblob(3000))"))
                    return false;
            }
        }));

        // More events than the queue can hold, so that some are lost while the file is full.
        const int recorded = AuditService::PendingLimit + 300;
        for (int i = 0; i < recorded; ++i) {
            QVariantMap e = fullEvent(i);
            e.insert(QStringLiteral("action"), QStringLiteral("e.%1").arg(i));
            service->record(e);
        }
        QTRY_VERIFY(!service->available());
        // SQLite's own text, "database or disk is full", has to reach the message of the service.
        QVERIFY2(service->errorMessage().contains(QStringLiteral("full")), qPrintable(service->errorMessage()));
        QVERIFY(service->pendingCount() > 0);
        // Some rows may still have found room in partly filled pages, so the later progress is
        // measured against this number and not against 0.
        const qsizetype storedWhileFull = numbersIn(actionsIn(file), QStringLiteral("e.")).size();

        // Room for far fewer rows than wait: what fits is committed, in smaller transactions.
        const auto freeFiller = [&](const QString &sql) {
            return withAuditFile(file, [&](QSqlDatabase &db) { return execOn(db, sql); });
        };
        // Deleting rows does not shrink the file but leaves free pages that the store's connection
        // may use again. 40 rows give back roughly 120 KB, too little for the whole queue.
        QVERIFY(freeFiller("DELETE FROM filler WHERE rowid IN (SELECT rowid FROM filler ORDER BY rowid LIMIT 40)"));
        // Progress with events still pending: one transaction for the whole queue would fail again
        // and again and store nothing.
        QTRY_VERIFY(numbersIn(actionsIn(file), QStringLiteral("e.")).size() > storedWhileFull);
        QVERIFY(service->pendingCount() > 0);

        QVERIFY(freeFiller("DELETE FROM filler"));
        QTRY_VERIFY_WITH_TIMEOUT(service->available(), 10000);
        QTRY_COMPARE(service->pendingCount(), 0);
        service->shutdown();

        const QList<int> stored = numbersIn(actionsIn(file), QStringLiteral("e."));
        verifyNewestKept(stored, recorded, service->lostCount());
        if (QTest::currentTestFailed())
            return;
        // The queue overflowed while the file was full, so a count of 0 would mean that losses
        // went unreported.
        QVERIFY(service->lostCount() > 0);
        QCOMPARE(lostInChain(file), service->lostCount());
        const AuditChainReport report = verifyAuditChain(file);
        QVERIFY2(report.ok, qPrintable(report.reason));
    }

    // A small disk, as on a point-of-sale box: the audit file, its journals and the shop's other files
    // share it. Once the disk is full, every failed attempt leaves its pages in the write-ahead file, and
    // the space the shop frees later must go to the store's rows, not to that file.
    void smallDiskThatFillsRecoversOnceSpaceIsFreed()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(root));
        // Declared after the temporary folder and before the service. Destruction runs in reverse,
        // so the service closes its files first, then the disk goes, and the folder last.
        SmallDisk disk(root, 1200 * 1024);
        QVERIFY(disk.ok());
        AuditStoreTiming timing;
        timing.retryFirstMs = 20;
        timing.retryMaxMs = 100;
        auto service = openAuditService(root, timing);
        QVERIFY(service->available());
        const QString file = auditFileIn(root);
        const QString other = QDir(root).filePath(QStringLiteral("other.bin"));
        // Stands for the shop's files and leaves about 100 KiB free for the store.
        QVERIFY(writeBytes(other, QByteArray(int(SmallDisk::freeBytes() - 100 * 1024), 'o')));

        int recorded = 0;
        // The counter goes on across the calls, so the events are numbered without a break: 0 to
        // 399, then 400 to 449, then the last fifty, 500 in all.
        const auto recordSome = [&](int n) {
            for (int i = 0; i < n; ++i, ++recorded)
                service->record(auditEvent(QStringLiteral("e.%1").arg(recorded)));
        };
        recordSome(400);
        QTRY_VERIFY(!service->available());
        QVERIFY2(service->errorMessage().contains(QStringLiteral("full")), qPrintable(service->errorMessage()));
        // The store keeps trying while the disk stays full.
        QTest::qWait(20 * timing.retryMaxMs);
        recordSome(50);
        QVERIFY(service->pendingCount() > 0);

        // The shop frees 300 KiB, room enough for what waits.
        QVERIFY(QFile::resize(other, QFileInfo(other).size() - 300 * 1024));
        QTRY_VERIFY_WITH_TIMEOUT(service->available(), 10000);
        QCOMPARE(service->pendingCount(), 0);
        // It stays up while the events go on coming, one by one.
        for (int i = 0; i < 50; ++i) {
            recordSome(1);
            // Waiting after each event makes them separate writes. This shows that the store keeps
            // working on the small disk and did not just succeed once.
            QTRY_COMPARE(service->pendingCount(), 0);
        }
        QVERIFY(service->available());
        service->shutdown();

        const QList<int> stored = numbersIn(actionsIn(file), QStringLiteral("e."));
        // Whether anything was lost depends on the queue limit, so the check works with the count
        // the service reports, including 0.
        verifyNewestKept(stored, recorded, service->lostCount());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(lostInChain(file), service->lostCount());
        const AuditChainReport report = verifyAuditChain(file);
        QVERIFY2(report.ok, qPrintable(report.reason));
    }
};

// Supplies a main() with a QCoreApplication, which gives the tests an event loop without needing a
// display. The .moc include after it is required because a class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestAuditStore)
#include "tst_auditstore.moc"
