// Compile speed: a generated project of 10,000 statements compiled by the
// driver from its page file to its Intel HEX file, beside avr-as and
// avr-objcopy doing the same from the equivalent assembly source. The
// third benchmark runs both in turn and reports avr-as + avr-objcopy time
// over driver time as "ratio" (above 1: the driver is faster).

#include "CompileRun.h"

#include "platform/Files.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int StatementCount = 10000;
constexpr int LabelEvery = 20;

// One kind of statement: the page's text and the assembler's line.
struct TKind {
    const char* Statement;
    const char* Assembly;
};

constexpr TKind Kinds[] = {
    {"100 -> r16", "ldi r16, 100"},   {"r16 -> PORTB", "out 0x18, r16"}, {"r17 + r16", "add r17, r16"},
    {"r18 ++", "inc r18"},           {"r19 & #h0F", "andi r19, 0x0F"},  {"PORTB.3 = 1", "sbi 0x18, 3"},
    {"[Y+5] -> r20", "ldd r20, Y+5"}, {"r17 = r18", "cp r17, r18"},
};

// The project's files, in a folder of their own in the temporary folder,
// which goes with them when the run ends. Folder is empty when none could
// be made.
struct TProject {
    TProject();
    ~TProject()
    {
        std::error_code ec;
        if (!Folder.empty())
            std::filesystem::remove_all(Folder, ec);
    }
    TProject(const TProject&) = delete;
    TProject& operator=(const TProject&) = delete;

    std::string Folder;
    std::string Page;     // the project page file
    std::string Assembly; // the assembly source file
};

// Page lines of the page builder's form are not available here: the page
// is made with the document's own editable records.
TProject::TProject()
{
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "trelmix-compilebench-XXXXXX").string();
    if (ec || !::mkdtemp(pattern.data()))
        return;
    Folder = pattern;
    Page = Folder + "/Bench.alp";
    Assembly = Folder + "/Bench.s";

    TRecordingUserServices ui;
    TAlgorithmMessages messages;
    TModelContext ctx{ui, messages};
    TPg page(ctx);
    TPg* current = &page;
    TEObj e(&current);
    std::string assembly = ".text\n";
    std::int32_t position = 0;
    int label = -1;
    const auto insert = [&](char type, std::uint16_t row, const std::string& text, const std::string& text2) {
        e.Pos = position;
        e.ObjType = type;
        e.Column = 2;
        e.Row = row;
        e.Text = text;
        e.Text2 = text2;
        e.PathCount = 0;
        e.Flags = 0;
        e.Dir = 1;
        position += e.Insert();
    };
    std::uint16_t row = 0;
    for (int i = 0; i < StatementCount; ++i) {
        if (i % LabelEvery == 0) {
            ++label;
            insert('V', row++, "L" + std::to_string(label), "");
            assembly += "L" + std::to_string(label) + ":\n";
        }
        if (i % LabelEvery == LabelEvery - 1) {
            insert('C', row++, "Z = 0", "L" + std::to_string(label));
            assembly += "  brne L" + std::to_string(label) + "\n";
        } else {
            const TKind& k = Kinds[static_cast<std::size_t>(i) % std::size(Kinds)];
            insert('F', row++, k.Statement, "");
            assembly += std::string("  ") + k.Assembly + "\n";
        }
    }
    page.FileName = Page;
    page.SaveToFile("Varkoda for AVR. Version 3.2");
    WriteFileAtomic(Assembly, assembly);
}

const TProject& Project()
{
    static const TProject project;
    return project;
}

// False, with the run skipped, when the project has no folder.
bool HaveProject(benchmark::State& state)
{
    if (!Project().Folder.empty())
        return true;
    state.SkipWithError("no folder for the project could be made in the temporary folder");
    return false;
}

bool Run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool AssembleWithBinutils(const TProject& p)
{
    const std::string object = p.Folder + "/Bench.o", hex = p.Folder + "/BenchAs.hex";
    return Run({"avr-as", "-mmcu=atmega103", p.Assembly, "-o", object}) &&
           Run({"avr-objcopy", "-O", "ihex", "-j", ".text", object, hex});
}

struct TDriver {
    TDriver() { Run.Chip.LoadFromFile("ATmega103"); }
    bool Compile()
    {
        Run.ReadProject(Project().Page);
        try {
            Run.Compiler.Compile(false);
        } catch (const EAbort&) {
            return false;
        }
        return true;
    }
    TCompileRun Run;
};

void BM_DriverPageToHex(benchmark::State& state)
{
    if (!HaveProject(state))
        return;
    TDriver driver;
    if (driver.Run.Chip.GetName().empty() || !driver.Compile()) {
        state.SkipWithError("the project does not compile");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(driver.Compile());
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(StatementCount) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DriverPageToHex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AvrAsAndObjcopy(benchmark::State& state)
{
    if (!HaveProject(state))
        return;
    if (!AssembleWithBinutils(Project())) {
        state.SkipWithError("avr-as or avr-objcopy failed (binutils-avr missing?)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(AssembleWithBinutils(Project()));
}
BENCHMARK(BM_AvrAsAndObjcopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RatioAgainstAvrAs(benchmark::State& state)
{
    if (!HaveProject(state))
        return;
    TDriver driver;
    if (driver.Run.Chip.GetName().empty() || !driver.Compile() || !AssembleWithBinutils(Project())) {
        state.SkipWithError("the project or the binutils run failed");
        return;
    }
    using TClock = std::chrono::steady_clock;
    TClock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto a = TClock::now();
        driver.Compile();
        const auto b = TClock::now();
        AssembleWithBinutils(Project());
        const auto c = TClock::now();
        ours += b - a;
        theirs += c - b;
    }
    state.counters["ratio"] = std::chrono::duration<double>(theirs).count() / std::chrono::duration<double>(ours).count();
}
BENCHMARK(BM_RatioAgainstAvrAs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
