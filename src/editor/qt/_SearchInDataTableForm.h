#pragma once
// The dialog that asks the data table's search for its text: "Text ti
// find:", the text, "CaseSencetive" (checked: letter case counts), and the
// Search and Cancel buttons. It shows and edits the search state of the
// core (editor/_SearchInDataTableForm.h), which keeps it between showings,
// and makes itself that state's modal dialog.

#include "editor/_SearchInDataTableForm.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TSearchInDataTableForm : public QDialog {
    Q_OBJECT
public:
    // mainWindow: the window the dialog is centred on (may be null).
    TSearchInDataTableForm(TDataTableSearch& search, QWidget* mainWindow = nullptr);
    ~TSearchInDataTableForm() override;

    // Shows the dialog modally with the state's text and case choice; the
    // state takes the user's text and choice, and whether it was cancelled.
    void ShowModal();

    QLabel* Label1;
    QLineEdit* Edit;
    QCheckBox* CaseSencetiveCheckBox;
    QPushButton* SearchButton;
    QPushButton* CancelButton;

public slots:
    void FormShow();
    void SearchButtonClick();
    void CancelButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    TDataTableSearch& Search;
    QWidget* MainWindow;
};
