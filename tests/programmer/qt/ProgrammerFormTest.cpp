// The programming window on the offscreen platform, over the simulated
// port: its tabs and texts in both languages (pictures kept), a whole run
// from Start, Cancel during a run, the fuse boxes read from the chip when
// their tab is shown, the confirmation before a fuse change that ends
// serial programming, Skip, and the options kept in the settings.

#include "support/qt/QtTestApp.h"

#include "chip/_WComponents.h"
#include "platform/CodePage.h"
#include "platform/MemorySettings.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"
#include "programmer/qt/_ProgrammerForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <random>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

struct TFormRig : TQtApp {
    explicit TFormRig(const std::string& chipName)
    {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        Chip.AddListener(Programmer);
        Programmer.OpenPort("simulated");
        Chip.LoadFromFile(chipName);
        SetProgramFolderForTests("");
        Form = std::make_unique<TProgrammerForm>(Programmer, UI);
    }
    ~TFormRig() { Form.reset(); Chip.RemoveListener(Programmer); }

    // A program image of n words and an EEPROM image of m bytes.
    void Images(std::size_t n, std::size_t m)
    {
        std::mt19937 g(11);
        for (std::size_t i = 0; i < n; ++i)
            Model.Pgm.Words[i] = static_cast<std::uint16_t>(g());
        Model.Pgm.Highest = static_cast<std::int32_t>(n) - 1;
        for (std::size_t i = 0; i < m; ++i)
            Model.EEPROM.Data[i] = static_cast<std::uint8_t>(g());
        Model.EEPROM.Highest = static_cast<std::int32_t>(m) - 1;
    }
    QCheckBox* Fuse(const std::string& name)
    {
        for (std::size_t i = 0; i < Programmer.Bits.FuseBits.size(); ++i)
            if (Programmer.Bits.FuseBits[i].Name == name)
                return Form->FuseBoxes[i];
        return nullptr;
    }

    TRecordingUserServices UI;
    TAVRMessages Messages;
    TMemorySettings Settings;
    TWComponents Model{UI, Messages};
    TChip Chip{UI, Messages, &Model};
    TChipProgrammer Programmer{UI, Messages, Settings, Chip, Model};
    std::unique_ptr<TProgrammerForm> Form;
};

struct TLanguageCase {
    char Letter;
    const char* Operations;
    const char* Start;
    const char* CheckDevice;
    const char* LockBitsLabel;
    const char* Caption;
    const char* Port;
};

