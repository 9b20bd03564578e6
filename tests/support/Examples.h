#pragma once
// The example projects of examples/: each folder holds a readable source
// (NAME.txt) from which its page files and its layout file are written by
// this project's own page writer, and the same program in GNU assembly
// (NAME.S). The source names the chip and the pages:
//
//   chip <chip name>
//   window <caption> at <left> <top>
//                           a simulator window, by its View-menu caption,
//                           that opens when debugging starts, and where;
//                           the main window stands at the left of the
//                           screen, the windows right of it
//   page <file name>        the lines after it are the page's records in
//                           the page builder's notation (PageBuilder.h)
//   rows                    the lines after it, up to the next page, are
//                           the page's data-table rows (BuildDataBlock)
//
// Lines before the first page that are neither "chip" nor empty are
// comments ("//").

#include <string>
#include <vector>

struct TExamplePage {
    std::string FileName;
    std::string Lines;
    std::string Rows;
};

struct TExample {
    std::string Name;
    std::string Chip;
    struct TWindow {
        std::string Caption; // the View menu's
        int Left = 0, Top = 0;
    };
    std::vector<TWindow> Windows;
    std::vector<TExamplePage> Pages; // the project page first
};

// The folder of the examples in the source tree.
std::string ExamplesFolder();
// The examples' names, in folder order.
std::vector<std::string> ExampleNames();
// Reads examples/NAME/NAME.txt; std::invalid_argument on a bad line.
TExample ReadExample(const std::string& name);

// The page file of a page, as the environment writes it.
std::string ExamplePageImage(const TExamplePage& page);
// The project's layout file: the main window, the further pages, the data
// table's widths, the chip and the simulator windows' blocks as a new
// project has them, with the example's windows opening.
std::string ExampleLayoutText(const TExample& example);
// Writes the page files and the layout file into a folder.
void WriteExample(const TExample& example, const std::string& folder);
