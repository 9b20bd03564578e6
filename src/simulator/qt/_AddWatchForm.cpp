/*
 * Modal picker for one name out of a list. Fill loads the names and records whose they are,
 * Execute runs the dialog, and Index then gives the position chosen. Both buttons, Escape and the
 * close button end in done, which can refuse to close; Cancelled carries the outcome back to
 * Execute.
 */
#include "simulator/qt/_AddWatchForm.h"

#include "platform/UserServices.h"
#include "platform/qt/DialogAbove.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TAddWatchForm::TAddWatchForm(IUserServices& ui, QWidget* parent) : QDialog(parent), UI(ui)
{
    setWindowTitle(QStringLiteral("Add Watch"));
    setFixedSize(260, 110);
    Label = new QLabel(QStringLiteral("Select Watch Name"), this);
    Label->setGeometry(12, 8, 236, 18);
    ComboBox = new QComboBox(this);
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter);
    ComboBox->setFont(font);
    ComboBox->setGeometry(12, 30, 236, 24);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setGeometry(60, 70, 80, 26);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setGeometry(150, 70, 80, 26);
    connect(OkButton, &QPushButton::clicked, this, [this] { Ok(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelClick(); });
}

void TAddWatchForm::Fill(const std::string& ownerCaption, const std::vector<std::string>& names)
{
    ComboBox->clear();
    for (const std::string& n : names)
        ComboBox->addItem(QString::fromLatin1(n.c_str()));
    // With no names the index is -1, so Ok only beeps until the user cancels.
    ComboBox->setCurrentIndex(names.empty() ? -1 : 0);
    OwnerCaption = ownerCaption;
}

bool TAddWatchForm::Execute(const std::string& caption, QWidget* opener)
{
    setWindowTitle(QString::fromLatin1(caption.c_str()));
    Cancelled = false;
    // The names without their padding, the selection kept.
    const int index = ComboBox->currentIndex();
    // Trimming changes the texts but not their order, so Index still matches the vector given to
    // Fill.
    for (int i = 0; i < ComboBox->count(); ++i)
        ComboBox->setItemText(i, ComboBox->itemText(i).trimmed());
    ComboBox->setCurrentIndex(index);
    if (ShowModal) {
        ShowModal(*this);
    } else {
        // Must live until exec returns, hence the named local.
        const TDialogAbove above(*this, opener);
        exec();
    }
    return !Cancelled;
}

int TAddWatchForm::Index() const { return ComboBox->currentIndex(); }

void TAddWatchForm::Ok()
{
    // Set before done, which reads it to decide whether a missing selection blocks closing.
    Cancelled = false;
    done(Accepted);
}

void TAddWatchForm::CancelClick()
{
    Cancelled = true;
    done(Rejected);
}

void TAddWatchForm::done(int result)
{
    // The Escape key and the window's close button cancel.
    if (result == Rejected)
        Cancelled = true;
    // Ok without a chosen name keeps the dialog open.
    if (!Cancelled && ComboBox->currentIndex() < 0) {
        UI.Beep();
        return;
    }
    // The base call hides the dialog and ends exec; the early return above skips it, so the loop
    // goes on.
    QDialog::done(result);
}
