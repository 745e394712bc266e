/*
 * Checks how tokens are sealed with AES-256-GCM under a key that depends on the account, and how
 * Settings loads, replaces and stores its two HTTP tokens in that form. The first tests call
 * LocalDataProtection directly and open a blob with a separate OpenSSL routine; the later ones
 * load a settings file and compare memory, disk and signals. A test plays another user by
 * overriding the account name, sealing, and removing the override before loading. It provokes a
 * sealing failure by swapping the random source. Both overrides outlive a single test, so
 * cleanup() takes them back.
 */
#include "localdataprotection.h"
#include "settingsfixture.h"
#include "validation.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSignalSpy>

#include <openssl/evp.h>

namespace {

const QString kFormatText = QStringLiteral("Formatul datelor locale protejate este invalid.");
const QString kIntegrityText = QStringLiteral("Datele locale protejate nu au trecut verificarea de integritate.");
const QString kKeyText = QStringLiteral("Cheia locală de protecție nu a putut fi inițializată.");

// AES-256-GCM through OpenSSL directly, so that the blob layout is checked apart from the program's code.
QByteArray gcm(bool encrypt, const QByteArray &key, const QByteArray &iv, const QByteArray &in, QByteArray *tag)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // The 16 spare bytes keep the buffer allocated even for empty input, so a success over nothing
    // returns an empty but non-null array.
    QByteArray out(in.size() + 16, '\0');
    int n = 0, m = 0;
    // The order matters to OpenSSL: the cipher is chosen first, then the IV length, and only then
    // are key and IV handed over, because the length must be known when the IV is read. No
    // additional authenticated data is fed in.
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1
              && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr) == 1
              && EVP_CipherInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const uchar *>(key.constData()),
                                   reinterpret_cast<const uchar *>(iv.constData()), encrypt ? 1 : 0) == 1
              && EVP_CipherUpdate(ctx, reinterpret_cast<uchar *>(out.data()), &n,
                                  reinterpret_cast<const uchar *>(in.constData()), int(in.size())) == 1;
    // When decrypting, the expected tag has to be in place before EVP_CipherFinal_ex, which
    // compares it and fails on a mismatch. When encrypting, the tag exists only after that call
    // and is fetched below.
    if (ok && !encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag->data()) == 1;
    ok = ok && EVP_CipherFinal_ex(ctx, reinterpret_cast<uchar *>(out.data()) + n, &m) == 1;
    if (ok && encrypt) {
        tag->resize(16);
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag->data()) == 1;
    }
    EVP_CIPHER_CTX_free(ctx);
    // Failure is a null array, which a caller can tell from an empty plaintext with isNull() but
    // not with isEmpty().
    if (!ok)
        return QByteArray();
    out.truncate(n + m);
    return out;
}

// Stands in for the random source and reports failure with 0, as RAND_bytes does, leaving the
// buffer untouched.
int failingRandom(unsigned char *, int)
{
    return 0;
}

// Gives the form in which the settings file holds a token: the sealed blob as Base64 text. The key
// follows the account name in force at the moment of the call, so an override must be set before
// it.
QByteArray sealedBase64(const QString &token)
{
    return LocalDataProtection::protect(token.toUtf8()).toBase64();
}

} // namespace