class ProgrammerFormLanguage : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(ProgrammerFormLanguage, ShowsItsTabsAndTextsAndKeepsPicturesOfThem)
{
    const TLanguageCase c = GetParam();
    TFormRig rig("ATmega163");
    TProgrammerForm& f = *rig.Form;
    f.SetLanguage(c.Letter);
    f.Prepare(false, false);
    f.show();
    EXPECT_EQ(f.windowTitle(), U(c.Caption));
    EXPECT_EQ(f.PageControl->count(), 5);
    EXPECT_EQ(f.PageControl->tabText(0), U(c.Operations));
    EXPECT_EQ(f.PageControl->tabText(4), "Fuse Bits");
    EXPECT_EQ(f.StartButton->text(), U(c.Start));
    EXPECT_TRUE(f.StartButton->isDefault());
    EXPECT_FALSE(f.SkipButton->isVisible());
    EXPECT_EQ(f.CheckDeviceCheckBox->text(), U(c.CheckDevice));
    EXPECT_TRUE(f.CheckDeviceCheckBox->isChecked() && f.ChipEraseCheckBox->isChecked() && f.WritePgmCheckBox->isChecked() &&
                f.WriteEEPROMCheckBox->isChecked());
    EXPECT_FALSE(f.WriteFuseBitsCheckBox->isChecked() || f.WriteLockBitsCheckBox->isChecked());
    EXPECT_EQ(f.MemoryLockLabel->text(), U(c.LockBitsLabel));
    EXPECT_EQ(f.ConnectGroupBox->title(), U(c.Port));
    EXPECT_EQ(f.ChipLabel->text(), "ATmega163");
    EXPECT_EQ(f.ConnectionTexts()[1], "3 (Instr. In)\t- MOSI - PB5 (pin 6)");
    EXPECT_EQ(f.ConnectSignals[3]->text(), "- MISO - PB6 (pin 7)");
    EXPECT_EQ(f.BootLock0List->count(), 4);
    EXPECT_EQ(f.FuseBoxes.size(), 9u);
    for (int tab = 0; tab < 5; ++tab) {
        f.PageControl->setCurrentIndex(tab);
        EXPECT_TRUE(KeepPicture(f, QStringLiteral("ProgrammerForm-%1-tab%2.png").arg(QChar(c.Letter)).arg(tab)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ProgrammerFormLanguage,
    ::testing::Values(TLanguageCase{'E', "Operations", "Start", "Check device", "Lock bits", "Programming chip", "Parallel port (LPT)"},
                      TLanguageCase{'R', "Операции", "Старт", "Проверка типа кристалла", "Бокировка программы",
                                    "Программирование кристалла", "Параллельный порт (LPT)"}),
    [](const auto& info) { return std::string(info.param.Letter == 'E' ? "English" : "Russian"); });

TEST(ProgrammerForm, StartProgramsTheChipAndTheWindowCloses)
{
    TFormRig rig("AT90S8515");
    rig.Images(700, 40);
    TProgrammerForm& f = *rig.Form;
    f.Prepare(false, false);
    f.show();
    QTest::mouseClick(f.StartButton, Qt::LeftButton);
    EXPECT_FALSE(f.StartButton->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.HasOutcome; }, 60000));
    EXPECT_EQ(f.LastOutcome, TRunOutcome::Succeeded);
    EXPECT_FALSE(f.isVisible());
    const TSerialProgrammingChip& chip = *rig.Programmer.SimulatedChip();
    for (std::size_t i = 0; i < 700; ++i)
        ASSERT_EQ(chip.Flash[i], rig.Model.Pgm.Words[i]) << i;
    for (std::size_t i = 0; i < 40; ++i)
        ASSERT_EQ(chip.EEPROM[i], rig.Model.EEPROM.Data[i]) << i;
    // The outcome in the status bar and whole in its box, over the window.
    EXPECT_EQ(rig.UI.StatusTexts.back(), "Chip programmed and verified: 700 program words, 40 EEPROM bytes; Lock bits: not written");
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, "Chip programmed and verified: 700 program words, 40 EEPROM bytes\r\nLock bits: not written");
    // The progress shows the steps as they end: at the end, the last one
    // done, also for an EEPROM below 128 bytes, which reports no step of
    // its own.
    EXPECT_EQ(f.ProgressBar->value(), 100);
    EXPECT_EQ(f.ProgressGroupBox->title().toStdString(), "Writing to EEPROM");
    EXPECT_EQ(f.PortErrorLabel->text(), "");
}

TEST(ProgrammerForm, CancelDuringARunAsksAndOKEndsIt)
{
    TFormRig rig("ATmega103");
    rig.Images(60000, 0);
    rig.UI.Answers = {TModalResult::mrOk};
    TProgrammerForm& f = *rig.Form;
    f.Prepare(false, false);
    f.show();
    QTest::mouseClick(f.StartButton, Qt::LeftButton);
    QTest::mouseClick(f.CancelButton, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible()) << "Cancel only asks during a run";
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.HasOutcome; }, 60000));
    EXPECT_EQ(f.LastOutcome, TRunOutcome::Cancelled);
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, "Cancel process?");
    EXPECT_EQ(rig.UI.StatusTexts.back(), "Programming cancelled");
    EXPECT_EQ(rig.Programmer.SimulatedChip()->Flash[59999], 0xFFFF);
}

TEST(ProgrammerForm, TheFuseTabStartsFromWhatTheChipHolds)
{
    TFormRig rig("ATmega163");
    rig.Programmer.SimulatedChip()->SetCell("BODLEVEL", 0);
    rig.Programmer.SimulatedChip()->SetCell("CKSEL2", 0);
    TProgrammerForm& f = *rig.Form;
    f.Prepare(false, false);
    f.show();
    EXPECT_FALSE(rig.Fuse("BODLEVEL")->isChecked());
    f.PageControl->setCurrentIndex(TProgrammerForm::tabFuseBits);
    EXPECT_TRUE(rig.Fuse("BODLEVEL")->isChecked());
    EXPECT_TRUE(rig.Fuse("CKSEL2")->isChecked());
    EXPECT_FALSE(rig.Fuse("BODEN")->isChecked());
    EXPECT_TRUE(rig.Programmer.SimulatedChip()->Running);
    KeepPicture(f, "ProgrammerForm-fuses-read.png");

    // A change by the user lasts when the tab is shown again.
    rig.Fuse("BODEN")->setChecked(true);
    f.PageControl->setCurrentIndex(0);
    f.PageControl->setCurrentIndex(TProgrammerForm::tabFuseBits);
    EXPECT_TRUE(rig.Fuse("BODEN")->isChecked());
}

