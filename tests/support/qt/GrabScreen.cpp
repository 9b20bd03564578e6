// A picture of an X display for the end-to-end tests: grab_screen OUT.png
// [WINDOW] saves the whole screen, or one window by its id, as PNG. Run on
// the display with the xcb platform.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <string>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2)
        return 2;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    const WId window = args.size() > 2 ? static_cast<WId>(args[2].toULongLong(nullptr, 0)) : 0;
    return screen->grabWindow(window).save(args[1], "PNG") ? 0 : 1;
}
