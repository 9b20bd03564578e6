#include "support/Examples.h"

#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "platform/Files.h"
#include "platform/RecordingUserServices.h"
#include "support/PageBuilder.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace {

// The page files' signature, as the environment's document store writes it.
constexpr const char* Signature = "Varkoda for AVR. Version 3.2";

struct TWindowBlock {
    const char* Name;
    int Left, Top, Width, Height;
    std::vector<std::string> Extra;
};

std::vector<std::string> Repeat(std::initializer_list<const char*> lines, int times)
{
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

// The 28 windows in the layout file's order, with the lines a window that
// was never changed writes after its common block.
std::vector<TWindowBlock> WindowBlocks()
{
    std::vector<std::string> registers = Repeat({"2", "Unsigned"}, 32);
    registers.emplace_back("");
    const std::vector<std::string> timer = {"3", "3", "3", "3"};
    return {
        {"ProcessorForm", 500, 100, 260, 300, {"4000000", "0"}},
        {"PgmMapForm", 100, 100, 400, 300, {}},
        {"SRAMMapForm", 120, 120, 400, 300, {}},
        {"EEPROMMapForm", 140, 140, 400, 300, {}},
        {"IORegistersMapForm", 160, 160, 400, 300, {}},
        {"WorkingRegistersForm", 600, 100, 300, 400, registers},
        {"PortAForm", 200, 200, 200, 120, {}},
        {"PortBForm", 210, 210, 200, 120, {}},
        {"PortCForm", 220, 220, 200, 120, {}},
        {"PortDForm", 230, 230, 200, 120, {}},
        {"PortEForm", 240, 240, 200, 120, {}},
        {"PortFForm", 250, 250, 200, 120, {}},
        {"Timer0Form", 300, 100, 300, 250, timer},
        {"Timer1Form", 310, 110, 300, 250, timer},
        {"Timer2Form", 320, 120, 300, 250, timer},
        {"EEPROMControlForm", 330, 130, 250, 200, {"40000"}},
        {"AllInterruptsForm", 340, 140, 300, 300, {}},
        {"ExternalInterruptsForm", 350, 150, 250, 200, {}},
        {"WatchDogTimerForm", 360, 160, 250, 200, {}},
        {"PinsForm", 370, 170, 300, 400, {}},
        {"SRAMWatchForm", 380, 180, 300, 200, {""}},
        {"EEPROMWatchForm", 390, 190, 300, 200, {""}},
        {"PgmWatchForm", 400, 200, 300, 200, {""}},
        {"AnalogComparatorForm", 410, 210, 250, 200, {}},
        {"ADCForm", 420, 220, 250, 200, {}},
        {"SPIForm", 430, 230, 250, 200, {}},
        {"UARTForm", 440, 240, 250, 200, {}},
        {"ProcessTimeForm", 450, 250, 250, 250, Repeat({"False", "1000", "False"}, 4)},
    };
}

} // namespace

std::string ExamplesFolder()
{
    return std::string(TRELMIX_TEST_DATA) + "/../../examples";
}

std::vector<std::string> ExampleNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ExamplesFolder()))
        if (entry.is_directory())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TExample ReadExample(const std::string& name)
{
    TExample e;
    e.Name = name;
    std::istringstream in(ReadTextFile(ExamplesFolder() + "/" + name + "/" + name + ".txt"));
    TExamplePage* page = nullptr;
    bool rows = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("chip ", 0) == 0) {
            e.Chip = line.substr(5);
        } else if (line.rfind("page ", 0) == 0) {
            e.Pages.push_back({line.substr(5), "", ""});
            page = &e.Pages.back();
            rows = false;
        } else if (line == "rows") {
            if (!page)
                throw std::invalid_argument("rows before a page in " + name);
            rows = true;
        } else if (page) {
            (rows ? page->Rows : page->Lines) += line + "\n";
        } else if (!line.empty() && line.rfind("//", 0) != 0) {
            throw std::invalid_argument("a line before the first page in " + name + ": " + line);
        }
    }
    if (e.Chip.empty() || e.Pages.empty())
        throw std::invalid_argument("no chip or no page in " + name);
    return e;
}

std::string ExamplePageImage(const TExamplePage& source)
{
    TRecordingUserServices ui;
    TAlgorithmMessages messages;
    TModelContext ctx{ui, messages};
    TPg page(ctx);
    const std::vector<std::uint8_t> records = BuildRecords(source.Lines);
    page.Algorithm.Assign(records.data(), static_cast<std::int32_t>(records.size()));
    const std::vector<std::uint8_t> block = BuildDataBlock(source.Rows);
    page.Data.LoadFromMemory(block.data(), block.size());
    return page.FileImage(Signature);
}

std::string ExampleLayoutText(const TExample& example)
{
    std::vector<std::string> lines = {"Main Window:", "100", "60", "1000", "700"};
    for (std::size_t i = 1; i < example.Pages.size(); ++i)
        lines.push_back(example.Pages[i].FileName);
    lines.emplace_back("");
    lines.emplace_back("DataTableWidths");
    for (int column = 0; column < 5 + 4 + 6 + 3 + 3 + 3; ++column)
        lines.emplace_back("64");
    lines.insert(lines.end(), {"", "Chip:", example.Chip, "", "Simulator Windows:", "27"});
    for (const TWindowBlock& w : WindowBlocks()) {
        lines.insert(lines.end(), {"", std::string(w.Name) + ":", std::to_string(w.Left), std::to_string(w.Top),
                                      std::to_string(w.Width), std::to_string(w.Height), "None", "Normal"});
        lines.insert(lines.end(), w.Extra.begin(), w.Extra.end());
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void WriteExample(const TExample& example, const std::string& folder)
{
    for (const TExamplePage& page : example.Pages)
        WriteFileAtomic(folder + "/" + page.FileName, ExamplePageImage(page));
    WriteFileAtomic(folder + "/" + ChangeFileExt(example.Pages.front().FileName, ".bld"),
        ExampleLayoutText(example));
}
