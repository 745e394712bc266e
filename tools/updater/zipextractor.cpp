/*
 * Maps an archive into memory, turns its central directory into a list of entries, and
 * decompresses entries from the mapping into a buffer or into files below a folder. A successful
 * open() has to come first: it fills the mapping, size and entry list that the later steps use.
 * read() and extractTo() then share one path, where entryData() finds an entry's packed bytes and
 * inflateTo() unpacks them and compares size and CRC. Failures the code detects go through fail(),
 * which keeps the reason for errorString().
 */
#include "zipextractor.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <zlib.h>

namespace {

quint16 le16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift, because a plain uchar promotes to int and a top byte of
// 0x80 or more would reach the sign bit.
quint32 le32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// Signatures as le32() reads them: the bytes 50 4b 05 06 in the archive give 0x06054b50.
constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kSymlinkType = 0120000;
constexpr quint32 kFileTypeMask = 0170000;

} // namespace

ZipExtractor::ZipExtractor(const QString &archivePath)
    : m_file(archivePath)
{
}

bool ZipExtractor::fail(const QString &reason)
{
    m_error = reason;
    return false;
}

// Names are compared part by part, so "a/../b" and "a//b" are refused while "a..b" and "a/b/"
// pass. A leading slash must be refused because QDir::filePath() returns an absolute name
// unchanged, ignoring the root. Backslash and colon are refused on every platform, since Windows
// reads them as separators and drive marks.
bool ZipExtractor::safeName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
        // Only a trailing slash (a folder entry) may leave an empty part.
        if (part.isEmpty() && i != parts.size() - 1)
            return false;
    }
    return true;
}

