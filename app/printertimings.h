#pragma once

#include <QtGlobal>

// Every wait of the printer core in one place; the defaults are the production values and only tests
// shorten them.
struct PrinterTimings
{
    // Deadline of the active operation (paused while a print waits for paper).
    int operationDeadlineMs = 120000;
    // Background polls are held back this long after every other operation.
    int pollCooldownMs = 5000;
    // Longest single wait of a held background poll before it tries again.
    int heldPollRetryMaxMs = 120000;
    // Bound of a paused deadline: the worker's own paper-wait limit (900000 ms) plus one deadline, so a
    // worker that never reports back cannot hold the queue for ever.
    int paperWaitLimitMs = 1020000;
    // Quiet time after a change of the new-orders folder before the folder is read.
    int quietTimeMs = 500;
    // A folder that keeps changing is still read this long after the first change of a burst.
    int longestQuietMs = 2000;
    // A file a program keeps open for writing is never taken; once it has been open this long without
    // a change, the cashier is told which file waits.
    int openWriterWaitMs = 30000;
    // Locked order files: attempts and the pause between them.
    int openRetryIntervalMs = 100;
    int openAttempts = 10;
    // A status file that failed with an uncertain result is not sent again sooner than this.
    int statusFileRetryMs = 15000;
    // Interval of the background poll summary log line.
    qint64 pollSummaryIntervalMs = 300000;
};
