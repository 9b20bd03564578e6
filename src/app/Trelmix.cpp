// The environment. The main window comes with the shell; until then the
// program starts Qt, says that it has no window yet, and ends.

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, "Trelmix",
        "This build has the core of the environment only: the main window is not built yet.");
    return 0;
}
