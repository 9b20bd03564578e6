// The uninstaller: removes what Setup installed, once the environment's
// uninstall command has asked the user and recorded its mark. Started
// from its copy in a private temporary folder, with the environment's
// process id as its argument, it waits for the environment to end, and
// removes that copy and the folder when it ends.
//
//   UninstallQZ.exe [PROCESS_ID]

#include "installer/_UnInstaller.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtUserServices.h"
#include "shell/_UnInstall.h"

#include <QApplication>

#include <climits>
#include <string>

#include <sys/types.h>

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
    const QString settingsFile = TQtSettings::RootFileName(QStringLiteral("CurrentUser"));
    // The environment that started this copy gives its process id.
    pid_t starter = 0;
    if (argc > 1) {
        const std::string id = argv[1];
        if (!id.empty() && id.size() < 10 && id.find_first_not_of("0123456789") == std::string::npos)
            starter = static_cast<pid_t>(std::stol(id));
    }
    bool done = false;
    bool ended = false;
    {
        const TQtSettings settings(settingsFile);
        ended = AwaitEnvironment(ui, settings, starter, EnvironmentWaitLimit);
    }
    // Read again: the environment wrote its settings as it ended.
    if (ended) {
        TQtSettings settings(settingsFile);
        done = RemoveInstallation(ui, settings, settingsFile.toStdString());
    }
    RemoveOwnCopy();
    return done ? 0 : 1;
}
