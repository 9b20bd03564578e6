#pragma once
// The value editor dialog: a group box captioned with the value's name,
// holding the edit field (font "Courier New"), the radio buttons "Binary",
// "Octal", "Decimal", "Hexadecimal", "Character" and the check box
// "Signed"; the buttons "Enter" (default) and "Cancel" (Esc, as the
// window's close box). It shows and edits the state of the core
// (shell/_IntegerEditorForm.h) and makes itself that state's modal dialog.

#include "shell/_IntegerEditorForm.h"

#include <QDialog>

#include <array>

class IUserServices;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TIntegerEditorForm : public QDialog {
    Q_OBJECT
public:
    // ui: where an error of a command is shown.
    TIntegerEditorForm(TIntegerEditor& editor, IUserServices& ui, QWidget* parent = nullptr);
    ~TIntegerEditorForm() override;

    // Shows the dialog modally.
    void ShowModal();
    // The controls from the state; the edit field focused, its text selected.
    void Display();

    QGroupBox* GroupBox;
    QLineEdit* Edit;
    std::array<QRadioButton*, TIntegerEditor::RadixCount> RadixButtons{};
    QCheckBox* SignedCheckBox;
    QPushButton* EnterButton;
    QPushButton* CancelButton;

public slots:
    void RadixButtonClick(int radix);
    void SignedCheckBoxClick(bool checked);
    void EnterButtonClick();
    void CancelButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    // The typed text into the state; after a refused text the field is
    // focused with its text selected.
    void TakeText();
    void Refused(TIntegerEditor::TParse result);
    void TextEdited(const QString& text);

    TIntegerEditor& Editor;
    IUserServices& UI;
};
