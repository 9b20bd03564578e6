#include "support/qt/QtTestApp.h"

#include <QApplication>
#include <QDir>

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
