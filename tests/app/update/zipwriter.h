/*
 * Builds a ZIP archive in memory from the entries given to add(). archive() walks them once,
 * writing each local header with its compressed data to the output and the matching directory
 * record to a second buffer, then appends that buffer and the end record. It leaves the entries
 * unchanged, so it can be called again.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <zlib.h>

// Builds a ZIP archive in memory, deflated entries with Unix modes, for the updater's packages.
class ZipWriter
{
public:
    // The default mode is octal: a regular file with permissions 644. A program that must be
    // executable needs 0100755.
    void add(const QString &name, const QByteArray &content, quint32 mode = 0100644)
    {
        m_entries.append({name, content, mode});
    }

    QByteArray archive() const
    {
        QByteArray out;
        QByteArray directory;
        for (const Entry &entry : m_entries) {
            const QByteArray name = entry.name.toUtf8();
            const QByteArray packed = deflateRaw(entry.content);
            // The checksum covers the content before compression, as the format requires.
            const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(entry.content.constData()),
                                              uInt(entry.content.size())));
            // Taken before the header is written, since the directory must point at its first
            // byte. The first entry has 0; with a 5-byte name and 10 packed bytes, the second
            // starts at 30 + 5 + 10 = 45.
            const quint32 offset = quint32(out.size());
            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, 0);
            put16(out, 8);
            // Time and date are zero, so the clock has no influence on the archive.
            put32(out, 0);
            put32(out, crc);
            put32(out, quint32(packed.size()));
            put32(out, quint32(entry.content.size()));
            put16(out, quint16(name.size()));
            put16(out, 0);
            out += name;
            out += packed;

            put32(directory, 0x02014b50);
            // The 3 in the high byte marks the entry as made on Unix, which tells readers to look
            // for a mode in the attributes below.
            put16(directory, (3 << 8) | 20);
            put16(directory, 20);
            put16(directory, 0);
            put16(directory, 8);
            put32(directory, 0);
            put32(directory, crc);
            put32(directory, quint32(packed.size()));
            put32(directory, quint32(entry.content.size()));
            put16(directory, quint16(name.size()));
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            // The Unix mode sits in the upper 16 bits: 0100644 is 0x81A4 and becomes 0x81A40000.
            put32(directory, entry.mode << 16);
            put32(directory, offset);
            directory += name;
        }
        // Must be read before the directory is appended, or it would point past it.
        const quint32 directoryOffset = quint32(out.size());
        out += directory;
        // The end record closes the archive. With no entries it is all there is, 22 bytes.
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, quint16(m_entries.size()));
        put16(out, quint16(m_entries.size()));
        put32(out, quint32(directory.size()));
        put32(out, directoryOffset);
        put16(out, 0);
        return out;
    }

private:
    struct Entry
    {
        QString name;
        QByteArray content;
        quint32 mode;
    };

    // Low byte first, as ZIP stores its numbers: 0x0102 becomes 02 01.
    static void put16(QByteArray &out, quint16 v)
    {
        out.append(char(v & 0xff)).append(char(v >> 8));
    }
    // Low half first, so 0x04034b50 comes out as 50 4b 03 04, which begins with the letters PK.
    static void put32(QByteArray &out, quint32 v)
    {
        put16(out, quint16(v & 0xffff));
        put16(out, quint16(v >> 16));
    }
    static QByteArray deflateRaw(const QByteArray &data)
    {
        z_stream stream{};
        // Negative window bits give a raw deflate stream. ZIP entries must not have the zlib
        // header and trailer.
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound() gives the largest size possible for this stream, so a single deflate()
        // with Z_FINISH has enough room. The buffer is then cut to the bytes really written.
        QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
        // next_in is not const in zlib's default interface, but deflate() only reads from it.
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(qsizetype(stream.total_out));
        deflateEnd(&stream);
        return out;
    }

    QList<Entry> m_entries;
};
