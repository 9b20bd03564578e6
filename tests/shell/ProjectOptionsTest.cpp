#include "shell/_ProjectOptions.h"

#include "chip/_Chip.h"
#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "model/_DB.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "support/ChipImage.h"
#include "support/ModelFixture.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using ::testing::ElementsAre;

void WriteChip(const std::string& path, const TChipSpec& facts) { WriteChipFile(path, WriteChipImage(facts).Bytes); }

// A program folder with three fixture chips (one without EEPROM), a
// damaged chip description and files that are no chip descriptions; a
// project page, compiled; the chip store over a machine model.
struct TOptionsRig : TModelFixture {
    TOptionsRig()
    {
        TChipSpec alpha = SmallChipSpec();
        WriteChip(Folder.File("Alpha.Chp"), alpha);
        TChipSpec beta = SmallChipSpec();
        beta.ProgramSize = 0x200;
        beta.SRAMSize = 0x60;
        beta.EEPROMSize = 0;
        WriteChip(Folder.File("beta.Chp"), beta);
        WriteChip(Folder.File("Gamma.Chp"), alpha);
        WriteFileAtomic(Folder.File("Broken.Chp"), "no chip");
        WriteFileAtomic(Folder.File("notes.txt"), "not a chip");
        WriteChip(Folder.File("Other.chp"), alpha); // the loader asks for NAME.Chp
        SetProgramFolderForTests(Folder.Path());
        DB.AddPage(0);
        Options.ShowModal = [this](TProjectOptions& o) {
            ++Shown;
            EXPECT_EQ(o.ActivePage, Page);
            if (Dialog)
                Dialog(o);
        };
    }
    ~TOptionsRig() { SetProgramFolderForTests(""); }

    void SetCompiled()
    {
        DB.Current->Modified = 0;
        DB.Compiled = 1;
    }
    std::int32_t IndexOf(const std::string& name) const
    {
        const auto& items = Options.Chipselector.Items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == name)
                return static_cast<std::int32_t>(i);
        return -1;
    }

    TTempDir Folder;
    TAVRMessages AVR;
    TWComponents Model{UI, AVR};
    TChip Chip{UI, AVR, &Model};
    TDB DB{Ctx};
    TProcessorState Processor;
    TProjectOptions Options{Chip, DB, Processor, UI};
    TProjectOptions::TPage Page = TProjectOptions::ChipPage;
    std::function<void(TProjectOptions&)> Dialog;
    int Shown = 0;
};

TEST(ProjectOptions, TheListHoldsTheChipDescriptionsSorted)
{
    TOptionsRig r;
    r.Options.Chipselector.Execute();
    EXPECT_THAT(r.Options.Chipselector.Items, ElementsAre("Alpha", "beta", "Broken", "Gamma"));
    EXPECT_EQ(r.Options.Chipselector.ItemIndex, -1) << "no chip loaded: nothing selected";
    EXPECT_EQ(r.Options.Chipselector.ProgramSpace, "");
    // A chip file that appears later is listed at the next showing.
    WriteChip(r.Folder.File("Delta.Chp"), SmallChipSpec());
    r.Options.Chipselector.Execute();
    EXPECT_THAT(r.Options.Chipselector.Items, ElementsAre("Alpha", "beta", "Broken", "Delta", "Gamma"));
}

TEST(ProjectOptions, TheSizesAreTheLastAddressesInHexadecimal)
{
    TOptionsRig r;
    r.Dialog = [&](TProjectOptions& o) {
        o.Chipselector.Select(r.IndexOf("Alpha"));
        EXPECT_EQ(o.Chipselector.ProgramSpace, "3FF");
        EXPECT_EQ(o.Chipselector.SRAMSpace, "DF");
        EXPECT_EQ(o.Chipselector.EEPROMSpace, "3F");
        o.Chipselector.Select(r.IndexOf("beta"));
        EXPECT_EQ(o.Chipselector.ProgramSpace, "1FF");
        EXPECT_EQ(o.Chipselector.SRAMSpace, "5F");
        EXPECT_EQ(o.Chipselector.EEPROMSpace, "----") << "a chip without EEPROM";
        // A chip description that does not load: its box, nothing selected.
        o.Chipselector.Select(r.IndexOf("Broken"));
        EXPECT_EQ(o.Chipselector.ItemIndex, -1);
        EXPECT_EQ(r.Chip.GetName(), "");
        EXPECT_EQ(o.Chipselector.ProgramSpace, "");
        EXPECT_EQ(r.UI.Boxes.size(), 1u);
        EXPECT_FALSE(o.Chipselector.OkButtonClick()) << "nothing selected";
        o.Chipselector.CancelButtonClick();
    };
    r.Options.Chipselector.Execute();
    EXPECT_EQ(r.UI.Beeps, 2) << "the damaged file's message and Ok with nothing selected";
}

struct TCloseCase {
    const char* Name;
    const char* Initial; // the chip loaded before the dialog; "" none
    const char* Chosen; // chosen in the list; nullptr: untouched, "" nothing
    // How the dialog closes: "ok", "cancel", "closebox", "clockok", "clockcancel".
    const char* Close;
    bool OkRefused; // Ok beeps and the dialog stays (then the close box)
    bool Changed;
    bool Cancelled;
    const char* Loaded; // the chip loaded after the dialog
    bool Modified; // the page marked modified
    bool Compiled; // the compiled mark still set
};