TEST(ProgrammerForm, AFuseChangeThatEndsSerialProgrammingAsksFirst)
{
    TFormRig rig("ATtiny12");
    TProgrammerForm& f = *rig.Form;
    f.Prepare(false, false);
    f.show();
    f.PageControl->setCurrentIndex(TProgrammerForm::tabFuseBits);
    QCheckBox* spien = rig.Fuse("SPIEN");
    QCheckBox* rstdisbl = rig.Fuse("RSTDISBL");
    ASSERT_TRUE(spien && rstdisbl);
    EXPECT_FALSE(spien->isVisible()) << "serial programming can not change SPIEN";
    EXPECT_TRUE(rstdisbl->isVisible());
    rig.UI.Answers = {TModalResult::mrNo, TModalResult::mrYes};
    rstdisbl->setChecked(true);
    EXPECT_FALSE(rstdisbl->isChecked()) << "No keeps it";
    rstdisbl->setChecked(true);
    EXPECT_TRUE(rstdisbl->isChecked()) << "Yes changes it";
    ASSERT_EQ(rig.UI.Boxes.size(), 2u);
    EXPECT_EQ(rig.UI.Boxes[0].Type, TMsgDlgType::mtConfirmation);
    EXPECT_NE(rig.UI.Boxes[0].Text.find("RSTDISBL ends serial programming: the chip can then no longer be programmed through "
                                        "this cable."),
              std::string::npos)
        << rig.UI.Boxes[0].Text;
    rig.Fuse("BODEN")->setChecked(true);
    EXPECT_EQ(rig.UI.Boxes.size(), 2u) << "other bits ask nothing";
}

// No chip answering when the tab is shown: the boxes are unknown, so they
// are disabled and a write of the fuse bits is refused before the chip is
// touched; showing the tab again reads again.
TEST(ProgrammerForm, FuseBitsThatCouldNotBeReadAreNotWritten)
{
    TFormRig rig("ATtiny15");
    rig.Images(10, 0);
    TSerialProgrammingChip& chip = *rig.Programmer.SimulatedChip();
    chip.Present = false;
    TProgrammerForm& f = *rig.Form;
    f.Prepare(false, false);
    f.show();
    f.PageControl->setCurrentIndex(TProgrammerForm::tabFuseBits);
    EXPECT_EQ(f.FuseStateLabel->text(), "The fuse bits could not be read from the chip");
    EXPECT_FALSE(rig.Fuse("BODEN")->isEnabled());
    EXPECT_FALSE(rig.Programmer.Bits.FusesKnown);
    KeepPicture(f, "ProgrammerForm-fuses-unknown.png");

    chip.Present = true;
    rig.UI.Boxes.clear();
    f.WriteFuseBitsCheckBox->setChecked(true);
    f.PageControl->setCurrentIndex(0);
    const std::uint64_t sent = chip.Instructions;
    QTest::mouseClick(f.StartButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.HasOutcome; }, 60000));
    EXPECT_EQ(f.LastOutcome, TRunOutcome::Failed);
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text,
              "The fuse bits have not been read from the chip: show the Fuse Bits tab to read them before writing them");
    EXPECT_EQ(chip.Instructions, sent);
    EXPECT_EQ(chip.Flash[0], 0xFFFF) << "nothing was programmed";

    f.Prepare(false, false);
    f.show();
    f.PageControl->setCurrentIndex(TProgrammerForm::tabFuseBits);
    EXPECT_TRUE(rig.Programmer.Bits.FusesKnown);
    EXPECT_TRUE(rig.Fuse("BODEN")->isEnabled());
    EXPECT_EQ(f.FuseStateLabel->text(), "");
}

