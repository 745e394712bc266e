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

    // Why the last migration of an older layout stopped: the entry it refused or could not copy.
    struct MigrationProblem
    {
        enum Kind { None, Link, OthersCanWrite, OtherOwner, Unreadable, NotCopied };
        Kind kind = None;
        QString path;
    };
    static MigrationProblem migrationProblem();
    // What happened and what the user can do, in the interface language.
    static QString migrationProblemText(const MigrationProblem &problem);
    static QString migrationProblemFix(const MigrationProblem &problem);

    // Tests stop the migration before a named step ("rewrite", "rename") as a kill would: the hook
    // answers true to stop there.
    using MigrationStopHook = bool (*)(const char *step);
    static void setMigrationStopHook(MigrationStopHook hook);

private:
    static bool takeOverLegacyLayout(const QString &legacyDir);
    static bool migrateLegacyLayout(const QString &legacyDir);
};
