#pragma once
// The "Search" dialog of the flow chart: the text to find, "Case
// sensitive" (checked: letter case counts), the kind of object searched in
// the group "In:", and the Search and Cancel buttons. It shows and edits
// the search state of the core (shell/_SearchForm.h), which keeps it
// between showings and runs the search, and makes itself that state's
// modal dialog.

#include "shell/_SearchForm.h"

#include <QDialog>

#include <array>

class IUserServices;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TSearchForm : public QDialog {
    Q_OBJECT
public:
    // ui: where an error of the search is shown.
    TSearchForm(TPageSearch& search, IUserServices& ui, QWidget* parent = nullptr);
    ~TSearchForm() override;

    // "E" or "R"; any other letter changes no text.
    void SetLanguage(char letter);

    // Shows the dialog modally with the state's text, case choice and kind.
    void ShowModal();

    QLabel* TextToFindLabel;
    QLineEdit* Edit;
    QCheckBox* CaseCheckBox;
    QPushButton* SearchButton;
    QPushButton* CancelButton;
    QGroupBox* InGroupBox;
    QRadioButton* TextRadioButton;
    QRadioButton* FieldRadioButton;
    QRadioButton* VertexRadioButton;
    QRadioButton* LabelRadioButton;
    QRadioButton* ConditionRadioButton;
    QRadioButton* ConditionVectorRadioButton;
    QRadioButton* JMPVectorRadioButton;
    QRadioButton* AllRadioButton;
    // The radio buttons in the order of the kinds (TPageSearch::Kinds).
    std::array<QRadioButton*, 8> KindButtons{};

public slots:
    void SearchButtonClick();
    void CancelButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    // The dialog's choices into the state.
    void TakeChoices();

    TPageSearch& Search;
    IUserServices& UI;
};