class TestHttpToken : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and data row, also after a failed check, so an
    // override left by an early return does not leak into the next one.
    void cleanup()
    {
        LocalDataProtection::setRandomSourceForTesting(nullptr);
        LocalDataProtection::setAccountNameForTesting(QByteArray());
        Validation::GetInstance()->reset();
    }

    // The same account must give the same 32-byte key on repeated calls, because a seal made
    // earlier could not be opened otherwise.
    void keyIsBoundToMachineAndUser()
    {
        const QByteArray key = LocalDataProtection::localProtectionKey();
        QCOMPARE(key.size(), 32);
        QCOMPARE(LocalDataProtection::localProtectionKey(), key);
        LocalDataProtection::setAccountNameForTesting("someone-else");
        QVERIFY(LocalDataProtection::localProtectionKey() != key);
        LocalDataProtection::setAccountNameForTesting(QByteArray());
        // The account, not the environment: autostart, su and sudo leave USER empty or naming someone else.
        const QByteArray user = qgetenv("USER");
        qputenv("USER", "someone-else");
        QCOMPARE(LocalDataProtection::localProtectionKey(), key);
        qunsetenv("USER");
        QCOMPARE(LocalDataProtection::localProtectionKey(), key);
        qputenv("USER", user);
    }

    void blobLayout()
    {
        const QByteArray token = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFG";
        // The same length as the generated token that generatedTokenIsSealedOnDisk() expects.
        QCOMPARE(token.size(), 43);
        const QByteArray blob = LocalDataProtection::protect(token);
        // 4 bytes of magic, 12 of IV, 43 of ciphertext and 16 of tag make 75; the ciphertext is as
        // long as the plaintext, as GCM adds no padding.
        QCOMPARE(blob.size(), 75);
        QCOMPARE(blob.left(4), QByteArray("TQX1"));
        const QByteArray iv = blob.mid(4, 12);
        const QByteArray cipher = blob.mid(16, 43);
        QByteArray tag = blob.right(16);
        QVERIFY(cipher != token);
        // Opening the blob here also shows that protect() binds no additional authenticated data,
        // since the tag would not match otherwise.
        QCOMPARE(gcm(false, LocalDataProtection::localProtectionKey(), iv, cipher, &tag), token);

        const QByteArray second = LocalDataProtection::protect(token);
        QVERIFY(second.mid(4, 12) != iv); // a fresh IV every time
        QString error;
        QCOMPARE(LocalDataProtection::unprotect(second, &error), token);
        QVERIFY(error.isEmpty());
    }

    // The offsets belong to a 10-byte plaintext: IV at 4 to 15, ciphertext at 16 to 25, tag at 26
    // to 41. The magic is left out because damage there gives the format error, which
    // malformedBlobs() covers.
    void damagedBlobsAreRefused_data()
    {
        QTest::addColumn<int>("offset");
        QTest::newRow("first IV byte") << 4;
        QTest::newRow("last IV byte") << 15;
        QTest::newRow("first ciphertext byte") << 16;
        QTest::newRow("last ciphertext byte") << 25;
        QTest::newRow("first tag byte") << 26;
        QTest::newRow("last tag byte") << 41;
    }

    void damagedBlobsAreRefused()
    {
        QFETCH(int, offset);
        const QByteArray plain = "token-1234";
        const QByteArray blob = LocalDataProtection::protect(plain);
        QCOMPARE(blob.size(), 42);
        // The step of 7 visits bits 0 and 7, so the byte is changed once by its lowest and once by
        // its highest bit. Each round starts from an intact copy.
        for (int bit = 0; bit < 8; bit += 7) {
            QByteArray damaged = blob;
            damaged[offset] = char(damaged[offset] ^ (1 << bit));
            QString error;
            QVERIFY(LocalDataProtection::unprotect(damaged, &error).isEmpty());
            QCOMPARE(error, kIntegrityText);
        }
    }

    // Separates the two refusals. A blob under 32 bytes (4 magic, 12 IV, 16 tag) or with another
    // magic is a format error. Sealed "abc" takes 35 bytes, so cutting one leaves 34, enough to
    // pass as a format and fail on the tag.
    void malformedBlobs_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<QString>("error");
        const QByteArray good = LocalDataProtection::protect("abc");
        QTest::newRow("31 bytes") << QByteArray("TQX1") + QByteArray(27, 'x') << kFormatText;
        QTest::newRow("another magic") << QByteArray("TQX2") + good.mid(4) << kFormatText;
        QTest::newRow("cut short by one byte") << good.left(good.size() - 1) << kIntegrityText;
        // The empty blob is a marker: malformedBlobs() seals the real one itself under another
        // account name.
        QTest::newRow("sealed with another key") << QByteArray() << kIntegrityText;
    }

    void malformedBlobs()
    {
        QFETCH(QByteArray, blob);
        QFETCH(QString, error);
        if (blob.isEmpty()) {
            LocalDataProtection::setAccountNameForTesting("someone-else");
            blob = LocalDataProtection::protect("abc");
            // The override must be gone before unprotect() runs, or the blob would be opened with
            // the key that sealed it.
            LocalDataProtection::setAccountNameForTesting(QByteArray());
        }
        QString reason;
        QVERIFY(LocalDataProtection::unprotect(blob, &reason).isEmpty());
        QCOMPARE(reason, error);
    }

    // An empty result alone says nothing about success, since empty input and a sealed empty
    // plaintext give it too. Callers have to look at the error text to recognise a failure.
    void emptyInputsAndEmptyPlaintext()
    {
        QString error;
        QVERIFY(LocalDataProtection::protect(QByteArray(), &error).isEmpty());
        QVERIFY(error.isEmpty());
        QVERIFY(LocalDataProtection::unprotect(QByteArray(), &error).isEmpty());
        QVERIFY(error.isEmpty());

        // 32 bytes: magic, IV and the tag of an empty plaintext.
        const QByteArray iv(12, '\x5a');
        QByteArray tag;
        // The plaintext is empty, so the test is for null: gcm() returns null only when OpenSSL
        // failed.
        QVERIFY(!gcm(true, LocalDataProtection::localProtectionKey(), iv, QByteArray(), &tag).isNull());
        const QByteArray blob = QByteArray("TQX1") + iv + tag;
        QCOMPARE(blob.size(), 32);
        QVERIFY(LocalDataProtection::unprotect(blob, &error).isEmpty());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void failedRandomDrawIsAKeyFailure()
    {
        // protect() needs random bytes for its IV. When the draw fails it must return nothing and
        // report the key text, not seal with a predictable IV.
        LocalDataProtection::setRandomSourceForTesting(&failingRandom);
        QString error;
        QVERIFY(LocalDataProtection::protect("abc", &error).isEmpty());
        QCOMPARE(error, kKeyText);
    }

    void generatedTokenIsSealedOnDisk()
    {
        SettingsFixture f;
        Settings *s = f.load();
        const QString token = s->httpApiToken();
        // 43 characters of the URL-safe Base64 alphabet without padding, which is what 32 bytes
        // encode to.
        QVERIFY2(QRegularExpression("^[A-Za-z0-9_-]{43}$").match(token).hasMatch(), qPrintable(token));
        const QByteArray onDisk = f.stored("Security/HttpApiTokenProtected").toByteArray();
        QVERIFY(!QString::fromLatin1(onDisk).contains(token));
        QCOMPARE(LocalDataProtection::unprotect(QByteArray::fromBase64(onDisk)), token.toUtf8());
        s->sync();
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // The key name must be present first; otherwise the token's absence would also hold for an
        // empty or unrelated file.
        QVERIFY(content.contains("HttpApiTokenProtected"));
        QVERIFY(!content.contains(token.toUtf8()));

        QSignalSpy changed(s, &Settings::httpApiTokenChanged);
        s->regenerateHttpApiToken();
        QCOMPARE(changed.count(), 1);
        QVERIFY(s->httpApiToken() != token);
        // Written at once: another reader sees the new seal without a sync.
        QCOMPARE(LocalDataProtection::unprotect(QByteArray::fromBase64(f.stored("Security/HttpApiTokenProtected").toByteArray())),
                 s->httpApiToken().toUtf8());
    }

    void failedSealLeavesTheGeneratedTokenEmpty()
    {
        SettingsFixture f;
        Settings *s = f.load();
        const QByteArray before = f.stored("Security/HttpApiTokenProtected").toByteArray();
        // Swapped only after load(), so that the first token is sealed normally and there is a
        // stored seal to compare with.
        LocalDataProtection::setRandomSourceForTesting(&failingRandom);
        QSignalSpy changed(s, &Settings::httpApiTokenChanged);
        s->regenerateHttpApiToken();
        // Regenerating drops the token in memory but leaves the old seal in the file and emits
        // nothing. The explicit token behaves differently: it keeps its old value, as
        // failedSealOfTheExplicitTokenIsReported() shows.
        QVERIFY(s->httpApiToken().isEmpty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.stored("Security/HttpApiTokenProtected").toByteArray(), before);
    }

    void suggestionChangesNothing()
    {
        SettingsFixture f;
        Settings *s = f.load();
        s->sync();
        // Taken after a sync, so that the writes of the first start are already in the baseline.
        const QByteArray fileBefore = [&] { QFile file(f.path()); file.open(QIODevice::ReadOnly); return file.readAll(); }();
        const QString suggestion = s->generateHttpAuthToken();
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(suggestion).hasMatch());
        QVERIFY(s->generateHttpAuthToken() != suggestion);
        QVERIFY(s->httpAuthToken().isEmpty());
        // Flushes pending changes, so that a suggestion stored by mistake would show up in the
        // comparison.
        s->sync();
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fileBefore);
    }

    void sealFromAnotherUserMeansANewGeneratedToken()
    {
        SettingsFixture f;
        LocalDataProtection::setAccountNameForTesting("someone-else");
        const QString foreign = "foreign-generated-token";
        // Sealed while the override is in force and written before load(), which is when the
        // settings meet the foreign seal. They replace it with a fresh token sealed for the
        // current account.
        f.preset({{"Security/HttpApiTokenProtected", sealedBase64(foreign)}});
        LocalDataProtection::setAccountNameForTesting(QByteArray());
        Settings *s = f.load();
        QVERIFY(!s->httpApiToken().isEmpty());
        QVERIFY(s->httpApiToken() != foreign);
        QCOMPARE(LocalDataProtection::unprotect(QByteArray::fromBase64(f.stored("Security/HttpApiTokenProtected").toByteArray())),
                 s->httpApiToken().toUtf8());
    }

    // A token found in clear is accepted, trimmed and rewritten as a seal: "  spaced-token  "
    // loads as "spaced-token", and the seal holds the trimmed text. An empty value stays empty and
    // is not sealed.
    void explicitTokenOnDisk_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("sealed") << QString::fromLatin1(sealedBase64("explicit-1")) << "explicit-1";
        QTest::newRow("in clear from an earlier version") << "legacy-clear-token" << "legacy-clear-token";
        QTest::newRow("in clear with blanks") << "  spaced-token  " << "spaced-token";
        QTest::newRow("none") << "" << "";
    }

    void explicitTokenOnDisk()
    {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        SettingsFixture f;
        f.preset({{"App/HttpAuthToken", stored}});
        Settings *s = f.load();
        QCOMPARE(s->httpAuthToken(), loaded);
        const QString onDisk = f.stored("App/HttpAuthToken").toString();
        if (loaded.isEmpty()) {
            QVERIFY(onDisk.isEmpty());
            return;
        }
        QVERIFY(!onDisk.contains(loaded));
        QCOMPARE(LocalDataProtection::unprotect(QByteArray::fromBase64(onDisk.toLatin1())), loaded.toUtf8());
    }

    void explicitTokenSealedElsewhereIsNotUsed()
    {
        SettingsFixture f;
        LocalDataProtection::setAccountNameForTesting("someone-else");
        const QString sealed = QString::fromLatin1(sealedBase64("other-users-token"));
        LocalDataProtection::setAccountNameForTesting(QByteArray());
        f.preset({{"App/HttpAuthToken", sealed}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("stored HTTP token cannot be opened"));
        Settings *s = f.load();
        // Neither the foreign token nor the sealed text itself becomes the token.
        QVERIFY(s->httpAuthToken().isEmpty());
        // Synced before the comparison to prove that the foreign seal stays in the file. A
        // generated token in the same position is replaced instead.
        s->sync();
        QCOMPARE(f.stored("App/HttpAuthToken").toString(), sealed);
    }

    void explicitTokenSetterSealsAndClears()
    {
        SettingsFixture f;
        Settings *s = f.load();
        QSignalSpy changed(s, &Settings::httpAuthTokenChanged);
        s->setHttpAuthToken("  typed-token ");
        QCOMPARE(s->httpAuthToken(), QStringLiteral("typed-token"));
        s->sync();
        QCOMPARE(LocalDataProtection::unprotect(QByteArray::fromBase64(f.stored("App/HttpAuthToken").toByteArray())),
                 QByteArray("typed-token"));
        // Blanks trim to nothing, so this clears the token and stores an empty value, not a seal.
        // It counts as the second change.
        s->setHttpAuthToken("   ");
        QVERIFY(s->httpAuthToken().isEmpty());
        s->sync();
        QVERIFY(f.stored("App/HttpAuthToken").toString().isEmpty());
        QCOMPARE(changed.count(), 2);
    }

    void failedSealOfTheExplicitTokenIsReported()
    {
        SettingsFixture f;
        f.preset({{"App/HttpAuthToken", QString::fromLatin1(sealedBase64("kept-token"))}});
        Settings *s = f.load();
        auto audit = f.openAudit();
        QSignalSpy events(audit.get(), &AuditService::writeRequested);
        QSignalSpy changed(s, &Settings::httpAuthTokenChanged);
        s->sync();
        const QString before = f.stored("App/HttpAuthToken").toString();

        LocalDataProtection::setRandomSourceForTesting(&failingRandom);
        s->setHttpAuthToken("new-token");
        Validation *validation = Validation::GetInstance();
        QVERIFY(validation->hasError());
        QCOMPARE(validation->errors(), QStringList{QStringLiteral(": ") + kKeyText});
        // Sealing comes before the change takes effect: on failure the old token stays in memory
        // and on disk, and neither a signal nor an audit event goes out.
        QCOMPARE(s->httpAuthToken(), QStringLiteral("kept-token"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(events.count(), 0);
        s->sync();
        QCOMPARE(f.stored("App/HttpAuthToken").toString(), before);
    }

    void tokensNeverReachTheLog()
    {
        SettingsFixture f;
        QStringList lines;
        // A Qt message handler is a plain function pointer, so the lambda cannot capture the list
        // and reaches it through this static pointer.
        static QStringList *sink = nullptr;
        sink = &lines;
        QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            *sink << m;
        });
        // A foreign seal, a token in clear from an earlier version, a new one typed, two generated ones:
        // every path that handles a token, with the warnings some of them log.
        LocalDataProtection::setAccountNameForTesting("someone-else");
        const QByteArray foreignSeal = sealedBase64("foreign-secret-qrs");
        LocalDataProtection::setAccountNameForTesting(QByteArray());
        f.preset({{"App/HttpAuthToken", "clear-secret-abc"}, {"Security/HttpApiTokenProtected", foreignSeal}});
        Settings *s = f.load();
        QStringList secrets = {QStringLiteral("clear-secret-abc"), QStringLiteral("foreign-secret-qrs"), s->httpApiToken()};
        s->setHttpAuthToken("second-secret-xyz");
        s->regenerateHttpApiToken();
        secrets << QStringLiteral("second-secret-xyz") << s->httpApiToken();
        // The first instance has to go before the file is set up again, so that load() builds a
        // new one that reads the foreign seal.
        f.release();
        f.preset({{"App/HttpAuthToken", QString::fromLatin1(foreignSeal)}});
        s = f.load();
        secrets << s->httpApiToken();
        // Proves that the handler was really collecting; with an empty list the search below would
        // pass without testing anything.
        qWarning("capture-check");
        // Put back before the checks, because a failing check returns at once and would leave the
        // handler writing through a pointer to a destroyed list.
        qInstallMessageHandler(previous);

        QVERIFY(lines.contains(QStringLiteral("capture-check")));
        QVERIFY2(lines.size() >= 2, "the foreign seal is reported in the log");
        QCOMPARE(secrets.size(), 6);
        for (const QString &secret : std::as_const(secrets)) {
            // An empty string is contained in each line, so a missing token would make the search
            // below fail for the wrong reason.
            QVERIFY(!secret.isEmpty());
            for (const QString &line : std::as_const(lines))
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpToken)
#include "tst_httptoken.moc"
