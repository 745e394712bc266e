#pragma once

// How the audit writer paces and bounds itself. The defaults are the program's; tests shorten them.
struct AuditStoreTiming
{
    int busyTimeoutMs = 5000;   // SQLite's wait for another connection's lock, per attempt
    int retryFirstMs = 250;     // first pause after a failed write or open, doubled after each failure
    int retryMaxMs = 10000;     // longest pause between two attempts
    int batchRows = 2000;       // rows of one transaction at most
    int batchMs = 100;          // a transaction stops taking rows after this long
    int shutdownWaitMs = 5000;  // all of shutdown, however many events are still waiting
    int maxPageCount = 0;       // pages the file may grow to on the writer's connection; 0: SQLite's own limit
};
