// The compiler driver on arbitrary page bytes, against the ATmega163: a
// page that reads must compile or end in a clear error, never crash or
// hang. "Compile:" and "Load:" names lead into a folder that does not
// exist, and the images are written in no format, so nothing touches the
// disk.

#include "../bench/CompileRun.h"

#include "platform/ProgramFolder.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <cstdlib>

namespace {

TCompileRun& Run()
{
    static TCompileRun* run = [] {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        auto* r = new TCompileRun;
        r->Chip.LoadFromFile("ATmega163");
        if (r->Chip.GetName().empty())
            std::abort();
        r->OutputType.Type = -1;
        return r;
    }();
    return *run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TCompileRun& run = Run();
    run.DB.Clear();
    run.DB.AddPage(0);
    run.DB.Current->FileName = "/nonexistent-trelmix-fuzz/Fuzz.alp";
    try {
        run.DB.Current->LoadFromImage(data, size);
        run.DB.Upgrade();
    } catch (const Exception&) {
        return 0;
    }
    if (run.DB.Current->Version == 1)
        return 0;
    run.DB.Compiled = 0;
    try {
        run.Compiler.Compile(false);
    } catch (const EAbort&) {
        if (run.Compiler.ErrorText.empty())
            std::abort();
    }
    if (run.Compiler.Busy())
        std::abort();
    run.UI.Reset();
    return 0;
}
