// The installer: installs the environment from the archive "data.z" in
// the current folder, in its one window.

#include "installer/qt/_SetupForm.h"
#include "platform/qt/QtSettings.h"
#include "platform/qt/QtUserServices.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Setup"));
    const QString settingsFile = TQtSettings::RootFileName(QStringLiteral("CurrentUser"));
    TQtSettings settings(settingsFile);
    TQtUserServices ui;
    TSetupForm form(ui, settings, TSetupPlatform::System(settingsFile.toStdString()));
    ui.Parent = &form;
    if (!form.Setup.Start("data.z"))
        return 1;
    form.showMaximized();
    return app.exec();
}
