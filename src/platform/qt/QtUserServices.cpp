#include "platform/qt/QtUserServices.h"

#include "platform/CodePage.h"

#include <QApplication>
#include <QPushButton>

namespace {

QString FromCp1251(const std::string& text)
{
    return QString::fromStdString(Cp1251ToUtf8(text));
}

} // namespace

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
    TMsgDlgButtons buttons, QWidget* parent)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title = QApplication::applicationName();
    switch (type) {
    case TMsgDlgType::mtWarning:
        icon = QMessageBox::Warning;
        title = QStringLiteral("Warning");
        break;
    case TMsgDlgType::mtError:
        icon = QMessageBox::Critical;
        title = QStringLiteral("Error");
        break;
    case TMsgDlgType::mtInformation:
        icon = QMessageBox::Information;
        title = QStringLiteral("Information");
        break;
    case TMsgDlgType::mtConfirmation:
        icon = QMessageBox::Question;
        title = QStringLiteral("Confirm");
        break;
    case TMsgDlgType::mtCustom:
        break;
    }
    // A box needs a button to be closed with.
    if ((buttons & (mbYes | mbNo | mbOK | mbCancel)) == 0)
        buttons = mbOK;
    QMessageBox::StandardButtons standard;
    if (buttons & mbYes)
        standard |= QMessageBox::Yes;
    if (buttons & mbNo)
        standard |= QMessageBox::No;
    if (buttons & mbOK)
        standard |= QMessageBox::Ok;
    if (buttons & mbCancel)
        standard |= QMessageBox::Cancel;

    auto box = std::make_unique<QMessageBox>(icon, title, FromCp1251(text), standard, parent);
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
    auto box = MakeMessageBox(text, type, buttons, Parent);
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
    auto box = MakeMessageBox(text, type, buttons, Parent);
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
