#pragma once

#include <QByteArray>
#include <QString>

// Seals small secrets with AES-256-GCM under a key bound to this machine and this user account.
// Blob: "TQX1", 12-byte IV, ciphertext, 16-byte tag.
class LocalDataProtection
{
public:
    static constexpr int IvLength = 12;
    static constexpr int TagLength = 16;
    static const QByteArray Magic;

    static QByteArray protect(const QByteArray &plain, QString *error = nullptr);
    static QByteArray unprotect(const QByteArray &blob, QString *error = nullptr);
    static QByteArray localProtectionKey();

    // True when the bytes carry the sealed-blob layout, whether or not they can be opened here.
    static bool looksSealed(const QByteArray &blob);

    using RandomSource = int (*)(unsigned char *buffer, int length);
    // Lets a test make the IV draw fail; null restores the system generator.
    static void setRandomSourceForTesting(RandomSource source);
    // Lets a test seal as another account; a null name restores the account the process runs as.
    static void setAccountNameForTesting(const QByteArray &name);
};
