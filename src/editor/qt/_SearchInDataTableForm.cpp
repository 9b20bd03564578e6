#include "editor/qt/_SearchInDataTableForm.h"

#include "platform/CodePage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSearchInDataTableForm::TSearchInDataTableForm(TDataTableSearch& search, QWidget* mainWindow)
    : QDialog(mainWindow), Search(search), MainWindow(mainWindow)
{
    setWindowTitle(QStringLiteral("Search in data table"));
    // A single border: the dialog keeps its size.
    setFixedSize(242, 122);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    Label1 = new QLabel(QStringLiteral("Text ti find:"), this);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(8, 16, 72, 21);
    Edit = new QLineEdit(this);
    Edit->setGeometry(88, 16, 145, 21);
    Label1->setBuddy(Edit);
    CaseSencetiveCheckBox = new QCheckBox(QStringLiteral("CaseSencetive"), this);
    CaseSencetiveCheckBox->setGeometry(88, 46, 145, 17);
    SearchButton = new QPushButton(QStringLiteral("Search"), this);
    SearchButton->setGeometry(40, 84, 75, 25);
    SearchButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setGeometry(128, 84, 75, 25);

    connect(SearchButton, &QPushButton::clicked, this, &TSearchInDataTableForm::SearchButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TSearchInDataTableForm::CancelButtonClick);

    Search.ShowModal = [this](TDataTableSearch&) { ShowModal(); };
}

TSearchInDataTableForm::~TSearchInDataTableForm()
{
    Search.ShowModal = nullptr;
}

void TSearchInDataTableForm::ShowModal()
{
    Edit->setText(QString::fromStdString(Cp1251ToUtf8(Search.Text)));
    CaseSencetiveCheckBox->setChecked(Search.CaseSensitive);
    exec();
}

void TSearchInDataTableForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TSearchInDataTableForm::FormShow()
{
    if (MainWindow) {
        const QRect owner = MainWindow->window()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    Search.FormShow();
    Edit->setFocus();
    Edit->selectAll();
}

void TSearchInDataTableForm::SearchButtonClick()
{
    Search.Text = Utf8ToCp1251(Edit->text().toStdString());
    Search.CaseSensitive = CaseSencetiveCheckBox->isChecked();
    Search.SearchButtonClick();
    accept();
}

void TSearchInDataTableForm::CancelButtonClick()
{
    reject();
}

void TSearchInDataTableForm::reject()
{
    // Esc, the Cancel button and the window's close box all cancel; the
    // text stays in the box, for Search Next.
    Search.Text = Utf8ToCp1251(Edit->text().toStdString());
    Search.CaseSensitive = CaseSencetiveCheckBox->isChecked();
    Search.CancelButtonClick();
    QDialog::reject();
}
