// Writes the page files and layout files of the example projects in
// examples/ from their sources (examples/NAME/NAME.txt). A test checks
// that the committed files are what this writes.
//
// Usage: make_examples [NAME ...]   (all examples without names)

#include "support/Examples.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    try {
        std::vector<std::string> names(argv + 1, argv + argc);
        if (names.empty())
            names = ExampleNames();
        for (const std::string& name : names) {
            WriteExample(ReadExample(name), ExamplesFolder() + "/" + name);
            std::cout << "Wrote " << name << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "make_examples: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
