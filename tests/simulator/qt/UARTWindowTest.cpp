// The UART windows over a debugger whose machine has the chip's models:
// the rows and boxes for the chip, edits through the boxes and the table,
// the far end of the line (bytes typed in come back from the echo program,
// shown as text and in hexadecimal), the numbered windows of a two-UART
// chip, and the UART window's block of the layout file.

#include "platform/CodePage.h"
#include "simulator/qt/SimulatorForms.h"

#include "chip/_Periphery.h"
#include "simulator/_ChipModels.h"
#include "simulator/qt/_UARTForm.h"
#include "simulator/qt/_WTable.h"
#include "support/AllModels.h"
#include "support/Examples.h"
#include "WindowsRig.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::int32_t UCSRA = 0x2B, UCSRB = 0x2A, UBRR = 0x29, UBRRHI = 0x40;
constexpr std::uint8_t UDRE = 1 << 5, TXEN = 1 << 3;

struct TUartWindowsRig : TWindowsRig {
    explicit TUartWindowsRig(const char* chip = "ATmega163") : TWindowsRig(chip)
    {
        Periphery.AutoDetect();
        Debug.SetModels(Models, &Periphery, &C.Chip);
    }
    void CompileEcho() { Compile(ReadExample("UartEcho").Pages.front().Lines.c_str()); }
    TUARTForm& Form(std::size_t i = 0)
    {
        return Forms->Form<TUARTForm>(std::array{"UARTForm", "UART0Form", "UART1Form"}.at(i));
    }
    std::uint8_t& Data(std::int32_t a) { return Debug.Machine.Model.SRAM.Data.at(static_cast<std::size_t>(a)); }
    std::vector<std::string> RowNames(std::size_t i = 0)
    {
        std::vector<std::string> names;
        for (int row = 0; row < Form(i).Table->Count(); ++row)
            names.push_back(Form(i).Table->GetTrimmedName(row));
        return names;
    }

    TPeripherialComponents Periphery{C.UI, C.Model};
    TChipModels Models;
};

