// The user services on Qt: message boxes with the requested buttons and
// icon, answered as a user would, and the status text.
#include "support/qt/QtTestApp.h"
#include "platform/qt/QtUserServices.h"

#include "platform/CodePage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(QtUserServices, BoxesCarryTheRequestedButtonsAndIcon)
{
    EnsureApp();
    struct Case {
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
        QMessageBox::Icon Icon;
        QMessageBox::StandardButtons Standard;
        QMessageBox::StandardButton Default;
        QMessageBox::StandardButton Escape;
    } cases[] = {
        {TMsgDlgType::mtError, mbOK, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
        {TMsgDlgType::mtInformation, mbOK, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
        {TMsgDlgType::mtConfirmation, mbYes | mbNo, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
            QMessageBox::Yes, QMessageBox::No},
        {TMsgDlgType::mtWarning, mbNo | mbOK | mbCancel, QMessageBox::Warning,
            QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel},
        {TMsgDlgType::mtCustom, 0, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok},
    };
    for (const Case& c : cases) {
        auto box = TQtUserServices::MakeMessageBox(Utf8ToCp1251("Файл: \"a.alg\""), c.Type, c.Buttons);
        EXPECT_EQ(box->icon(), c.Icon);
        EXPECT_EQ(box->standardButtons(), c.Standard);
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.Default);
        EXPECT_EQ(box->standardButton(box->escapeButton()), c.Escape);
        EXPECT_EQ(box->text().toStdString(), "Файл: \"a.alg\"");
    }
    EXPECT_EQ(TQtUserServices::ResultOf(QMessageBox::Ok), TModalResult::mrOk);
    EXPECT_EQ(TQtUserServices::ResultOf(QMessageBox::Cancel), TModalResult::mrCancel);
    EXPECT_EQ(TQtUserServices::ResultOf(QMessageBox::Yes), TModalResult::mrYes);
    EXPECT_EQ(TQtUserServices::ResultOf(QMessageBox::No), TModalResult::mrNo);
}

TEST(QtUserServices, AnsweredBoxesAndTheStatusText)
{
    EnsureApp();
    TQtUserServices ui;
    QString status = QStringLiteral("unset");
    ui.SetStatusText("dropped without a receiver");
    ui.OnStatusText = [&](const QString& s) { status = s; };
    ui.SetStatusText(Utf8ToCp1251("Ошибка"));
    EXPECT_EQ(status.toStdString(), "Ошибка");

    // The user presses No in a Yes/No box, then Esc in a No/OK/Cancel box.
    const std::pair<QMessageBox::StandardButton, TModalResult> answers[] = {
        {QMessageBox::No, TModalResult::mrNo}, {QMessageBox::Cancel, TModalResult::mrCancel}};
    const TMsgDlgButtons buttons[] = {mbYes | mbNo, mbNo | mbOK | mbCancel};
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(0, [&, i] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (i == 0) {
                box->button(answers[i].first)->click();
            } else {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(box, &esc);
            }
        });
        EXPECT_EQ(ui.MessageDlg("Close project?", TMsgDlgType::mtConfirmation, buttons[i]), answers[i].second);
    }
    ui.ProcessMessages();
}
