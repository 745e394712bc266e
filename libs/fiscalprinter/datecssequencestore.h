#pragma once

#include <QString>

namespace QOrvaneFiscalPrinter {

// The last Datecs sequence number handed out per printer, kept in one small file per printer so
// that numbering continues across driver objects, restarts and processes. A lock file beside it
// serialises the read-modify-write between threads and processes.
class DatecsSequenceStore
{
public:
    static constexpr int FirstSequence = 32;
    static constexpr int LastSequence = 124;
    static constexpr int RestartSequence = 33;
    static constexpr int LockWaitMs = 1000;
    static constexpr int StaleLockMs = 30000;

    // Folder of all sequence files, below the user's generic data location.
    static QString directory();
    // File name (without folder) for a printer name; never contains a path separator, and no two
    // names share one.
    static QString fileNameFor(const QString& printerName);
    // Absolute path of the printer's sequence file; creates the folder.
    static QString filePathFor(const QString& printerName);
    // Reserves the number after the stored one and stores it; a keyed file not yet written counts on
    // from the file its name shared before. Returns the number, or -1 when the lock could
    // not be taken or the file not be replaced. `sequence` receives the computed number as soon as
    // it is known, even when storing it fails.
    static int reserveNext(const QString& filePath, int& sequence);
};

} // namespace QOrvaneFiscalPrinter
