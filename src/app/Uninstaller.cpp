// The uninstaller: removes what Setup installed, once the environment's
// uninstall command has asked the user and recorded its mark. Started
// from its copy in a private temporary folder, it waits for the
// environment to end, and removes that copy and the folder when it ends.

#include "installer/_UnInstaller.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtUserServices.h"
#include "shell/_UnInstall.h"

#include <QApplication>

#include <climits>
#include <string>

#include <unistd.h>

namespace {

void RemoveOwnCopy()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return;
    const std::string exe(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = exe.substr(0, slash);
    const std::string folderName = folder.substr(folder.rfind('/') + 1);
    // Only the copy the uninstall command made, in the folder it made.
    if (exe.substr(slash + 1) != UninstallerCopy || !folderName.starts_with(UninstallerFolderPrefix))
        return;
    ::unlink(exe.c_str());
    ::rmdir(folder.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Uninstall"));
    TQtUserServices ui;
    bool done = false;
    {
        // The environment that started this copy ends first and writes its
        // settings as it ends: they are read after it (a bounded wait).
        const std::string folder = InstalledFolder(TQtSettings(TQtSettings::RootFileName(QStringLiteral("CurrentUser"))));
        for (int i = 0; i < 600 && ProgramRunsFrom(folder); ++i)
            ::usleep(100'000);
    }
    {
        TQtSettings settings(TQtSettings::RootFileName(QStringLiteral("CurrentUser")));
        done = RemoveInstallation(ui, settings);
    }
    RemoveOwnCopy();
    return done ? 0 : 1;
}
