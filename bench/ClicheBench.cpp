// Template matching and word emitting: statements matched and emitted per
// second over a list of 10,000 statements, against an operation list of the
// size and order a chip description has.

#include "compiler/_Cliche.h"
#include "platform/RecordingUserServices.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

TChipTemplate Entry(std::string pattern, std::uint16_t opcode, std::string_view letters = "")
{
    return {std::move(pattern), opcode, ClicheOptionMask(letters)};
}

// Plain operations in chip-file order: the later a pattern, the longer its
// search.
TChipTemplateList Operations()
{
    return {
        Entry("NOP", 0x0000), Entry("SLEEP", 0x9588), Entry("WDR", 0x95A8), Entry("RET", 0x9508),
        Entry("RETI", 0x9518), Entry("R->R", 0x2C00, "R"), Entry("RF->RF", 0x0100, "RW"),
        Entry("#->R", 0xE000, "K"), Entry("R+R", 0x0C00), Entry("R+R+", 0x1C00), Entry("R-R", 0x1800),
        Entry("R-R-", 0x0800), Entry("R#", 0x5000, "KM"), Entry("R#-", 0x4000, "KM"), Entry("R&R", 0x2000),
        Entry("R&#", 0x7000, "K"), Entry("R!R", 0x2800), Entry("R!#", 0x6000, "K"), Entry("R^R", 0x2400),
        Entry("R=R", 0x1400), Entry("R=R=", 0x0400), Entry("R=#", 0x3000, "K"), Entry("-R-", 0x9401),
        Entry("R>>", 0x9406), Entry(">R>>", 0x9407), Entry("\xB1R>>", 0x9405), Entry("<<R", 0x0C00, "D"),
        Entry("<<R<", 0x1C00, "D"), Entry("R*R", 0x9C00), Entry("R*sR", 0x0300, "h"), Entry("W#", 0x9600, "Q"),
        Entry("X#", 0x9610, "Q"), Entry("Y#", 0x9620, "Q"), Entry("Z#", 0x9630, "Q"), Entry("P->R", 0xB000),
        Entry("R->P", 0xB800), Entry("P.=#", 0x9800, "AS"), Entry("T->R.", 0xF800), Entry("R.->T", 0xFA00),
        Entry("[X]->R", 0x900C), Entry("[X++]->R", 0x900D), Entry("[--X]->R", 0x900E), Entry("[Y#]->R", 0x8008, "q"),
        Entry("[Z#]->R", 0x8000, "q"), Entry("R->[X]", 0x920C), Entry("R->[X++]", 0x920D),
        Entry("R->[Y#]", 0x8208, "q"), Entry("R->[Z#]", 0x8200, "q"), Entry("VAR->R", 0x9000, "k"),
        Entry("R->VAR", 0x9200, "k"), Entry("[#]->R", 0x9000, "k"), Entry("R->[#]", 0x9200, "k"),
        Entry("LPM->R", 0x9004), Entry("RJMP", 0xC000, "r"), Entry("RJMP#", 0xC000, "r"),
        Entry("CALL#", 0xD000, "r"), Entry("JMP#", 0x940C, "L"), Entry("Z=#", 0x9498, "8"),
        Entry("C=#", 0x9488, "8"), Entry("I=#", 0x94F8, "8"),
    };
}

// A program's statements: moves, arithmetic, I/O, memory, jumps.
const char* const Statements[] = {
    "r16 -> r17", "5 -> r20", "acc -> PORTB", "PINB -> r16", "PB3 = 1", "PORTB.7 = 0", "r24-5", "r25-0-",
    "r16+r17", "r16 & 15", "r18!128", "r20=100", "r5=r6=", "[Y+5] -> r3", "r3 -> [Z+10]", "counter -> r16",
    "r16 -> total", "W+1", "<<r7", "r7>>", "T->r16.5", "RJMP", "JMP 2000", "I=1", "wdr",
    "[X++]->r1", "r1 -> [X]", "r16:Int16 -> r18:Int16", "LPM->r0", "\xB1r16>>", "-r16-",
};

struct TBenchModel {
    TRecordingUserServices UI;
    TAVRMessages AVR;
    TAlgorithmMessages Messages;
    TXStr XStr{UI, Messages};
    TExpression Expression{XStr, UI, Messages};
    TWComponents Model{UI, AVR};
    TCliche Cliche{UI, AVR, Messages, XStr, Expression, Model};

    TBenchModel()
    {
        TMemorySizes sizes;
        sizes.ProgramSize = 65536;
        sizes.SRAMSize = 4352;
        sizes.SRAMOrg = 0x100;
        sizes.EEPROMSize = 4096;
        sizes.RegistersSize = 32;
        sizes.PortsSize = 64;
        sizes.PortsOrg = 0x20;
        Model.Resize(sizes);
        Model.IORegisters.Names.Add({"PINB", 0x16, 1});
        Model.IORegisters.Names.Add({"DDRB", 0x17, 1});
        Model.IORegisters.Names.Add({"PORTB", 0x18, 1});
        Model.IORegisters.Names.Add({"SREG", 0x3F, 1});
        Model.IORegisters.ChipNameCount = Model.IORegisters.Names.GetCount();
        Model.IOBits.Add({"PB3", 3, 0x18});
        Model.ChipIOBitCount = 1;
        Model.Clear();
        Model.WorkingRegisters.Names.Add({"acc", 16, 1});
        Model.SRAM.Names.Add({"counter", 0x100, 1, 1});
        Model.SRAM.Names.Add({"total", 0x101, 2, 1});
        Expression.SetResolver(&Model);
        Expression.Pass = 1;
        TChipTemplates templates;
        templates[tkOperations] = Operations();
        Cliche.SetTemplates(templates);
    }
};

void BM_CompileTemplate(benchmark::State& state)
{
    TBenchModel m;
    constexpr int Count = 10000;
    std::vector<std::string> program;
    program.reserve(Count);
    for (int i = 0; i < Count; ++i)
        program.emplace_back(Statements[static_cast<std::size_t>(i) % std::size(Statements)]);

    for (auto _ : state) {
        state.PauseTiming();
        m.Model.Pgm.Reset();
        state.ResumeTiming();
        for (const std::string& statement : program) {
            // Jumps aim just ahead, so every target is in reach.
            m.Cliche.DefaultConstant = m.Model.Pgm.Address + 10;
            if (!m.Cliche.CompileTemplate(statement, "")) {
                state.SkipWithError(("no template for " + statement).c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(m.Model.Pgm.Words.data());
    }
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_CompileTemplate)->Unit(benchmark::kMillisecond);

} // namespace
