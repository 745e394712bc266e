/*
 * Simulates a full disk by registering a SQLite VFS that wraps the default one. open places a
 * small header before the real file's data and notes whether the file lies under the watched
 * folder; the method table then forwards each call to the real file. Only write and truncate first
 * ask refuseGrowth, which measures the folder anew each time. The state is static, so one
 * SmallDisk may live at a time, and connections opened before it are not affected.
 */
#pragma once

#include <sqlite3.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

// A small file system for SQLite: while a SmallDisk lives, every connection of the process goes through a
// VFS that refuses, as a full disk does, a write that would make the files under one folder take more
// than the capacity. Everything under the folder counts, the journals and a filler of the test's own
// too, in whole blocks; removing or shortening a file frees its space.
class SmallDisk
{
public:
    // The statics are filled before the VFS is registered, since a connection may use them from
    // then on.
    SmallDisk(const QString &root, qint64 capacityBytes)
    {
        s_root = std::filesystem::path(root.toStdString());
        s_capacity = capacityBytes;
        s_real = sqlite3_vfs_find(nullptr);
        // The copy keeps the entries not replaced below, such as deleting and checking files, and
        // the app data the real functions may rely on.
        s_vfs = *s_real;
        s_vfs.zName = "tallomer-small-disk";
        // SQLite allocates this many bytes per open file: the File header first, the real VFS's
        // own structure right behind it.
        s_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        s_vfs.pNext = nullptr;
        s_vfs.xOpen = &open;
        // The 1 makes this the default VFS, so code that opens a database without naming a VFS
        // gets it unchanged.
        m_ok = sqlite3_vfs_register(&s_vfs, 1) == SQLITE_OK;
    }

    ~SmallDisk()
    {
        // If registration failed the default was not changed, so there is nothing to put back.
        if (m_ok) {
            sqlite3_vfs_unregister(&s_vfs);
            sqlite3_vfs_register(s_real, 1);
        }
    }

    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool ok() const { return m_ok; }

    // Walks the whole folder on each call, so files written without SQLite count as well. A folder
    // that cannot be read gives 0.
    static qint64 usedBytes()
    {
        qint64 total = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(s_root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // A separate error code per file: a journal may vanish between listing and measuring,
            // and that must not end the walk.
            std::error_code sizeError;
            if (it->is_regular_file(sizeError)) {
                const auto size = it->file_size(sizeError);
                if (!sizeError)
                    total += blocks(qint64(size));
            }
        }
        return total;
    }

    // Can be negative, because files written past SQLite are counted but not held back.
    static qint64 freeBytes() { return s_capacity - usedBytes(); }

private:
    static constexpr qint64 BlockSize = 4096;

    // base must stay the first member, since SQLite passes sqlite3_file pointers that are cast
    // back to File. real() is the memory just after this header, which exists only because
    // szOsFile includes it.
    struct File
    {
        sqlite3_file base;
        bool counted;
        sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
    };

    // Rounds up to whole blocks: 0 stays 0, 1 and 4096 give 4096, 4097 gives 8192.
    static qint64 blocks(qint64 bytes) { return (bytes + BlockSize - 1) / BlockSize * BlockSize; }

    static sqlite3_file *real(sqlite3_file *file) { return reinterpret_cast<File *>(file)->real(); }

    // ENOSPC as SQLite reports it, for a file under the folder that would grow past the capacity.
    static int refuseGrowth(sqlite3_file *file, sqlite3_int64 end)
    {
        if (!reinterpret_cast<File *>(file)->counted)
            return SQLITE_OK;
        sqlite3_int64 size = 0;
        sqlite3_file *underlying = real(file);
        // Overwriting inside the present size needs no space and passes even on a full disk. If
        // the size cannot be read, the real call goes ahead and reports its own error.
        if (underlying->pMethods->xFileSize(underlying, &size) != SQLITE_OK || end <= size)
            return SQLITE_OK;
        // Only this file's growth is added. With a capacity of 40960, 36864 in use and a file of
        // 8192, a write ending at 12288 gives exactly 40960 and passes; one ending at 12289 needs
        // another block, gives 45056 and is refused.
        return usedBytes() + blocks(end) - blocks(size) > s_capacity ? SQLITE_FULL : SQLITE_OK;
    }

    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
    {
        auto *shim = reinterpret_cast<File *>(file);
        // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the
        // real open has succeeded.
        shim->base.pMethods = nullptr;
        const int rc = s_real->xOpen(s_real, name, shim->real(), flags, outFlags);
        if (rc != SQLITE_OK)
            return rc;
        shim->counted = false;
        // SQLite passes a null name for temporary files; these are not counted.
        if (name) {
            std::error_code ec;
            const auto path = std::filesystem::weakly_canonical(std::filesystem::path(name), ec);
            const auto root = std::filesystem::weakly_canonical(s_root, ec);
            // Compares path components, not characters: a root of /tmp/a covers /tmp/a/x but not
            // /tmp/ab/x. Both sides are made canonical first so that symbolic links do not hide a
            // match.
            const auto mismatch = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
            shim->counted = !ec && mismatch.first == root.end();
        }
        // The real method table is known only once a file is open, so ours is derived from the
        // first one. The forwarders still go through each file's own methods.
        std::call_once(s_methodsMade, [&] { makeMethods(*shim->real()->pMethods); });
        shim->base.pMethods = &s_methods;
        return SQLITE_OK;
    }