TEST(UARTWindow, ShowsTheUartsStateAndEditsItsBits)
{
    TUartWindowsRig r;
    r.CompileEcho();
    r.Debug.Start();
    TUARTForm& form = r.Form();
    ASSERT_TRUE(form.Available);
    EXPECT_FALSE(r.Form(1).Available);
    EXPECT_FALSE(r.Form(2).Available);
    form.ShowWindow();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle().toStdString(), "UART");
    EXPECT_EQ(form.PageControl->tabText(0).toStdString(), "Reseiver");
    EXPECT_EQ(form.PageControl->tabText(1).toStdString(), "Tramsmitter");
    EXPECT_EQ(r.RowNames(), (std::vector<std::string>{"Receiver register", "Receiving bit", "Receiver Times",
                                "Receiver prescaler", "Transmitter register", "Transmitting bit",
                                "Transmitter prescaler", "Data Register", "Baud Rate Register"}));
    EXPECT_EQ(form.Table->Row(8).Range, 4095) << "the ATmega163 has UBRR8";
    EXPECT_TRUE(form.UDRECheckBox->isChecked()) << "UDRE after the reset";
    EXPECT_FALSE(form.U2XCheckBox->isHidden());

    // The program's first eight instructions set the stack pointer and
    // UBRR and enable both ends.
    for (int i = 0; i < 8; ++i)
        r.Debug.TraceInto();
    EXPECT_TRUE(form.RXENCheckBox->isChecked());
    EXPECT_TRUE(form.TXENCheckBox->isChecked());
    EXPECT_EQ(form.Table->GetValue(8), 25);
    EXPECT_EQ(form.Table->Row(3).Range, 26) << "the receiver prescaler's range follows UBRR";
    EXPECT_EQ(form.Table->Row(6).Range, 26 * 16);

    // A box writes its bit; the baud-rate row writes UBRR and UBRRHI.
    form.PageControl->setCurrentWidget(form.TransmitterPage);
    QTest::mouseClick(form.TXENCheckBox, Qt::LeftButton, {}, QPoint(6, 9));
    EXPECT_FALSE(r.Data(UCSRB) & TXEN);
    QTest::mouseClick(form.UDRECheckBox, Qt::LeftButton, {}, QPoint(6, 9));
    EXPECT_FALSE(r.Data(UCSRA) & UDRE);
    form.Table->SetValue(8, 0x3FF);
    EXPECT_EQ(r.Data(UBRR), 0xFF);
    EXPECT_EQ(r.Data(UBRRHI) & 0x0F, 0x03);
    // The TXD box sets the line whether or not the transmitter is on.
    QTest::mouseClick(form.TXDCheckBox, Qt::LeftButton, {}, QPoint(6, 9));
    EXPECT_EQ(form.Model()->TransmitShift & 1u, 0u);

    // During a run the chip's side is disabled, the line's far end is not.
    r.Debug.EnableWindows(false);
    EXPECT_FALSE(form.ReceiverPage->isEnabled());
    EXPECT_FALSE(form.CHR9CheckBox->isEnabled());
    EXPECT_TRUE(form.TerminalPage->isEnabled());
    r.Debug.EnableWindows(true);
    EXPECT_TRUE(form.ReceiverPage->isEnabled());
    r.Debug.Finish();
    EXPECT_TRUE(r.Layouts[26].Showed);

    // A session closed while the windows were disabled (a monitor session
    // waiting for its chip): the next one shows the window usable at once.
    r.Debug.Start();
    ASSERT_TRUE(form.isVisible());
    r.Debug.EnableWindows(false);
    r.Debug.Finish();
    r.Debug.Start();
    ASSERT_TRUE(form.isVisible());
    for (QWidget* w : {static_cast<QWidget*>(form.ReceiverPage), static_cast<QWidget*>(form.TransmitterPage),
             static_cast<QWidget*>(form.CHR9CheckBox), static_cast<QWidget*>(form.U2XCheckBox)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(form.Table->Enabled);
    r.Debug.Finish();
}

TEST(UARTWindow, BytesTypedInComeBackFromTheEchoProgram)
{
    TUartWindowsRig r;
    r.CompileEcho();
    r.Debug.Start();
    TUARTForm& form = r.Form();
    form.ShowWindow();
    form.PageControl->setCurrentWidget(form.TerminalPage);
    form.SendEdit->setText(QStringLiteral("Hi \u0416!"));
    QTest::mouseClick(form.SendButton, Qt::LeftButton);
    EXPECT_TRUE(form.SendEdit->text().isEmpty());
    EXPECT_EQ(form.Model()->PendingSends(), 5u);
    bool edited = false;
    r.ValueEditor.ShowModal = [&](TIntegerEditor&) { edited = true; };
    form.HexCheckBox->setChecked(true);
    form.SendEdit->setText(QStringLiteral("0d 0A,7"));
    QTest::keyClick(form.SendEdit, Qt::Key_Return);
    EXPECT_EQ(form.Model()->PendingSends(), 8u);
    EXPECT_FALSE(edited) << "Return is the send line's, not the table's";

    for (int i = 0; i < 400000 && form.Model()->SentCount() < 8; ++i)
        r.Debug.Step();
    r.Debug.Refresh();
    EXPECT_EQ(form.ReceivedText->toPlainText().toStdString(), "Hi \u0416!\n.");
    EXPECT_EQ(form.ReceivedHex->toPlainText().toStdString(), "48 69 20 C6 21 0D 0A 07");
    EXPECT_TRUE(KeepPicture(form, "UARTWindow.png"));

    // A bad byte is refused with its text; nothing is sent.
    r.C.UI.Boxes.clear();
    form.SendEdit->setText(QStringLiteral("41 4G"));
    form.SendClick();
    ASSERT_EQ(r.C.UI.Boxes.size(), 1u);
    EXPECT_EQ(r.C.UI.Boxes[0].Text, "Not a hexadecimal byte: 4G");
    EXPECT_EQ(form.Model()->PendingSends(), 0u);
    EXPECT_EQ(form.SendEdit->text().toStdString(), "41 4G");
    // In Russian, the message table's Russian text.
    r.C.AVRMessages.SetLanguage('R');
    form.SendClick();
    ASSERT_EQ(r.C.UI.Boxes.size(), 2u);
    EXPECT_EQ(Cp1251ToUtf8(r.C.UI.Boxes[1].Text), "Не шестнадцатеричный байт: 4G");
    r.C.AVRMessages.SetLanguage('E');

    QTest::mouseClick(form.ClearButton, Qt::LeftButton);
    EXPECT_TRUE(form.ReceivedHex->toPlainText().isEmpty());
}

TEST(UARTWindow, TwoUartChipShowsTheNumberedWindows)
{
    TUartWindowsRig r("ATmega161");
    r.Compile("V 2 2 \"Start\"\nF \"NOP\"\n");
    r.Debug.Start();
    EXPECT_FALSE(r.Form(0).Available);
    for (std::size_t i : {1u, 2u}) {
        TUARTForm& form = r.Form(i);
        ASSERT_TRUE(form.Available) << i;
        EXPECT_EQ(form.windowTitle().toStdString(), "UART" + std::to_string(i - 1));
        EXPECT_EQ(form.Model()->Number, static_cast<std::int32_t>(i - 1));
        EXPECT_EQ(r.RowNames(i).size(), 9u);
    }
    r.Debug.WindowMenuClick("UART1");
    EXPECT_TRUE(r.Form(2).isVisible());
    EXPECT_FALSE(r.Form(1).isVisible());
}

TEST(UARTWindow, TheLayoutBlockHasNoLinesOfItsOwn)
{
    TUartWindowsRig r;
    r.CompileEcho();
    r.Debug.Start();
    r.Form().ShowWindow();
    r.Debug.Finish();
    std::vector<std::string> lines;
    r.Layouts.SaveLayout(lines);
    const auto at = std::find(lines.begin(), lines.end(), "UARTForm:");
    ASSERT_NE(at, lines.end());
    ASSERT_GT(lines.end() - at, 8);
    EXPECT_EQ(*(at + 5), "Showed");
    EXPECT_EQ(*(at + 6), "Normal");
    EXPECT_EQ(*(at + 7), "");
    EXPECT_EQ(*(at + 8), "ProcessTimeForm:");
    // The UART0 and UART1 windows' plain blocks come last.
    const auto uart0 = std::find(lines.begin(), lines.end(), "UART0Form:");
    ASSERT_NE(uart0, lines.end());
    EXPECT_EQ(lines.end() - uart0, 7 + 8);
    EXPECT_EQ(*(uart0 + 8), "UART1Form:");
}

} // namespace
