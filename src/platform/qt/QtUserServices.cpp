#include "platform/qt/QtUserServices.h"

#include "platform/CodePage.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>

namespace {

QString FromCp1251(const std::string& text)
{
    return QString::fromStdString(Cp1251ToUtf8(text));
}

} // namespace

TQtUserServices::TQtUserServices(QWidget* parent) : Parent(parent) {}

// The translation removes itself from the application as it goes.
TQtUserServices::~TQtUserServices() = default;

bool TQtUserServices::SetLanguage(char letter)
{
    if (letter != 'E' && letter != 'R')
        return true;
    LanguageLetter = letter;
    QtTranslation.reset();
    if (letter != 'R')
        return true;
    auto translation = std::make_unique<QTranslator>();
    if (!translation->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translation.get());
    QtTranslation = std::move(translation);
    return true;
}

void TQtUserServices::Beep()
{
    QApplication::beep();
}

void TQtUserServices::SetStatusText(const std::string& text)
{
    if (OnStatusText)
        OnStatusText(FromCp1251(text));
}

std::unique_ptr<QMessageBox> TQtUserServices::MakeMessageBox(const std::string& text, TMsgDlgType type,
    TMsgDlgButtons buttons, QWidget* parent, char language)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type) {
    case TMsgDlgType::mtWarning:
        icon = QMessageBox::Warning;
        break;
    case TMsgDlgType::mtError:
        icon = QMessageBox::Critical;
        break;
    case TMsgDlgType::mtInformation:
        icon = QMessageBox::Information;
        break;
    case TMsgDlgType::mtConfirmation:
        icon = QMessageBox::Question;
        break;
    case TMsgDlgType::mtCustom:
        break;
    }
    const std::string& ownTitle = MsgDlgTitle(type, language);
    const QString title = ownTitle.empty() ? QApplication::applicationName() : FromCp1251(ownTitle);
    // A box needs a button to be closed with.
    if ((buttons & (mbYes | mbNo | mbOK | mbCancel)) == 0)
        buttons = mbOK;
    const std::pair<TMsgDlgBtn, QMessageBox::StandardButton> kinds[] = {
        {mbYes, QMessageBox::Yes}, {mbNo, QMessageBox::No}, {mbOK, QMessageBox::Ok}, {mbCancel, QMessageBox::Cancel}};
    QMessageBox::StandardButtons standard;
    for (const auto& [kind, button] : kinds)
        if (buttons & kind)
            standard |= button;

    auto box = std::make_unique<QMessageBox>(icon, title, FromCp1251(text), standard, parent);
    for (const auto& [kind, button] : kinds)
        if (QAbstractButton* b = box->button(button))
            b->setText(FromCp1251(MsgDlgButtonCaption(kind, language)));
    box->setDefaultButton((buttons & mbOK) ? QMessageBox::Ok
                                           : (buttons & mbYes) ? QMessageBox::Yes
                                                               : (buttons & mbNo) ? QMessageBox::No : QMessageBox::Cancel);
    box->setEscapeButton((buttons & mbCancel) ? QMessageBox::Cancel
                                              : (buttons & mbNo) ? QMessageBox::No
                                                                 : (buttons & mbOK) ? QMessageBox::Ok : QMessageBox::Yes);
    return box;
}

TModalResult TQtUserServices::ResultOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok: return TModalResult::mrOk;
    case QMessageBox::Cancel: return TModalResult::mrCancel;
    case QMessageBox::Yes: return TModalResult::mrYes;
    case QMessageBox::No: return TModalResult::mrNo;
    default: return TModalResult::mrNone;
    }
}

TModalResult TQtUserServices::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    if (Answer)
        return Answer(text, type, buttons);
    auto box = MakeMessageBox(text, type, buttons, Parent, LanguageLetter);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    if (!clicked)
        return TModalResult::mrCancel;
    return ResultOf(box->standardButton(clicked));
}

TModalResult TQtUserServices::MessageBox(
    const std::string& text, const std::string& caption, TMsgDlgType type, TMsgDlgButtons buttons)
{
    if (Answer)
        return Answer(text, type, buttons);
    auto box = MakeMessageBox(text, type, buttons, Parent, LanguageLetter);
    box->setWindowTitle(FromCp1251(caption));
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    if (!clicked)
        return TModalResult::mrCancel;
    return ResultOf(box->standardButton(clicked));
}

void TQtUserServices::ProcessMessages()
{
    QApplication::processEvents();
}