    static void makeMethods(const sqlite3_io_methods &underlying)
    {
        // Copying keeps iVersion, from which SQLite tells which entries it may call.
        s_methods = underlying;
        s_methods.xClose = &close;
        s_methods.xRead = &read;
        s_methods.xWrite = &write;
        s_methods.xTruncate = &truncate;
        s_methods.xSync = &sync;
        s_methods.xFileSize = &fileSize;
        s_methods.xLock = &lock;
        s_methods.xUnlock = &unlock;
        s_methods.xCheckReservedLock = &checkReservedLock;
        s_methods.xFileControl = &fileControl;
        s_methods.xSectorSize = &sectorSize;
        s_methods.xDeviceCharacteristics = &deviceCharacteristics;
        // The shared memory entries exist only from version 2 and the fetch entries from version
        // 3; an older table must not be read or extended beyond its version.
        if (s_methods.iVersion >= 2) {
            s_methods.xShmMap = &shmMap;
            s_methods.xShmLock = &shmLock;
            s_methods.xShmBarrier = &shmBarrier;
            s_methods.xShmUnmap = &shmUnmap;
        }
        if (s_methods.iVersion >= 3) {
            s_methods.xFetch = &fetch;
            s_methods.xUnfetch = &unfetch;
        }
    }

    // Only the real file has something to release; the header is plain memory that SQLite frees.
    static int close(sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); }
    static int read(sqlite3_file *f, void *data, int amount, sqlite3_int64 offset)
    {
        return real(f)->pMethods->xRead(real(f), data, amount, offset);
    }
    static int write(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
    {
        // SQLITE_OK is 0, so a refusal returns here before a byte is written; there are no partial
        // writes.
        if (const int rc = refuseGrowth(f, offset + amount))
            return rc;
        return real(f)->pMethods->xWrite(real(f), data, amount, offset);
    }
    static int truncate(sqlite3_file *f, sqlite3_int64 size)
    {
        // xTruncate can be asked for a larger size too, so it is checked like a write; shortening
        // passes.
        if (const int rc = refuseGrowth(f, size))
            return rc;
        return real(f)->pMethods->xTruncate(real(f), size);
    }
    static int sync(sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
    static int fileSize(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
    static int lock(sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); }
    static int unlock(sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
    static int checkReservedLock(sqlite3_file *f, int *out)
    {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
    }
    static int fileControl(sqlite3_file *f, int op, void *arg)
    {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
    }
    static int sectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int deviceCharacteristics(sqlite3_file *f)
    {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
    }
    static int shmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out)
    {
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    }
    static int shmLock(sqlite3_file *f, int offset, int n, int flags)
    {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); }
    static int shmUnmap(sqlite3_file *f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
    static int fetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
    {
        return real(f)->pMethods->xFetch(real(f), offset, amount, out);
    }
    static int unfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
    {
        return real(f)->pMethods->xUnfetch(real(f), offset, page);
    }

    static inline std::filesystem::path s_root;
    // Atomic because connections on several threads may read it; the other statics are set up
    // before those connections open.
    static inline std::atomic<qint64> s_capacity{0};
    static inline sqlite3_vfs *s_real = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline sqlite3_io_methods s_methods{};
    // Never reset, so a later SmallDisk reuses the method table made for the first.
    static inline std::once_flag s_methodsMade;
    // Tests should look at ok() first: without registration no limit applies.
    bool m_ok = false;
};
