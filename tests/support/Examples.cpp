/*
 * Turns an example's readable source into the project files the environment opens. ReadExample()
 * parses the text into a TExample and rejects bad input with an exception; ExamplePageImage() and
 * ExampleLayoutText() build the file contents in memory, and WriteExample() stores them. The later
 * steps rely on what the reader has checked: at least one page, with the project page first, and
 * window captions that exist.
 */
#include "support/Examples.h"

#include "chip/_ProcessorState.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "platform/Files.h"
#include "platform/RecordingUserServices.h"
#include "simulator/WindowLayouts.h"
#include "support/PageBuilder.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace {

// The page files' signature, as the environment's document store writes it.
constexpr const char* Signature = "Varkoda for AVR. Version 3.2";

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
    // A directory iterator promises no order, so the names are sorted to give the same list on
    // every system.
    std::sort(names.begin(), names.end());
    return names;
}

// Works line by line with two pieces of state: the page being filled, null before the first one,
// and whether its records or its rows are being read. Keywords count only at the very start of a
// line, so indented text goes to the page.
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
        } else if (line.rfind("window ", 0) == 0 && !page) {
            // The last " at " is taken, so a caption may contain one itself. In "window X at 620
            // 40" it is found at 8: the caption is the one character from 7, and the numbers start
            // at 12.
            const std::size_t at = line.rfind(" at ");
            TExample::TWindow w;
            w.Caption = line.substr(7, at == std::string::npos ? std::string::npos : at - 7);
            bool known = false;
            for (const TDebugWindowInfo& info : DebugWindows())
                known = known || info.Caption == w.Caption;
            // Without " at " the stream is empty and reading the numbers fails, so a missing place
            // is rejected together with an unknown caption or a bad number.
            std::istringstream place(at == std::string::npos ? std::string() : line.substr(at + 4));
            if (!known || !(place >> w.Left >> w.Top))
                throw std::invalid_argument("a bad window line in " + name + ": " + line);
            e.Windows.push_back(w);
        } else if (line.rfind("page ", 0) == 0) {
            e.Pages.push_back({line.substr(5), "", ""});
            // Adding a page can move the vector's elements, so the pointer is taken anew after
            // each push_back and is never used across one.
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
    // Later steps take the first page without asking, so an example with no page has to stop here.
    if (e.Chip.empty() || e.Pages.empty())
        throw std::invalid_argument("no chip or no page in " + name);
    return e;
}

std::string ExamplePageImage(const TExamplePage& source)
{
    TRecordingUserServices ui;
    TAlgorithmMessages messages;
    // The page is built on this context, which is declared first and so is destroyed after it.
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
    // The main window at the left, the simulator windows right of it: the
    // flow chart and the windows side by side.
    std::vector<std::string> lines = {"Main Window:", "0", "0", "620", "960"};
    // Starts at 1 because only the further pages are listed; the project page is the first, and
    // the layout file takes its name. The blank line after the loop ends the list, also when it is
    // empty.
    for (std::size_t i = 1; i < example.Pages.size(); ++i)
        lines.push_back(example.Pages[i].FileName);
    lines.emplace_back("");
    lines.emplace_back("DataTableWidths");
    // The sum is 24, so 24 width lines are written, one for each column.
    for (int column = 0; column < 5 + 4 + 6 + 3 + 3 + 3; ++column)
        lines.emplace_back("64");
    lines.insert(lines.end(), {"", "Chip:", example.Chip, "", "Simulator Windows:", "27"});
    // The blocks as the environment writes them for a new project, with
    // the example's windows opening.
    TProcessorState processor;
    TWindowLayouts layouts(processor);
    // The registers in hexadecimal, as a new project shows them.
    layouts.WorkingRegisters->Registers.assign(32, TRowDisplay{});
    // Windows are matched by caption, and those the example does not name keep their default
    // block. If an example names one twice, the later place wins.
    for (const TDebugWindowInfo& info : DebugWindows())
        for (const TExample::TWindow& w : example.Windows)
            if (info.Caption == w.Caption) {
                TWindowLayout& block = layouts.Block(info.Window);
                block.Showed = true;
                block.Left = w.Left;
                block.Top = w.Top;
            }
    layouts.SaveLayout(lines);
    std::string text;
    // Each line, the last included, ends in CR and LF.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void WriteExample(const TExample& example, const std::string& folder)
{
    for (const TExamplePage& page : example.Pages)
        WriteFileAtomic(folder + "/" + page.FileName, ExamplePageImage(page));
    // The layout file sits beside the project page under the same base name: Main.alp gives
    // Main.bld.
    WriteFileAtomic(folder + "/" + ChangeFileExt(example.Pages.front().FileName, ".bld"),
        ExampleLayoutText(example));
}
