/*
 * Puts a modal dialog on top of a TIntegerEditor, which holds the text, the radix and the sign
 * setting. Display copies that state into the controls, and TakeText copies the typed text back
 * before the radix, sign and Enter commands. Those commands run through RunGuarded with the user
 * services; after a radix or sign change Display runs again, so the controls show what the editor
 * settled on, not what was clicked. The constructor registers the dialog as the editor's ShowModal
 * and the destructor removes it, so the editor must outlive the form.
 */
#include "shell/qt/_IntegerEditorForm.h"

#include "platform/qt/DialogAbove.h"
#include "shell/qt/DialogSupport.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The position in this table is the radix number: it is passed to SelectRadix and compared with
// Editor.Radix, so the order must match the core's.
constexpr std::array<const char*, TIntegerEditor::RadixCount> RadixCaptions
    = {"Binary", "Octal", "Decimal", "Hexadecimal", "Character"};

} // namespace

TIntegerEditorForm::TIntegerEditorForm(TIntegerEditor& editor, IUserServices& ui, QWidget* parent)
    : QDialog(parent), Editor(editor), UI(ui)
{
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    GroupBox = new QGroupBox(this);
    Edit = new QLineEdit(GroupBox);
    Edit->setFont(QFont(QStringLiteral("Courier New"), 10));
    Edit->setMinimumWidth(300);
    auto* radixes = new QGridLayout;
    for (std::size_t i = 0; i < RadixButtons.size(); ++i) {
        RadixButtons[i] = new QRadioButton(QString::fromUtf8(RadixCaptions[i]), GroupBox);
        // The grid fills by columns of three: button 3 lands in row 0, column 1 and button 4 in
        // row 1, column 1. That leaves row 2, column 1 free for the Signed box.
        radixes->addWidget(RadixButtons[i], static_cast<int>(i % 3), static_cast<int>(i / 3));
        // The clicked signal comes from the user's action and not from setChecked, so Display can
        // set the buttons without starting a radix change.
        connect(RadixButtons[i], &QRadioButton::clicked, this, [this, i](bool checked) {
            if (checked)
                RadixButtonClick(static_cast<int>(i));
        });
    }
    SignedCheckBox = new QCheckBox(QStringLiteral("Signed"), GroupBox);
    radixes->addWidget(SignedCheckBox, 2, 1);
    auto* box = new QVBoxLayout(GroupBox);
    box->addWidget(Edit);
    box->addLayout(radixes);

    EnterButton = new QPushButton(QStringLiteral("Enter"), this);
    EnterButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox);
    layout->addLayout(ButtonRow(EnterButton, CancelButton));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SignedCheckBox, &QCheckBox::clicked, this, &TIntegerEditorForm::SignedCheckBoxClick);
    connect(EnterButton, &QPushButton::clicked, this, &TIntegerEditorForm::EnterButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TIntegerEditorForm::CancelButtonClick);
    connect(Edit, &QLineEdit::textEdited, this, &TIntegerEditorForm::TextEdited);

    Editor.ShowModal = [this](TIntegerEditor&) { ShowModal(); };
}

TIntegerEditorForm::~TIntegerEditorForm() { Editor.ShowModal = nullptr; }

void TIntegerEditorForm::ShowModal()
{
    Display();
    // Above the simulator window it is opened from.
    const TDialogAbove above(*this);
    exec();
}

void TIntegerEditorForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Display ran before the window was visible; the focus and the selection are set again once it
    // is shown.
    CentreWindow(*this, nullptr);
    Edit->setFocus();
    Edit->selectAll();
}

void TIntegerEditorForm::Display()
{
    setWindowTitle(DialogText(Editor.Caption()));
    GroupBox->setTitle(DialogText(Editor.ValueName));
    Edit->setText(DialogText(Editor.EditText));
    const QSignalBlocker blocker(SignedCheckBox);
    SignedCheckBox->setEnabled(Editor.SignEnabled());
    SignedCheckBox->setChecked(Editor.ShownSigned());
    // A radix outside the table leaves the radio buttons as they are instead of indexing past the
    // array.
    if (Editor.Radix < RadixButtons.size())
        RadixButtons[Editor.Radix]->setChecked(true);
    Edit->setFocus();
    Edit->selectAll();
}

void TIntegerEditorForm::TextEdited(const QString& text)
{
    // Digits and radix letters are typed in capitals; characters as typed.
    if (!Editor.UpperCaseInput())
        return;
    const QString upper = text.toUpper();
    if (upper == text)
        return;
    const int caret = Edit->cursorPosition();
    // setText emits textChanged but not textEdited, so this method is not entered again. It also
    // moves the caret to the end, which is why the position is saved first: typing "a" at the
    // front of "12" gives "A12" with the caret still at 1.
    Edit->setText(upper);
    Edit->setCursorPosition(caret);
}

void TIntegerEditorForm::TakeText() { Editor.EditText = CoreText(Edit->text()); }

void TIntegerEditorForm::Refused(TIntegerEditor::TParse result)
{
    if (result == TIntegerEditor::TParse::Accepted)
        return;
    Edit->setFocus();
    Edit->selectAll();
}

void TIntegerEditorForm::RadixButtonClick(int radix)
{
    // The text must reach the editor before the radix changes, because Display then overwrites the
    // field with Editor.EditText and untaken typing would be lost.
    TakeText();
    RunGuarded(UI, [&] { Editor.SelectRadix(static_cast<std::uint8_t>(radix)); });
    Display();
}

void TIntegerEditorForm::SignedCheckBoxClick(bool checked)
{
    TakeText();
    RunGuarded(UI, [&] { Editor.SetSigned(checked); });
    Display();
}

void TIntegerEditorForm::EnterButtonClick()
{
    TakeText();
    // The result starts as a refusal, so an Enter that ends in an error and returns nothing is not
    // taken for an accepted value.
    TIntegerEditor::TParse result = TIntegerEditor::TParse::NotANumber;
    RunGuarded(UI, [&] { result = Editor.Enter(); });
    Refused(result);
    // The dialog closes also when the text was refused.
    accept();
}

void TIntegerEditorForm::CancelButtonClick() { reject(); }

// The Cancel button, Esc and the close box all arrive here, since QDialog turns both of the latter
// into reject. The editor is therefore told of the cancel whichever way is used, and the typed
// text is not taken over.
void TIntegerEditorForm::reject()
{
    Editor.Cancel();
    QDialog::reject();
}
