#include "support/qt/QtTestApp.h"

#include <QApplication>
#include <QDir>

// fontconfig keeps a cache for the life of the process that it never
// frees; it is not ours to leak. Defined here, once for every Qt test
// program, since EnsureApp pulls this object in.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "trelmix_qt_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

QString ArtefactPath(const QString& name)
{
    const QString dir = QStringLiteral(TRELMIX_PROGRAM_DIR "/../artefacts");
    QDir().mkpath(dir);
    return QDir(dir).absoluteFilePath(name);
}
