// The About box offscreen in both languages: its texts, size, etched rule,
// the links and the ways it closes.
#include "shell/qt/_AboutForm.h"

#include "platform/MemorySettings.h"
#include "shell/ShellCore.h"
#include "shell/ShellSettings.h"
#include "shell/qt/_TrelmixForm.h"
#include "support/qt/QtTestApp.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct TAboutCase {
    const char* Name;
    char Language;
    const char *Label1, *Label2, *Mail, *HomePage;
};
void PrintTo(const TAboutCase& c, std::ostream* os) { *os << c.Name; }

const TAboutCase AboutCases[] = {
    {"English", 'E', "Version 3.2", "A flow-chart development environment for AVR microcontrollers", "e-mail:",
        "home page:"},
    {"Russian", 'R', "Версия 3.2", "Среда разработки программ в виде блок-схем для микроконтроллеров AVR",
        "эл. почта:", "сайт:"},
};

class AboutBox : public ::testing::TestWithParam<TAboutCase> {};

TEST_P(AboutBox, TextsRuleLinksAndClosing)
{
    const TAboutCase& c = GetParam();
    EnsureApp();
    TAboutForm box;
    std::vector<QString> opened;
    box.OpenUrl = [&](const QString& url) { opened.push_back(url); };
    box.SetLanguage(c.Language);
    WhileShown(box, [&] {
        EXPECT_EQ(box.windowTitle(), "Varkoda for AVR");
        EXPECT_EQ(box.CaptionLabel->text(), "Varkoda for AVR");
        EXPECT_EQ(box.Label1->text(), QString::fromUtf8(c.Label1));
        EXPECT_EQ(box.Label2->text(), QString::fromUtf8(c.Label2));
        EXPECT_EQ(box.MailCaptionLabel->text(), QString::fromUtf8(c.Mail));
        EXPECT_EQ(box.HomePageCaptionLabel->text(), QString::fromUtf8(c.HomePage));
        EXPECT_EQ(box.OkButton->text(), "Ok");
        EXPECT_EQ(box.OkButton->size(), QSize(105, 33));
        EXPECT_EQ(box.size(), QSize(346, 208));
        EXPECT_EQ(box.focusWidget(), box.OkButton);
        EXPECT_EQ(box.MailLabel->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_EQ(box.MailLabel->cursor().shape(), Qt::PointingHandCursor);

        // The etched rule: grey at 146, white below it, 10 to 336.
        const QImage image = box.grab().toImage();
        EXPECT_EQ(box.RuleY(), 146);
        EXPECT_EQ(image.pixelColor(10, 146), QColor(128, 128, 128));
        EXPECT_EQ(image.pixelColor(336, 146), QColor(128, 128, 128));
        EXPECT_EQ(image.pixelColor(10, 147), QColor(Qt::white));
        EXPECT_NE(image.pixelColor(337, 146), QColor(128, 128, 128));
        EXPECT_TRUE(KeepPicture(box, QStringLiteral("AboutBox_%1.png").arg(c.Name)));

        // A link opens and turns maroon for good.
        QTest::mouseClick(box.MailLabel, Qt::LeftButton);
        QTest::mouseClick(box.HomePageLabel, Qt::LeftButton);
        EXPECT_EQ(box.MailLabel->palette().color(QPalette::WindowText), QColor(128, 0, 0));
        EXPECT_TRUE(box.isVisible()) << "a link does not close the box";
        QTest::keyClick(box.OkButton, Qt::Key_Return);
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_EQ(opened, (std::vector<QString>{"mailto:support@varkoda.example", "https://www.varkoda.example/"}));

    // A key that reaches the box, and a click on the box itself, close it.
    WhileShown(box, [&] {
        EXPECT_EQ(box.MailLabel->palette().color(QPalette::WindowText), QColor(128, 0, 0));
        QTest::keyClick(&box, Qt::Key_A);
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    WhileShown(box, [&] { QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(150, 180)); });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Languages, AboutBox, ::testing::ValuesIn(AboutCases),
    [](const auto& info) { return std::string(info.param.Name); });

// The main window's ? / About... shows the box in the window's language,
// one box for the run.
TEST(AboutBox, FromTheMainWindowsMenu)
{
    EnsureApp();
    TMemorySettings settings;
    settings.WriteString("Software\\Varkoda\\General\\", "Language", "R");
    TTrelmixForm form(settings);
    // Not the first start without a port, which tells of it in a box.
    MarkPortAdviceShown(settings, form.Core().Programmer.Device());
    form.Startup();
    std::vector<TAboutForm*> shown;
    const auto answer = [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<TAboutForm*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown.push_back(box);
            EXPECT_EQ(box->Label1->text(), QString::fromUtf8("Версия 3.2"));
            box->OkButton->click();
        });
    };
    answer();
    form.Action(TCommand::AboutMenu)->trigger();
    answer();
    form.Action(TCommand::AboutMenu)->trigger();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], shown[1]);
}

} // namespace