// The chip on the cable may have changed while the window was closed: each
// opening reads the boxes again, and a change the user did not write is
// gone with the chip it was made for.
TEST(ProgrammerForm, EachOpeningReadsTheFuseBitsAgain)
{
    TFormRig rig("ATmega163");
    TProgrammerForm& f = *rig.Form;
    f.Prepare(false, false);
    f.show();
    f.PageControl->setCurrentIndex(TProgrammerForm::tabFuseBits);
    ASSERT_TRUE(rig.Programmer.Bits.FusesKnown);
    EXPECT_FALSE(rig.Fuse("BODLEVEL")->isChecked());
    rig.Fuse("BODEN")->setChecked(true);
    f.hide();

    rig.Programmer.SimulatedChip()->SetCell("BODLEVEL", 0);
    f.Prepare(false, false);
    f.show();
    EXPECT_TRUE(rig.Programmer.Bits.FusesKnown);
    EXPECT_TRUE(rig.Fuse("BODLEVEL")->isChecked());
    EXPECT_FALSE(rig.Fuse("BODEN")->isChecked());

    // Closed while no chip answers: the next opening starts from unknown
    // boxes, not from the last chip's.
    f.hide();
    rig.Programmer.SimulatedChip()->Present = false;
    f.PageControl->setCurrentIndex(0);
    f.Prepare(false, false);
    EXPECT_FALSE(rig.Programmer.Bits.FusesKnown);
    EXPECT_FALSE(rig.Fuse("BODLEVEL")->isEnabled());
}

// The label says why when the port could not be used.
TEST(ProgrammerForm, AFuseReadWithoutThePortGivesThePortsReason)
{
    TFormRig rig("ATmega163");
    rig.Programmer.OpenPort("/dev/parport-not-here");
    TProgrammerForm& f = *rig.Form;
    f.Prepare(false, false);
    f.show();
    f.PageControl->setCurrentIndex(TProgrammerForm::tabFuseBits);
    EXPECT_FALSE(rig.Programmer.Bits.FusesKnown);
    EXPECT_EQ(f.FuseStateLabel->text(), "The fuse bits could not be read from the chip: Can not open the parallel port "
                                        "/dev/parport-not-here: No such file or directory");
}

TEST(ProgrammerForm, SkipClosesWithoutProgramming)
{
    TFormRig rig("AT90S2313");
    rig.Images(10, 0);
    TProgrammerForm& f = *rig.Form;
    f.Prepare(true, true);
    f.show();
    EXPECT_TRUE(f.SkipButton->isVisible());
    EXPECT_EQ(f.windowTitle(), "Programming with monitor chip");
    QTest::mouseClick(f.SkipButton, Qt::LeftButton);
    EXPECT_TRUE(f.Skipped);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.HasOutcome);
    EXPECT_EQ(rig.Programmer.SimulatedChip()->Flash[0], 0xFFFF);
}

TEST(ProgrammerForm, TheOptionsAreKeptInTheSettings)
{
    TFormRig rig("AT90S2313");
    rig.Form->InvertedSignalsCheckBox->setChecked(true);
    rig.Form.reset();
    EXPECT_EQ(rig.Settings.ReadInteger(TProgrammerOptions::Key, "Inverted Signals"), 1);
    EXPECT_EQ(rig.Settings.ReadInteger(TProgrammerOptions::Key, "Lower Speed"), 0);
    rig.Settings.WriteInteger(TProgrammerOptions::Key, "lower speed", 1);
    TProgrammerOptions options;
    ReadProgrammerOptions(rig.Settings, options);
    EXPECT_TRUE(options.InvertedSignals && options.LowerSpeed);
}

TEST(ProgrammerForm, WithoutAPortStartSaysWhy)
{
    TFormRig rig("AT90S2313");
    rig.Programmer.OpenPort("/dev/parport-not-here");
    rig.Form->Prepare(false, false);
    rig.Form->Start();
    EXPECT_FALSE(rig.Form->Running());
    ASSERT_EQ(rig.UI.Boxes.size(), 1u);
    EXPECT_EQ(rig.UI.Boxes[0].Text, "The parallel port is not available: Can not open the parallel port "
                                    "/dev/parport-not-here: No such file or directory");
}

} // namespace
