/*
 * Lets the user enter a search text, case sensitivity and one of eight object kinds, and passes
 * them to a TPageSearch. ShowModal fills the controls from the search object, and TakeChoices
 * writes them back both before a search and on cancelling. The kind is carried by position alone:
 * the radio buttons, the characters of TPageSearch::Kinds and the last eight captions must stand
 * in the same order. The form registers itself as the search's ShowModal and withdraws in the
 * destructor, so the search object must outlive it.
 */
#include "shell/qt/_SearchForm.h"

#include "shell/qt/DialogSupport.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The captions in the order: window, label, case box, Search, Cancel, the
// group box, then the radio buttons in the order of the kinds.
constexpr int CaptionCount = 14;
using TCaptions = std::array<const char*, CaptionCount>;

const TCaptions English = {"Search", "Text to find", "Case sensitive", "Search", "Cancel", "In:", "Text", "Field",
    "Vetrex", "Label", "Condition", "Conditions vector", "JMP Vector", "All objects"};
const TCaptions Russian = {"Поиск", "Текст для поиска", "Учитывать реистр", "Найти", "Отмена", "В объектах", "Текст",
    "Поле", "Вершина", "Метка", "Условие", "Вектор условия", "Вектор перехода", "Во всех"};

} // namespace

TSearchForm::TSearchForm(TPageSearch& search, IUserServices& ui, QWidget* parent)
    : QDialog(parent), Search(search), UI(ui)
{
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    TextToFindLabel = new QLabel(this);
    Edit = new QLineEdit(this);
    Edit->setMaxLength(255);
    Edit->setMinimumWidth(220);
    TextToFindLabel->setBuddy(Edit);
    CaseCheckBox = new QCheckBox(this);
    SearchButton = new QPushButton(this);
    SearchButton->setDefault(true);
    CancelButton = new QPushButton(this);

    InGroupBox = new QGroupBox(this);
    // The radio buttons share the group box as parent, which makes them exclusive: checking one
    // unchecks the others.
    TextRadioButton = new QRadioButton(InGroupBox);
    FieldRadioButton = new QRadioButton(InGroupBox);
    VertexRadioButton = new QRadioButton(InGroupBox);
    LabelRadioButton = new QRadioButton(InGroupBox);
    ConditionRadioButton = new QRadioButton(InGroupBox);
    ConditionVectorRadioButton = new QRadioButton(InGroupBox);
    JMPVectorRadioButton = new QRadioButton(InGroupBox);
    AllRadioButton = new QRadioButton(InGroupBox);
    // The position in this array is the link to TPageSearch::Kinds and to the captions; a new or
    // moved button needs the same change in both.
    KindButtons = {TextRadioButton, FieldRadioButton, VertexRadioButton, LabelRadioButton, ConditionRadioButton,
        ConditionVectorRadioButton, JMPVectorRadioButton, AllRadioButton};
    // One button is checked from the start, so TakeChoices finds a kind even if ShowModal matched
    // none.
    AllRadioButton->setChecked(true);
    auto* kinds = new QGridLayout(InGroupBox);
    // Four buttons to a column: button 5 goes to row 1, column 1.
    for (int i = 0; i < 8; ++i)
        kinds->addWidget(KindButtons[static_cast<std::size_t>(i)], i % 4, i / 4);

    auto* text = new QVBoxLayout;
    text->addWidget(TextToFindLabel);
    text->addWidget(Edit);
    text->addWidget(CaseCheckBox);
    text->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(SearchButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(text, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(InGroupBox);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SearchButton, &QPushButton::clicked, this, &TSearchForm::SearchButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TSearchForm::CancelButtonClick);

    // English captions are set first, as the controls were created without text.
    SetLanguage('E');
    Search.ShowModal = [this](TPageSearch&) { ShowModal(); };
}

TSearchForm::~TSearchForm() { Search.ShowModal = nullptr; }

void TSearchForm::SetLanguage(char letter)
{
    // Any other letter leaves the captions as they are.
    if (letter != 'E' && letter != 'R')
        return;
    const TCaptions& c = letter == 'R' ? Russian : English;
    setWindowTitle(QString::fromUtf8(c[0]));
    TextToFindLabel->setText(QString::fromUtf8(c[1]));
    CaseCheckBox->setText(QString::fromUtf8(c[2]));
    SearchButton->setText(QString::fromUtf8(c[3]));
    CancelButton->setText(QString::fromUtf8(c[4]));
    InGroupBox->setTitle(QString::fromUtf8(c[5]));
    // The first six captions belong to the other controls, so button 0 takes caption 6 and button
    // 7 takes caption 13, the last of the fourteen.
    for (std::size_t i = 0; i < KindButtons.size(); ++i)
        KindButtons[i]->setText(QString::fromUtf8(c[6 + i]));
}

void TSearchForm::ShowModal()
{
    Edit->setText(DialogText(Search.Text));
    CaseCheckBox->setChecked(Search.CaseSensitive);
    // strchr also finds the terminating zero, so a Kind of zero would give an index just past the
    // last kind; the second test rules that out. A character not in the list gives null, and the
    // button checked before stays checked.
    if (const char* kind = std::strchr(TPageSearch::Kinds, Search.Kind); kind && Search.Kind)
        KindButtons[static_cast<std::size_t>(kind - TPageSearch::Kinds)]->setChecked(true);
    exec();
}

void TSearchForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreWindow(*this, nullptr);
    // The search object is told of the showing after ShowModal has filled the controls, so changes
    // it makes to its own fields here would not appear in them.
    Search.FormShow();
    for (QRadioButton* b : KindButtons)
        b->setEnabled(true);
    Edit->setFocus();
    Edit->selectAll();
}

void TSearchForm::TakeChoices()
{
    Search.Text = CoreText(Edit->text());
    Search.CaseSensitive = CaseCheckBox->isChecked();
    // This reverses the lookup in ShowModal: if button 2 is checked, the third character of Kinds
    // becomes the kind.
    for (std::size_t i = 0; i < KindButtons.size(); ++i)
        if (KindButtons[i]->isChecked())
            Search.Kind = TPageSearch::Kinds[i];
}

void TSearchForm::SearchButtonClick()
{
    // The search works on its own fields, so the controls must be copied there first.
    TakeChoices();
    // This stays false if the search fails with an error; the dialog then remains open with the
    // text field focused for another try.
    bool close = false;
    RunGuarded(UI, [&] { close = Search.SearchButtonClick(); });
    if (close)
        accept();
    else
        Edit->setFocus();
}

void TSearchForm::CancelButtonClick() { reject(); }

void TSearchForm::reject()
{
    // Esc, the Cancel button and the window's close box all cancel; the
    // choices stay for the next showing.
    TakeChoices();
    // This comes after TakeChoices, so the core's cancel handler already sees the current choices.
    // An accepted search closes through accept and does not pass here.
    Search.CancelButtonClick();
    QDialog::reject();
}
