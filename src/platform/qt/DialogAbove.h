#pragma once
// A modal dialog opened from a window that stays on top (a simulator
// window) opens above that window, not behind it: while a TDialogAbove
// lives, the dialog is that window's own dialog and stays on top too;
// afterwards it is its former parent's again.

#include <QPointer>

class QWidget;

class TDialogAbove {
public:
    // opener: the window the dialog is opened from; the active window when
    // null. Nothing changes unless that window stays on top.
    explicit TDialogAbove(QWidget& dialog, QWidget* opener = nullptr);
    ~TDialogAbove();
    TDialogAbove(const TDialogAbove&) = delete;
    TDialogAbove& operator=(const TDialogAbove&) = delete;

private:
    QWidget& Dialog;
    QPointer<QWidget> Home;
    bool Moved = false;
};
