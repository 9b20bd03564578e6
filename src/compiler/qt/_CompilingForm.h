#pragma once
// The compiling progress window: "Compiling..." over a progress bar, shown
// while a compilation runs, at 0 % at the start, 50 % between the passes
// and 100 % at the end, when it closes. Each step lets pending window
// messages run so that the environment repaints, but no user input: the
// window is application-modal while shown and the pump leaves input events
// queued, so no command (a second compile, closing a page, choosing a chip)
// can start inside the compilation.

#include "compiler/_Compiler.h"

#include <QDialog>

class QLabel;
class QProgressBar;

class TCompilingForm : public QDialog, public ICompileProgress {
    Q_OBJECT
public:
    // pageArea: the main window's page paint box, over whose middle the
    // window is shown; null centres it on the screen.
    explicit TCompilingForm(QWidget* pageArea = nullptr, QWidget* parent = nullptr);

    void Start() override;
    void HalfDone() override;
    void Finish() override;

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Pump();
    // Designed at 120 pixels per inch.
    int Scaled(int pixels) const;

    QWidget* PageArea;
};
