// Loads the driver library from the path given, optionally removes that file, and prints what the
// library says its own file is.
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

#include <dlfcn.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fp_identity_probe <library> [--remove]\n");
        return 2;
    }
    void *handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
        return 3;
    }
    using PathFunction = QString (*)();
    auto libraryFilePath = reinterpret_cast<PathFunction>(
        dlsym(handle, "_ZN20QOrvaneFiscalPrinter13FiscalPrinter15LibraryFilePathEv"));
    if (!libraryFilePath) {
        std::fprintf(stderr, "symbol missing: %s\n", dlerror());
        return 4;
    }
    if (argc > 2 && std::strcmp(argv[2], "--remove") == 0 && !QFile::remove(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "could not remove %s\n", argv[1]);
        return 5;
    }
    std::fputs(libraryFilePath().toLocal8Bit().constData(), stdout);
    return 0;
}
