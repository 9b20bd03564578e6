#pragma once
// What every Qt test program needs: one application object, made on first
// use, and a folder in the build tree for the pictures tests keep.

#include <QString>

void EnsureApp();

// A first base of a test fixture whose members are widgets: the
// application object exists before them.
struct TQtApp {
    TQtApp() { EnsureApp(); }
};

// The path of a test artefact (build folder, artefacts/), its folder made.
QString ArtefactPath(const QString& name);