void PrintTo(const TCloseCase& c, std::ostream* os) { *os << c.Name; }

const TCloseCase CloseCases[] = {
    {"OkUnchanged", "Alpha", nullptr, "ok", false, false, false, "Alpha", false, true},
    {"OkChanged", "Alpha", "Gamma", "ok", false, true, false, "Gamma", true, false},
    {"OkChoosingTheSameAgain", "Alpha", "Alpha", "ok", false, false, false, "Alpha", false, false},
    {"OkWithNothingSelected", "", nullptr, "ok", true, false, false, "", false, true},
    {"OkAfterChoosingNothing", "Alpha", "", "ok", true, true, false, "", true, false},
    {"CancelAfterAChange", "Alpha", "Gamma", "cancel", false, false, true, "Alpha", false, false},
    {"CancelUnchanged", "Alpha", nullptr, "cancel", false, false, true, "Alpha", false, true},
    {"CloseBoxAfterAChange", "Alpha", "Gamma", "closebox", false, true, false, "Gamma", true, false},
    {"CloseBoxUnchanged", "Alpha", nullptr, "closebox", false, false, false, "Alpha", false, true},
    {"ClockPageOkAfterAChange", "Alpha", "beta", "clockok", false, true, false, "beta", true, false},
    {"ClockPageCancelAfterAChange", "Alpha", "beta", "clockcancel", false, true, false, "beta", true, false},
    {"CancelWithNoChip", "", "Gamma", "cancel", false, false, true, "", false, false},
    {"OkChoosingAFirstChip", "", "Alpha", "ok", false, true, false, "Alpha", true, false},
};

class ProjectOptionsClose : public ::testing::TestWithParam<TCloseCase> {};

TEST_P(ProjectOptionsClose, TheTableSaysWhatHappens)
{
    const TCloseCase& c = GetParam();
    TOptionsRig r;
    if (*c.Initial)
        r.Chip.LoadFromFile(c.Initial);
    ASSERT_EQ(r.Chip.GetName(), c.Initial);
    r.SetCompiled();
    r.Dialog = [&](TProjectOptions& o) {
        TChipselector& s = o.Chipselector;
        EXPECT_EQ(s.ItemIndex, *c.Initial ? r.IndexOf(c.Initial) : -1);
        if (c.Chosen)
            s.Select(*c.Chosen ? r.IndexOf(c.Chosen) : -1);
        const std::string close = c.Close;
        if (close == "ok") {
            EXPECT_EQ(s.OkButtonClick(), !c.OkRefused);
            if (c.OkRefused)
                return; // the close box then ends the dialog
        } else if (close == "cancel") {
            s.CancelButtonClick();
        } else if (close == "clockok") {
            o.ClockOkButtonClick();
        }
    };
    r.Options.Chipselector.Execute();
    const TChipselector& s = r.Options.Chipselector;
    EXPECT_EQ(r.Shown, 1);
    EXPECT_EQ(s.Changed, c.Changed);
    EXPECT_EQ(s.Cancelled, c.Cancelled);
    EXPECT_EQ(r.Chip.GetName(), c.Loaded);
    EXPECT_EQ(r.DB.Current->Modified != 0, c.Modified);
    EXPECT_EQ(r.DB.Compiled != 0, c.Compiled) << "every chip load clears the compiled mark";
    EXPECT_EQ(r.UI.Beeps, c.OkRefused ? 1 : 0);
    EXPECT_TRUE(r.UI.Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectOptionsClose, ::testing::ValuesIn(CloseCases),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProjectOptions, AProjectChipMatchingNoFileShowsNothingSelected)
{
    TOptionsRig r;
    r.Chip.LoadFromFile("Alpha");
    std::rename(r.Folder.File("Alpha.Chp").c_str(), r.Folder.File("Renamed.Chp").c_str());
    r.Options.Chipselector.Execute();
    EXPECT_EQ(r.Options.Chipselector.ItemIndex, -1);
    EXPECT_EQ(r.Options.Chipselector.InitialIndex, -1);
}

TEST(ProjectOptions, TheClockPageKeepsTheFrequencyInRange)
{
    TOptionsRig r;
    EXPECT_EQ(r.Options.ClockValue, 4000000);
    r.Page = TProjectOptions::ClockPage;
    struct {
        std::int64_t Typed;
        std::int32_t Stored;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {20000000, 20000000}, {20000001, 20000000}, {8000000, 8000000}};
    for (const auto& c : cases) {
        r.Dialog = [&](TProjectOptions& o) {
            o.SetClockValue(c.Typed);
            o.ClockOkButtonClick();
        };
        r.Options.Execute(TProjectOptions::ClockPage);
        EXPECT_EQ(r.Processor.ClockFrequency, c.Stored) << c.Typed;
    }
    // Cancel changes nothing; the next showing starts from the frequency.
    r.Dialog = [&](TProjectOptions& o) { o.SetClockValue(123); };
    r.Options.Execute();
    EXPECT_EQ(r.Processor.ClockFrequency, 8000000);
    r.Processor.ClockFrequency = 0; // as a layout file may hold it
    r.Dialog = [&](TProjectOptions& o) { EXPECT_EQ(o.ClockValue, 1); };
    r.Options.Execute();
    EXPECT_EQ(r.Options.ActivePage, TProjectOptions::ClockPage) << "the page last shown";
    EXPECT_EQ(r.DB.Current->Modified, 0) << "closing from the clock page, chip untouched";
}

} // namespace
