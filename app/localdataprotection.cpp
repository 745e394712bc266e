/*
 * Encrypts local data with AES-256-GCM under a key derived from the machine and the account, and
 * opens it again where both are the same. A sealed blob is the magic, the IV, the ciphertext and
 * the tag, in that order; unprotect cuts it apart by the same lengths that protect used. The key
 * is derived again on each call. The random source and the account name are process-wide variables
 * that tests can replace.
 */
#include "localdataprotection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSysInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include <pwd.h>
#include <unistd.h>

const QByteArray LocalDataProtection::Magic = QByteArrayLiteral("TQX1");

namespace {

// Exactly 25 bytes; changing it only means that existing seals no longer open and a new token is made.
constexpr char kKeyLabel[] = "Tallomer.LocalSeal.v1.key";
static_assert(sizeof(kKeyLabel) - 1 == 25, "the key label is 25 bytes long");

// The account the process runs as. $USER is empty or names someone else under autostart, service
// managers, su and sudo, and a seal made under one value cannot be opened under another.
QByteArray g_accountOverride;

QByteArray accountName()
{
    // Tests for null and not for empty, so an empty but non-null override still counts as a name.
    // Setting a null one brings back the real account.
    if (!g_accountOverride.isNull())
        return g_accountOverride;
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QByteArray(entry->pw_name);
    // No account entry (a bare container): the environment is all there is, as before.
    return qgetenv("USER");
}

int systemRandom(unsigned char *buffer, int length)
{
    return RAND_bytes(buffer, length);
}

LocalDataProtection::RandomSource g_random = &systemRandom;

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// The callers mark their texts with QT_TRANSLATE_NOOP and the lookup happens here, so both must
// use the "Settings" context. A null error pointer means the caller wants no message.
void setError(QString *error, const char *text)
{
    if (error)
        *error = QCoreApplication::translate("Settings", text);
}

} // namespace

void LocalDataProtection::setRandomSourceForTesting(RandomSource source)
{
    // A null source restores RAND_bytes.
    g_random = source ? source : &systemRandom;
}

void LocalDataProtection::setAccountNameForTesting(const QByteArray &name)
{
    g_accountOverride = name;
}

// Hashes machine id, label and account name, in that order, into the 32 bytes that AES-256 takes
// as its key. Any change to one of the parts or to their order gives another key, and earlier
// seals no longer open.
QByteArray LocalDataProtection::localProtectionKey()
{
    QByteArray material = QSysInfo::machineUniqueId();
    // The length 25 leaves out the string's terminating zero.
    material.append(kKeyLabel, 25);
    material.append(accountName());
    return QCryptographicHash::hash(material, QCryptographicHash::Sha256);
}

// Checks the shape only: the prefix, and enough bytes for the magic, IV and tag around an empty
// ciphertext. Whether the content is genuine is settled by the tag in unprotect.
bool LocalDataProtection::looksSealed(const QByteArray &blob)
{
    return blob.size() >= Magic.size() + IvLength + TagLength && blob.startsWith(Magic);
}

QByteArray LocalDataProtection::protect(const QByteArray &plain, QString *error)
{
    // Empty input gives an empty result without an error, so a caller can tell it from a failure
    // only by the message.
    if (plain.isEmpty())
        return {};
    const QByteArray key = localProtectionKey();
    QByteArray iv(IvLength, Qt::Uninitialized);
    // The key is the same for every seal on this machine and account, and GCM loses its protection
    // when an IV repeats under one key, so each seal draws a new one. RAND_bytes reports success
    // as 1.
    if (key.size() != 32 || g_random(reinterpret_cast<unsigned char *>(iv.data()), IvLength) != 1) {
        setError(error, QT_TRANSLATE_NOOP("Settings", "Cheia locală de protecție nu a putut fi inițializată."));
        return {};
    }

    const char *failure = QT_TRANSLATE_NOOP("Settings", "Datele locale nu au putut fi protejate.");
    CipherContext ctx(EVP_CIPHER_CTX_new());
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(TagLength, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    // The order matters: the cipher is chosen first, then the IV length, and only then are key and
    // IV given, because the length must be known by that time. The tag exists only after the final
    // step. The first call that fails ends the chain.
    const bool ok = ctx
        && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, IvLength, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(iv.constData())) == 1
        && EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()), &written,
                             reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) == 1
        && EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(cipher.data()) + written, &finalWritten) == 1
        && written + finalWritten == plain.size()
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagLength, tag.data()) == 1;
    if (!ok) {
        setError(error, failure);
        return {};
    }
    return Magic + iv + cipher + tag;
}

QByteArray LocalDataProtection::unprotect(const QByteArray &blob, QString *error)
{
    if (blob.isEmpty())
        return {};
    if (!looksSealed(blob)) {
        setError(error, QT_TRANSLATE_NOOP("Settings", "Formatul datelor locale protejate este invalid."));
        return {};
    }
    const char *failure =
        QT_TRANSLATE_NOOP("Settings", "Datele locale protejate nu au trecut verificarea de integritate.");
    const QByteArray key = localProtectionKey();
    const QByteArray iv = blob.mid(Magic.size(), IvLength);
    QByteArray tag = blob.right(TagLength);
    const QByteArray cipher = blob.mid(Magic.size() + IvLength, blob.size() - Magic.size() - IvLength - TagLength);
    if (key.size() != 32) {
        setError(error, failure);
        return {};
    }

    CipherContext ctx(EVP_CIPHER_CTX_new());
    // One spare byte keeps the output pointer valid for an empty ciphertext.
    QByteArray plain(cipher.size() + 1, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    // The tag is set before the final step, which compares it with the one computed. Until then
    // the bytes in plain are unverified, so a failure returns nothing of them. A changed blob and
    // a different key give the same message.
    const bool ok = ctx
        && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, IvLength, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(iv.constData())) == 1
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &written,
                             reinterpret_cast<const unsigned char *>(cipher.constData()), int(cipher.size())) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagLength, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + written, &finalWritten) == 1;
    if (!ok) {
        setError(error, failure);
        return {};
    }
    // Drops the spare byte, leaving exactly the decrypted length.
    plain.truncate(written + finalWritten);
    return plain;
}
