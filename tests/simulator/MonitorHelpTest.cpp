// The help's table of the chips that can host the monitor, in both
// languages, against the chip descriptions: a chip is listed exactly when
// the monitor's link reaches it (a family the monitor is built for, SRAM,
// SPL, the programming wires on PB5, PB7 and PB6, a pin PB4), and each
// pin stands where the description puts it.

#include "support/ProgrammerRig.h"

#include "chip/_Chip.h"
#include "model/_XStr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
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
    return (family == 1 || family == 2) && d.Sizes.SRAMOrg < d.Sizes.SRAMSize && spl &&
           d.ProgrammerConnection[0] == "MOSI - " + PinText(d, "PB5") &&
           d.ProgrammerConnection[1] == "SCK - " + PinText(d, "PB7") &&
           d.ProgrammerConnection[2] == "MISO - " + PinText(d, "PB6") && !PinText(d, "PB4").empty();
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
    for (const std::string& chip : BuiltChipNames()) {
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

INSTANTIATE_TEST_SUITE_P(Languages, MonitorHelp, ::testing::Values("en", "ru"),
    [](const auto& info) { return info.param; });
