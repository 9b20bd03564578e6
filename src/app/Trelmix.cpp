// The environment: the main window "Varkoda for AVR" with everything it
// makes. Started with the parameter "Uninstall" it runs only the uninstall
// command and ends.

#include "platform/qt/QtSettings.h"
#include "platform/qt/QtUserServices.h"
#include "shell/ShellCore.h"
#include "shell/ShellSettings.h"
#include "shell/_UnInstall.h"
#include "shell/qt/_TrelmixForm.h"

#include <QApplication>
#include <QProcess>

#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varkoda for AVR"));
    TQtSettings currentUser(TQtSettings::RootFileName(QStringLiteral("CurrentUser")));
    auto start = [](const std::string& program, const std::vector<std::string>& arguments) {
        QStringList list;
        for (const std::string& a : arguments)
            list << QString::fromStdString(a);
        QProcess::startDetached(QString::fromStdString(program), list);
    };

    if (argc > 1 && std::string(argv[1]) == "Uninstall") {
        TQtUserServices ui;
        bool uninstalling = false;
        try {
            // The language the environment was last left in.
            const char language = ReadShellSettings(currentUser).Language == "R" ? 'R' : 'E';
            ui.SetLanguage(language);
            currentUser.SetLanguage(language);
            UnInstall({ui, currentUser, start, nullptr, language}, uninstalling);
        } catch (const std::exception& e) {
            ShowErrorBox(ui, e.what());
        }
        return 0;
    }

    TTrelmixForm form(currentUser);
    // The settings' failures in the environment's language.
    form.Core().Operations.OnLanguage = [&currentUser, shown = form.Core().Operations.OnLanguage](char letter) {
        if (shown)
            shown(letter);
        currentUser.SetLanguage(letter);
    };
    form.Core().Routing.OnUninstall = [&] {
        return UnInstall({form.Core().UI, currentUser, start, [&] { return form.Core().Controller.QueryModifiedPages(); },
                             form.Core().Operations.Language()},
            form.Uninstalling);
    };
    form.Startup();
    form.show();
    return app.exec();
}
