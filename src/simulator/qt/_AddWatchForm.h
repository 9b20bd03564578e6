#pragma once
// The "Add Watch" dialog: the names of one watch window in a drop-down
// list, "Ok" and "Cancel". The list is filled for the window that last
// used it and kept until another window (or a new set-up) needs it.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class IUserServices;

class TAddWatchForm : public QDialog {
    Q_OBJECT
public:
    TAddWatchForm(IUserServices& ui, QWidget* parent = nullptr);

    // The next use refills the list.
    void ClearSelection() { OwnerCaption.clear(); }
    // The list holds the names of the window with this caption from now on,
    // the first selected.
    void Fill(const std::string& ownerCaption, const std::vector<std::string>& names);
    // Shows the dialog modally, above the window it is opened from (the
    // active window when none is given); false when it was cancelled.
    bool Execute(const std::string& caption, QWidget* opener = nullptr);
    // The chosen list index; -1 when none.
    int Index() const;

    void Ok();
    void CancelClick();

    bool Cancelled = false;
    std::string OwnerCaption;
    QLabel* Label;
    QComboBox* ComboBox;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    // Stands in for the modal loop when set (tests): it calls Ok or
    // CancelClick.
    std::function<void(TAddWatchForm&)> ShowModal;

protected:
    void done(int result) override;

private:
    IUserServices& UI;
};