bool ZipExtractor::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Pachetul nu poate fi deschis: %1").arg(m_file.errorString()));
    m_size = m_file.size();
    if (m_size < 22)
        return fail(QStringLiteral("Pachetul nu este o arhivă ZIP."));
    m_map = m_file.map(0, m_size);
    if (!m_map)
        return fail(QStringLiteral("Pachetul nu poate fi citit: %1").arg(m_file.errorString()));

    qint64 end = -1;
    // The end record takes 22 bytes plus a comment of at most 65535, so the backward search needs
    // to go no further than this. An archive of exactly 22 bytes is tested at position 0 only.
    const qint64 lowest = qMax<qint64>(0, m_size - 22 - 65535);
    for (qint64 pos = m_size - 22; pos >= lowest; --pos) {
        if (le32(m_map + pos) == kEndOfDirectory) {
            end = pos;
            break;
        }
    }
    if (end < 0)
        return fail(QStringLiteral("Pachetul nu este o arhivă ZIP."));
    const quint16 count = le16(m_map + end + 10);
    const quint32 directorySize = le32(m_map + end + 12);
    const quint32 directoryOffset = le32(m_map + end + 16);
    // The sum is done in 64 bits, so two large 32-bit fields cannot wrap around and pass the
    // check.
    if (qint64(directoryOffset) + directorySize > end)
        return fail(QStringLiteral("Arhiva ZIP este deteriorată."));

    qint64 pos = directoryOffset;
    for (int i = 0; i < count; ++i) {
        // The fixed 46 bytes must fit before any field is read; the name gets its own check once
        // its length is known.
        if (pos + 46 > end || le32(m_map + pos) != kDirectoryEntry)
            return fail(QStringLiteral("Arhiva ZIP este deteriorată."));
        const uchar *h = m_map + pos;
        Entry entry;
        const quint16 madeBy = le16(h + 4);
        entry.flags = le16(h + 8);
        entry.method = le16(h + 10);
        entry.crc = le32(h + 16);
        entry.compressedSize = le32(h + 20);
        entry.size = le32(h + 24);
        const quint16 nameLength = le16(h + 28);
        const quint16 extraLength = le16(h + 30);
        const quint16 commentLength = le16(h + 32);
        const quint32 external = le32(h + 38);
        entry.localHeaderOffset = le32(h + 42);
        if (pos + 46 + nameLength > end)
            return fail(QStringLiteral("Arhiva ZIP este deteriorată."));
        entry.name = QString::fromUtf8(reinterpret_cast<const char *>(h + 46), nameLength);
        entry.directory = entry.name.endsWith(QLatin1Char('/'));
        // Host 3 is Unix, which keeps the file mode in the upper half: 0x81ED0000 gives 0x81ED,
        // octal 0100755. For other hosts unixMode stays 0.
        if ((madeBy >> 8) == 3)
            entry.unixMode = external >> 16;
        if (!safeName(entry.name))
            return fail(QStringLiteral("Arhiva conține o cale nepermisă: %1").arg(entry.name));
        if ((entry.unixMode & kFileTypeMask) == kSymlinkType)
            return fail(QStringLiteral("Arhiva conține o legătură simbolică: %1").arg(entry.name));
        if (entry.flags & 0x1)
            return fail(QStringLiteral("Arhiva ZIP criptată nu este acceptată."));
        // inflateTo() treats every method other than 0 as deflate, so it depends on this check.
        if (entry.method != 0 && entry.method != 8)
            return fail(QStringLiteral("Metoda de compresie a arhivei nu este acceptată."));
        m_entries.append(entry);
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

bool ZipExtractor::entryData(const Entry &entry, const uchar **data)
{
    const qint64 offset = entry.localHeaderOffset;
    if (offset + 30 > m_size || le32(m_map + offset) != kLocalHeader)
        return fail(QStringLiteral("Arhiva ZIP este deteriorată."));
    // The name and extra lengths come from the local header, as its extra field may differ from
    // the directory's. With offset 100, name 8 and extra 28, the data starts at 166.
    const qint64 start = offset + 30 + le16(m_map + offset + 26) + le16(m_map + offset + 28);
    if (start + qint64(entry.compressedSize) > m_size)
        return fail(QStringLiteral("Arhiva ZIP este deteriorată."));
    *data = m_map + start;
    return true;
}

bool ZipExtractor::inflateTo(const Entry &entry, const uchar *data, QIODevice *out)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    quint64 written = 0;
    if (entry.method == 0) {
        if (entry.compressedSize != entry.size)
            return fail(QStringLiteral("Arhiva ZIP este deteriorată."));
        crc = crc32(crc, data, entry.size);
        if (out->write(reinterpret_cast<const char *>(data), entry.size) != qint64(entry.size))
            return fail(QStringLiteral("Fișierul %1 nu poate fi scris.").arg(entry.name));
        written = entry.size;
    } else {
        z_stream stream{};
        // Negative window bits select raw deflate, because ZIP entries carry no zlib header or
        // trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return fail(QStringLiteral("Arhiva nu poate fi despachetată."));
        stream.next_in = const_cast<Bytef *>(data);
        stream.avail_in = entry.compressedSize;
        QByteArray chunk(256 * 1024, Qt::Uninitialized);
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                inflateEnd(&stream);
                return fail(QStringLiteral("Arhiva ZIP este deteriorată."));
            }
            const qint64 produced = chunk.size() - qint64(stream.avail_out);
            written += quint64(produced);
            // Tested before the write, so output never grows past the size declared in the
            // directory.
            if (written > entry.size) {
                inflateEnd(&stream);
                return fail(QStringLiteral("Arhiva ZIP este deteriorată."));
            }
            crc = crc32(crc, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(produced));
            if (out->write(chunk.constData(), produced) != produced) {
                inflateEnd(&stream);
                return fail(QStringLiteral("Fișierul %1 nu poate fi scris.").arg(entry.name));
            }
            // The input ran out before the end of the stream was reached, so the entry is cut
            // short.
            if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
                inflateEnd(&stream);
                return fail(QStringLiteral("Arhiva ZIP este deteriorată."));
            }
        }
        inflateEnd(&stream);
    }
    if (written != entry.size || crc != entry.crc)
        return fail(QStringLiteral("Fișierul %1 din arhivă este deteriorat.").arg(entry.name));
    return true;
}

// The CRC is compared after the last write, so content may already hold bytes when this returns
// false.
bool ZipExtractor::read(const Entry &entry, QByteArray *content)
{
    const uchar *data = nullptr;
    if (!entryData(entry, &data))
        return false;
    QBuffer buffer(content);
    buffer.open(QIODevice::WriteOnly);
    return inflateTo(entry, data, &buffer);
}

// Works in archive order and stops at the first failure; files already written stay in the folder.
bool ZipExtractor::extractTo(const QString &folder)
{
    const QDir root(folder);
    for (const Entry &entry : std::as_const(m_entries)) {
        const QString path = root.filePath(entry.name);
        if (entry.directory) {
            if (!root.mkpath(entry.name))
                return fail(QStringLiteral("Dosarul %1 nu poate fi creat.").arg(entry.name));
            continue;
        }
        // An archive may list "bin/app" without a "bin/" entry, so parent folders are created here
        // too.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return fail(QStringLiteral("Dosarul pentru %1 nu poate fi creat.").arg(entry.name));
        const uchar *data = nullptr;
        if (!entryData(entry, &data))
            return false;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("Fișierul %1 nu poate fi scris.").arg(entry.name));
        if (!inflateTo(entry, data, &out))
            return false;
        out.close();
        // Only the execute bits are taken from the archive. The base is 0644, and any one execute
        // bit gives 0755, so a stored mode of 0700 also becomes 0755.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (entry.unixMode & 0111)
            permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        out.setPermissions(permissions);
    }
    return true;
}
