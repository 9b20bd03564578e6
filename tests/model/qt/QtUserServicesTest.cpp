// The user services on Qt: message boxes with the requested buttons and
// icon, titled and captioned in the user's language, answered as a user
// would, the status text, and Qt's own Russian translation.
#include "support/qt/QtTestApp.h"
#include "platform/qt/QtUserServices.h"

#include "platform/CodePage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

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

// The titles and the button captions come from our table in both
// languages; a box with all four buttons in Russian is kept as a picture.
TEST(QtUserServices, BoxTitlesAndButtonsInBothLanguages)
{
    EnsureApp();
    struct TTitle {
        TMsgDlgType Type;
        const char *English, *Russian;
    };
    const TTitle titles[] = {
        {TMsgDlgType::mtWarning, "Warning", "Предупреждение"},
        {TMsgDlgType::mtError, "Error", "Ошибка"},
        {TMsgDlgType::mtInformation, "Information", "Информация"},
        {TMsgDlgType::mtConfirmation, "Confirm", "Подтверждение"},
    };
    for (const TTitle& t : titles) {
        EXPECT_EQ(TQtUserServices::MakeMessageBox("x", t.Type, mbOK, nullptr, 'E')->windowTitle().toStdString(),
            t.English);
        EXPECT_EQ(TQtUserServices::MakeMessageBox("x", t.Type, mbOK, nullptr, 'R')->windowTitle().toStdString(),
            t.Russian);
    }
    QApplication::setApplicationName(QStringLiteral("Varkoda for AVR"));
    EXPECT_EQ(TQtUserServices::MakeMessageBox("x", TMsgDlgType::mtCustom, mbOK, nullptr, 'R')->windowTitle(),
        "Varkoda for AVR")
        << "a custom box keeps the program's name";

    struct TButton {
        QMessageBox::StandardButton Button;
        const char *English, *Russian;
    };
    const TButton buttons[] = {
        {QMessageBox::Yes, "&Yes", "&Да"},
        {QMessageBox::No, "&No", "&Нет"},
        {QMessageBox::Ok, "OK", "OK"},
        {QMessageBox::Cancel, "Cancel", "Отмена"},
    };
    const TMsgDlgButtons all = mbYes | mbNo | mbOK | mbCancel;
    auto english = TQtUserServices::MakeMessageBox("x", TMsgDlgType::mtWarning, all, nullptr, 'E');
    auto russian = TQtUserServices::MakeMessageBox(
        Utf8ToCp1251("Алгоритм изменен\r\nСохранить?"), TMsgDlgType::mtWarning, all, nullptr, 'R');
    for (const TButton& b : buttons) {
        EXPECT_EQ(english->button(b.Button)->text().toStdString(), b.English);
        EXPECT_EQ(russian->button(b.Button)->text().toStdString(), b.Russian);
    }
    EXPECT_TRUE(KeepPicture(*russian, QStringLiteral("MessageBox_ru.png")));

    // MessageDlg shows the box in the language set last; another letter
    // keeps it.
    TQtUserServices ui;
    EXPECT_EQ(ui.Language(), 'E');
    ui.SetLanguage('R');
    ui.SetLanguage('X');
    EXPECT_EQ(ui.Language(), 'R');
    // The next box shown: its title and Yes caption kept, then answered.
    QString shownTitle, shownYes;
    const auto answerNextBox = [&](QMessageBox::StandardButton answer) {
        QTimer::singleShot(0, [&, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownTitle = box->windowTitle();
            shownYes = box->button(QMessageBox::Yes)->text();
            box->button(answer)->click();
        });
    };
    answerNextBox(QMessageBox::Yes);
    EXPECT_EQ(ui.MessageDlg(Utf8ToCp1251("Закрыть проект?"), TMsgDlgType::mtConfirmation, mbYes | mbNo),
        TModalResult::mrYes);
    EXPECT_EQ(shownTitle.toStdString(), "Подтверждение");
    EXPECT_EQ(shownYes.toStdString(), "&Да");

    // A box with a caption of its own (the uninstall question) keeps the
    // caption and has its buttons in the language set.
    answerNextBox(QMessageBox::No);
    EXPECT_EQ(ui.MessageBox(Utf8ToCp1251("Вы хотите деинсталлировать Varkoda?"), Utf8ToCp1251("Деинсталляция"),
                  TMsgDlgType::mtInformation, mbYes | mbNo),
        TModalResult::mrNo);
    EXPECT_EQ(shownTitle.toStdString(), "Деинсталляция");
    EXPECT_EQ(shownYes.toStdString(), "&Да");
}

// In Russian, Qt's own texts (the file dialogs') come from Qt's Russian
// translation while the services live; English and the end of the services
// take it away.
TEST(QtUserServices, QtsOwnRussianTranslation)
{
    EnsureApp();
    const QString english = QCoreApplication::translate("QFileDialog", "Look in:");
    ASSERT_EQ(english, "Look in:");
    auto russianText = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    {
        TQtUserServices ui;
        ASSERT_TRUE(ui.SetLanguage('R')) << "qtbase_ru is not installed (qt6-translations-l10n)";
        const QString russian = russianText();
        EXPECT_NE(russian, english);
        EXPECT_TRUE(std::any_of(russian.begin(), russian.end(), [](QChar c) { return c.unicode() >= 0x0410 && c.unicode() <= 0x044F; }))
            << russian.toStdString();
        ui.SetLanguage('R');
        EXPECT_EQ(russianText(), russian) << "set twice, still one translation";
        ui.SetLanguage('E');
        EXPECT_EQ(russianText(), english);
        ui.SetLanguage('R');
        EXPECT_NE(russianText(), english);
    }
    EXPECT_EQ(russianText(), english) << "the translation ends with the services";
}

// A box breaks its text's lines as the help's quotes of box texts assume:
// a carriage return and line feed is one break, any other carriage return
// or line feed one of its own (the size report's line feed before a
// carriage return shows a blank line).
TEST(QtUserServices, ABoxBreaksALineAtEachCarriageReturnOrLineFeed)
{
    EnsureApp();
    const struct {
        const char* Text;
        int Lines;
    } cases[] = {
        {"a", 1}, {"a\r\nb", 2}, {"a\nb", 2}, {"a\rb", 2}, {"a\n\rb", 3}, {"a\r\r\nb", 3}, {"a\r\n\r\nb", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        auto box = TQtUserServices::MakeMessageBox(c.Text, TMsgDlgType::mtInformation, mbOK, nullptr, 'E');
        box->show();
        QApplication::processEvents();
        const QLabel* label = nullptr;
        for (const QLabel* l : box->findChildren<QLabel*>())
            if (l->text() == QString::fromLatin1(c.Text))
                label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->sizeHint().height(), c.Lines * label->fontMetrics().lineSpacing());
    }
}
