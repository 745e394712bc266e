#pragma once

#include <QString>

// The per-user folders and files of the program, computed from the standard locations on every call.
class AppPaths
{
public:
    static QString dataRoot();
    static QString configFilePath();
    static QString auditRoot();
    static QString printersRoot();
    static QString updateRoot();
    static QString updatePackageRoot();
    static QString updateResultFilePath();
    static QString sequenceFilePath(const QString &name);
    static QString logoPreviewFilePath();

    // Creates the folders the program writes to and, once, moves an older installation that kept its
    // files beside the executable. The data root and the configuration folder are kept owner-only.
    static bool ensureWritableDirectories();
    // Same, with the folder of the older layout given (the application directory above).
    static bool ensureWritableDirectories(const QString &legacyDir);

    // Owner-only access: 0700 for folders, 0600 for files.
    static bool restrictToOwner(const QString &path);

    // Tests stop the migration before a named step ("rewrite", "rename") as a kill would: the hook
    // answers true to stop there.
    using MigrationStopHook = bool (*)(const char *step);
    static void setMigrationStopHook(MigrationStopHook hook);

private:
    static bool migrateLegacyLayout(const QString &legacyDir);
};
