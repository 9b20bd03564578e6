#pragma once
// The project options dialog, caption "Varkoda": the title label and a
// page control with the chip page (the sorted list of chip types, the
// sizes of the chosen chip's memories, "Ok" and "Cancel") and the clock
// page (the simulated clock frequency in hertz, "Ok" and "Cancel"). It
// shows and edits the state of the core (shell/_ProjectOptions.h) and makes
// itself that state's modal dialog. Esc is the cancel button of the page
// shown; the window's close box closes without either page's buttons.

#include "shell/_ProjectOptions.h"

#include <QDialog>

class IUserServices;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

class TProjectOptionsForm : public QDialog {
    Q_OBJECT
public:
    // ui: where an error of a command is shown.
    TProjectOptionsForm(TProjectOptions& options, IUserServices& ui, QWidget* parent = nullptr);
    ~TProjectOptionsForm() override;

    // "E" or "R"; the window caption does not change.
    void SetLanguage(char letter);

    // Shows the dialog modally on the state's page.
    void ShowModal();
    // The controls from the state.
    void ShowState();

    QLabel* CaptionLabel;
    QTabWidget* PageControl;
    QWidget* ChipTabSheet;
    QWidget* ClockTabSheet;
    QGroupBox* ChipGroupBox;
    QComboBox* ChipComboBox;
    QLabel* ProgramSpaceLabel;
    QLabel* SRAMSpaceLabel;
    QLabel* EEPROMSpaceLabel;
    QPushButton* ChipOkButton;
    QPushButton* ChipCancelButton;
    QGroupBox* ClockGroupBox;
    QSpinBox* ClockSpinEdit;
    QLabel* ClockLabel;
    QPushButton* ClockOkButton;
    QPushButton* ClockCancelButton;

public slots:
    void ChipComboBoxChange(int index);
    void ChipOkButtonClick();
    void ChipCancelButtonClick();
    void ClockOkButtonClick();
    void ClockCancelButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void PageChanged(int index);

    TProjectOptions& Options;
    IUserServices& UI;
    bool ClosingByBox = false;
};
