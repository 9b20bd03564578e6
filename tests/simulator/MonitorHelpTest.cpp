// The help's table of the chips that can host the monitor, in both
// languages, against the chip descriptions: a chip is listed exactly when
// a compile with the monitor accepts it (a family the monitor is built
// for, SRAM, SPL, the pins PB4 to PB7 of the link), and each pin stands
// where the description puts it. And the commands the page names in bold
// are the program's own, with their captions in the page's language.

#include "support/ProgrammerRig.h"
#include "support/ShellRig.h"
#include "support/TempDir.h"

#include "chip/_Chip.h"
#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "programmer/ProgrammerTexts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    std::stringstream in(row);
    for (std::string cell; std::getline(in, cell, '|');) {
        const auto a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
        if (a != std::string::npos)
            cells.push_back(cell.substr(a, b - a + 1));
    }
    return cells;
}

// "PB5 (pin 6)" of the chip's pin PB5.
std::string PinText(const TChipDescription& d, const std::string& port)
{
    for (const TPinRecord& pin : d.Pins)
        if (pin.SecondName == port)
            return port + " (pin " + pin.Name + ")";
    return "";
}

bool HostsMonitor(const std::string& chip, const TChipDescription& d)
{
    const std::int32_t family = TChip::FamilyOf(chip);
    bool spl = false;
    for (const TChipIORegister& r : d.IORegisters)
        spl = spl || SameTextCI(r.Name, "SPL") || SameTextCI(r.Name, "SP");
    bool pins = true;
    for (const char* port : {"PB4", "PB5", "PB6", "PB7"})
        pins = pins && !PinText(d, port).empty();
    return (family == 1 || family == 2) && d.Sizes.SRAMOrg < d.Sizes.SRAMSize && spl && pins;
}

std::string ReadPage(const std::string& language)
{
    return ReadTextFile(std::string(TRELMIX_TEST_DATA) + "/../../data/help/" + language + "/monitor.md");
}

class MonitorHelp : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(MonitorHelp, HostTableIsTheChipDescriptions)
{
    const std::string language = GetParam();
    std::ifstream page(std::string(TRELMIX_TEST_DATA) + "/../../data/help/" + language + "/monitor.md");
    ASSERT_TRUE(page) << "no help page";
    const std::string pin = language == "ru" ? "(вывод " : "(pin ";
    std::map<std::string, std::vector<std::string>> rows; // chip -> MOSI, SCK, MISO, handshake
    for (std::string line; std::getline(page, line);) {
        const auto cells = Cells(line);
        if (cells.size() != 6 || cells[1].rfind("AT", 0) != 0)
            continue;
        std::stringstream names(cells[1]);
        for (std::string name; std::getline(names, name, ',');) {
            name.erase(0, name.find_first_not_of(' '));
            EXPECT_EQ(cells[0], TChip::FamilyOf(name) == 1 ? "AT90S" : "ATmega") << name;
            std::vector<std::string> texts;
            for (std::size_t i = 2; i < 6; ++i) {
                std::string t = cells[i];
                if (const auto at = t.find(pin); at != std::string::npos)
                    t.replace(at, pin.size(), "(pin ");
                texts.push_back(t);
            }
            EXPECT_TRUE(rows.emplace(name, texts).second) << name << " twice";
        }
    }
    std::size_t hosts = 0;
    for (const std::string& chip : EveryChipName()) {
        const TChipDescription d = ChipDescriptionOf(chip);
        if (!HostsMonitor(chip, d)) {
            EXPECT_EQ(rows.count(chip), 0u) << chip << " can not host the monitor";
            continue;
        }
        ++hosts;
        ASSERT_EQ(rows.count(chip), 1u) << chip << " is missing";
        const auto& t = rows[chip];
        EXPECT_EQ(t[0], PinText(d, "PB5")) << chip;
        EXPECT_EQ(t[1], PinText(d, "PB7")) << chip;
        EXPECT_EQ(t[2], PinText(d, "PB6")) << chip;
        EXPECT_EQ(t[3], PinText(d, "PB4")) << chip;
    }
    EXPECT_GT(hosts, 0u);
    EXPECT_EQ(rows.size(), hosts);
}


// The bold names of the page (a name may run over a line break) are
// captions of the main window's commands or of the programming window, as
// the program shows them in the page's language.
TEST_P(MonitorHelp, CommandsAreNamedAsTheProgramShowsThem)
{
    const std::string language = GetParam();
    const char letter = language == "ru" ? 'R' : 'E';
    TShellRig rig;
    rig.Core->Ops.SetLanguage(letter);
    std::set<std::string> captions;
    for (std::size_t c = 0; c < CommandCount; ++c)
        captions.insert(Cp1251ToUtf8(rig.Core->States.Caption(static_cast<TCommand>(c))));
    for (int t = 0; t < ptCount; ++t)
        captions.insert(Cp1251ToUtf8(ProgrammerText(static_cast<TProgrammerText>(t), letter)));

    // The page with each line break and the next line's indent as one blank.
    std::string page;
    for (const char c : ReadPage(language)) {
        if (c == '\n')
            page += ' ';
        else if (c != ' ' || page.empty() || page.back() != ' ')
            page += c;
    }
    ASSERT_FALSE(page.empty()) << "no help page";
    int names = 0;
    for (std::size_t at = page.find("**"); at != std::string::npos; at = page.find("**", at)) {
        const std::size_t end = page.find("**", at + 2);
        ASSERT_NE(end, std::string::npos) << "an unclosed ** at " << page.substr(at, 40);
        const std::string name = page.substr(at + 2, end - at - 2);
        EXPECT_EQ(captions.count(name), 1u) << "**" << name << "** is no caption of the program";
        ++names;
        at = end + 2;
    }
    EXPECT_GT(names, 10);
}

INSTANTIATE_TEST_SUITE_P(Languages, MonitorHelp, ::testing::Values("en", "ru"),
    [](const auto& info) { return info.param; });
