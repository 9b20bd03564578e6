// compilerun PROJECT.alp [bin|hex|rom]: compiles a project headless with
// the chip its layout file (PROJECT.bld) names, writes the program and
// EEPROM images beside it as the environment does, and prints the size
// report, or the error with its place (page, object, column). Exits 0 only
// when the images were written. A development tool, not a product command.

#include "CompileRun.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "platform/TextLines.h"
#include "shell/_RFile.h"

#include <iostream>
#include <vector>

namespace {

// The 1-based number of the record at a position of a page.
int RecordNumber(TPg* page, std::int32_t position)
{
    TPObj o(&page);
    o.Pos = 0;
    try {
        o.Read();
        for (int n = 1;; ++n) {
            if (o.Pos >= position)
                return n;
            if (!o.Next())
                return n;
        }
    } catch (const Exception&) {
        return 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: compilerun PROJECT.alp [bin|hex|rom]\n";
        return 2;
    }
    const std::string project = argv[1];
    const std::string format = argc == 3 ? argv[2] : "bin";
    TCompileRun run;
    if (format == "bin")
        run.OutputType.Type = otBinary;
    else if (format == "hex")
        run.OutputType.Type = otIntelHex;
    else if (format == "rom")
        run.OutputType.Type = otGeneral;
    else {
        std::cerr << "compilerun: the output type is bin, hex or rom, not " << format << "\n";
        return 2;
    }

    std::string chip;
    const std::string layout = ChangeFileExt(project, ".bld");
    try {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(layout);
        if (!TRFile::LayoutChip(SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())), chip) ||
            chip.empty()) {
            std::cerr << "compilerun: " << layout << " names no chip\n";
            return 1;
        }
        run.Chip.LoadFromFile(chip);
        if (run.Chip.GetName().empty()) {
            std::cerr << "compilerun: can not load the chip " << chip << "\n";
            return 1;
        }
        run.OpenProject(project);
    } catch (const Exception& e) {
        std::cerr << "compilerun: " << Cp1251ToUtf8(e.Message) << "\n";
        return 1;
    }

    try {
        run.Compiler.Compile(false);
    } catch (const EAbort&) {
        std::cerr << "Error: " << Cp1251ToUtf8(run.Compiler.ErrorText) << "\n";
        const TErrorPlaceNote& p = run.Place;
        if (p.Shown && p.Page) {
            std::cerr << "  page " << ExtractFileName(p.Page->FileName);
            if (p.InAlgorithm)
                std::cerr << ", object " << RecordNumber(p.Page, p.Position);
            else
                std::cerr << ", data table section " << p.Section;
            std::cerr << ", column " << p.Column << "\n";
        }
        return 1;
    }
    std::cout << Cp1251ToUtf8(run.Compiler.Report()) << "\n";
    return 0;
}
