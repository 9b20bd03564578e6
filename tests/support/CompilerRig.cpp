/*
 * Test support that fills pages from page-builder text, feeds them or single statements to the
 * compiler and reads back the words, the error text and the error place. A chip has to be loaded
 * first through Load() or LoadText(), both of which also clear the machine model. After that,
 * either the parts are driven directly with Declare(), CompileSetters() and Words(), or
 * SetProject() and AddPageFile() prepare pages for Run(). The parts and the driver share one
 * model, so each result describes the latest work only.
 */
#include "support/CompilerRig.h"

#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "support/PageBuilder.h"

#include <sstream>

namespace {

void FillPage(TPg& page, std::string_view lines, std::string_view rows)
{
    const std::vector<std::uint8_t> records = BuildRecords(lines);
    page.Algorithm.Assign(records.data(), static_cast<std::int32_t>(records.size()));
    const std::vector<std::uint8_t> block = BuildDataBlock(rows);
    page.Data.LoadFromMemory(block.data(), block.size());
    page.Version = 3;
}

} // namespace

TCompilerRig::TCompilerRig()
{
    Expression.Pass = 1;
    OutputType.Type = otBinary;
    Compiler.SetChipChooser(&Chooser);
    Compiler.SetErrorPlace(&ErrorPlace);
    Compiler.SetProgress(&Progress);
}

TCompilerRig::TCompilerRig(const std::string& chip) : TCompilerRig()
{
    // The delegated constructor has finished by now, so if Load() throws, the destructor still
    // runs and resets the program folder.
    Load(chip);
}

TCompilerRig::~TCompilerRig()
{
    // The folder is set through a free function, not per rig, so without this it would outlast the
    // rig.
    SetProgramFolderForTests("");
}

bool TCompilerRig::Load(const std::string& name)
{
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    Chip.LoadFromFile(name);
    Model.Clear();
    return Chip.GetName() == name;
}

bool TCompilerRig::LoadText(const std::string& name, const std::string& textBase)
{
    TRecordingUserServices generatorUI;
    const std::string bytes = TGeneratorChipFiles(generatorUI).Convert(textBase);
    Chip.LoadFromImage(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name + ".Chp");
    Model.Clear();
    return Chip.GetName() == name;
}

void TCompilerRig::Declare(std::string_view lines)
{
    std::istringstream in{std::string(lines)};
    for (std::string line; std::getline(in, line);)
        Compiler.CompileText(Utf8ToCp1251(line));
    // Whatever section the lines left the compiler in, statements compiled next start in the
    // program section.
    Compiler.Section = TCompiler::scProgram;
}

std::vector<std::uint16_t> TCompilerRig::Words(std::int32_t from) const
{
    // Highest is the last word placed, hence the + 1: from 2 with Highest 5 gives words 2 to 5. A
    // start beyond the end gives an empty result instead of a reversed range.
    const std::int32_t end = Model.Pgm.Highest + 1;
    if (end <= from)
        return {};
    return {Model.Pgm.Words.begin() + from, Model.Pgm.Words.begin() + end};
}

std::vector<std::uint16_t> TCompilerRig::CompileSetters(const std::vector<TSetterPayload>& objects)
{
    Model.Clear();
    TClicheSetterStatements sink(UI, AVRMessages, Cliche);
    for (const TSetterPayload& payload : objects)
        Setter.CompileSetter(payload, sink);
    return {Model.Pgm.Words.begin(), Model.Pgm.Words.begin() + Model.Pgm.Address};
}

TPg& TCompilerRig::SetProject(std::string_view lines, std::string_view rows, const std::string& name)
{
    DB.Clear();
    DB.AddPage(0);
    TPg& page = *DB.Current;
    FillPage(page, lines, rows);
    page.FileName = Folder.File(name);
    DB.Compiled = 0;
    return page;
}

int TCompilerRig::RecordIndex(TPg* page, std::int32_t position)
{
    // The object works through the address of a page pointer; the by-value parameter serves, as
    // both live until the return. A position in the middle of a record matches no start and gives
    // -1.
    TPObj o(&page);
    o.Pos = 0;
    o.Read();
    for (int i = 0;; ++i) {
        if (o.Pos == position)
            return i;
        if (!o.Next())
            return -1;
    }
}

void TCompilerRig::AddPageFile(const std::string& name, std::string_view lines, std::string_view rows)
{
    TPg page(Ctx);
    FillPage(page, lines, rows);
    page.FileName = Folder.File(name);
    page.SaveToFile(DB.Signature);
}

std::string TCompilerRig::Run(bool withMonitor)
{
    // Places of an earlier run are dropped, so Place() and PlacePage() speak of this run alone.
    // Only EAbort counts as a compile error; other exceptions reach the test.
    ErrorPlace.Places.clear();
    try {
        Compiler.Compile(withMonitor);
    } catch (const EAbort&) {
        return Cp1251ToUtf8(Compiler.ErrorText);
    }
    return "";
}

std::string TCompilerRig::PlacePage() const
{
    const TErrorPlaceRecord* p = Place();
    return p && p->Page ? ExtractFileName(p->Page->FileName) : std::string();
}
