#pragma once
// What every Qt test program needs: one application object, made on first
// use, and a folder in the build tree for the pictures tests keep.

#include <QString>

#include <functional>

class QWidget;

void EnsureApp();

// A first base of a test fixture whose members are widgets: the
// application object exists before them.
struct TQtApp {
    TQtApp() { EnsureApp(); }
};

// The path of a test artefact (build folder, artefacts/), its folder made.
QString ArtefactPath(const QString& name);

// Runs user once the next modal dialog runs its event loop, with the
// dialog shown; a dialog that user leaves open is then closed with its
// close box.
void WhileShown(QWidget& dialog, std::function<void()> user);

// Keeps a picture of the widget as a test artefact; false when it cannot
// be saved.
bool KeepPicture(QWidget& widget, const QString& name);
