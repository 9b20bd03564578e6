#include "compiler/qt/_SetterForm.h"

#include "model/_Obj.h"
#include "platform/CodePage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TSetterForm::TSetterForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    PageControl = new QTabWidget(this);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &TSetterForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TSetterForm::CancelButtonClick);
}

std::string TSetterForm::GetCommentary(const T_PObj&)
{
    return "Virtual...";
}

bool TSetterForm::ComponentExists()
{
    return false;
}

std::string TSetterForm::GetSetterName(int kind) const
{
    if (kind < 0 || kind >= PageControl->count())
        return "Unknown";
    return Utf8ToCp1251(PageControl->tabText(kind).toStdString());
}

void TSetterForm::ShowModal()
{
    exec();
}

void TSetterForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TSetterForm::FormShow()
{
    Cancelled = false;
    if (!Buffer)
        return;
    if (Buffer->SetterKind >= PageControl->count())
        Buffer->SetterKind = 0;
    if (!NewObject)
        PageControl->setCurrentIndex(Buffer->SetterKind);
    NewObject = false;
}

void TSetterForm::FormClose()
{
    NewObject = false;
}

void TSetterForm::OkButtonClick()
{
    Cancelled = false;
    FormClose();
    accept();
}

void TSetterForm::CancelButtonClick()
{
    reject();
}

void TSetterForm::reject()
{
    // Esc, the Cancel button and the close box all cancel.
    Cancelled = true;
    FormClose();
    QDialog::reject();
}
