#include "platform/qt/DialogAbove.h"

#include <QApplication>
#include <QWidget>

TDialogAbove::TDialogAbove(QWidget& dialog, QWidget* opener) : Dialog(dialog), Home(dialog.parentWidget())
{
    if (!opener)
        opener = QApplication::activeWindow();
    if (opener)
        opener = opener->window();
    if (!opener || opener == &dialog || !opener->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // A window's own dialog is its transient: the window manager keeps it
    // above the window.
    dialog.setParent(opener, dialog.windowFlags() | Qt::WindowStaysOnTopHint);
    Moved = true;
}

TDialogAbove::~TDialogAbove()
{
    if (!Moved)
        return;
    // Back to its owner, which frees it.
    Dialog.setParent(Home, Dialog.windowFlags() & ~Qt::WindowStaysOnTopHint);
}
