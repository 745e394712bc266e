#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Reads a ZIP archive (stored and deflated entries, no encryption, no ZIP64) and unpacks it into a
// folder. Every entry name is checked before anything is written, so an archive that would reach
// outside the folder, or holds links, unpacks nothing.
class ZipExtractor
{
public:
    struct Entry
    {
        QString name;
        quint16 method = 0;
        quint16 flags = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localHeaderOffset = 0;
        quint32 unixMode = 0;
        bool directory = false;
    };

    explicit ZipExtractor(const QString &archivePath);

    // Reads the central directory and checks every name; false with a reason otherwise.
    bool open();
    QList<Entry> entries() const { return m_entries; }
    // The content of one entry, for small files such as the target marker.
    bool read(const Entry &entry, QByteArray *content);
    // Unpacks every entry below folder, which must exist.
    bool extractTo(const QString &folder);
    QString errorString() const { return m_error; }

private:
    bool fail(const QString &reason);
    bool entryData(const Entry &entry, const uchar **data);
    bool inflateTo(const Entry &entry, const uchar *data, QIODevice *out);
    static bool safeName(const QString &name);

    QFile m_file;
    const uchar *m_map = nullptr;
    qint64 m_size = 0;
    QList<Entry> m_entries;
    QString m_error;
};
