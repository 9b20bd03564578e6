// The chip families' template lists against the assembler.
//
// Every family's fragment (data/chips/templates/<family>.txt) goes into a
// test chip's text base, through the chip-file generator and the chip
// loader into the template matcher, as a chip description would. The
// canonical statements of tests/data/templates/encodings.txt then compile
// to exactly the words that avr-as makes of their assembler equivalents,
// with every -mmcu of the family; the statements of instructions that a
// family lacks find no template there, and avr-as refuses them for that
// family's chips. Every template is reached by a canonical statement, every
// instruction form that the simulated core decodes is reached on every
// family that has it, and every text that the compiler itself generates
// (macro layer, EEPROM access, setter) compiles on every family.

#include "chip/_Chip.h"
#include "chip/_GeneratorChipFiles.h"
#include "compiler/_Cliche.h"
#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/RecordingUserServices.h"
#include "support/AvrTools.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string DataDir = TRELMIX_TEST_DATA "/templates/";
const std::string FragmentDir = TRELMIX_TEST_DATA "/../../data/chips/templates/";


std::string Trim(std::string_view text)
{
    std::size_t b = text.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    std::size_t e = text.find_last_not_of(" \t\r");
    return std::string(text.substr(b, e - b + 1));
}

std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find(separator, from);
        parts.push_back(Trim(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from)));
        if (at == std::string_view::npos)
            return parts;
        from = at + 1;
    }
}

std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

std::string Replace(std::string text, std::string_view key, const std::string& value)
{
    for (std::size_t at = 0; (at = text.find(key, at)) != std::string::npos; at += value.size())
        text.replace(at, key.size(), value);
    return text;
}

// The data lines of a table file: no comments, no empty lines; each with
// its line number.
std::vector<std::pair<int, std::vector<std::string>>> TableLines(const std::string& file, std::size_t columns)
{
    std::vector<std::pair<int, std::vector<std::string>>> lines;
    std::istringstream in(ReadTextFile(DataDir + file));
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        std::vector<std::string> cells = Split(t, '|');
        if (cells.size() != columns)
            ADD_FAILURE() << file << ":" << number << ": " << columns << " columns expected: " << line;
        else
            lines.emplace_back(number, std::move(cells));
    }
    return lines;
}

// ---------------------------------------------------------------- the tables

struct TFamily {
    std::string Name;
    std::vector<std::string> Mcus;   // avr-as -mmcu of the family's chips
    std::set<std::string> Groups;    // instruction groups it has
    std::uint32_t ProgramSize = 0;   // the test chip's, in words
    std::set<std::string> Unchecked; // groups avr-as cannot refuse for it
};

// Test names and messages show a family by its name.
void PrintTo(const TFamily& f, std::ostream* os)
{
    *os << f.Name;
}

const std::vector<TFamily>& Families()
{
    static const std::vector<TFamily> families = [] {
        std::vector<TFamily> list;
        for (auto& [number, cells] : TableLines("families.txt", 5)) {
            TFamily f;
            f.Name = cells[0];
            f.Mcus = Words(cells[1]);
            for (const std::string& g : Words(cells[2]))
                f.Groups.insert(g);
            f.ProgramSize = static_cast<std::uint32_t>(std::stoul(cells[3], nullptr, 16));
            for (const std::string& g : Words(cells[4]))
                f.Unchecked.insert(g);
            list.push_back(std::move(f));
        }
        return list;
    }();
    return families;
}

enum class TTarget { None, Relative, Absolute, Last };

struct TRow {
    int Line = 0;
    std::string List;       // "ops", "C", "Skip", "ISkip"
    std::string Pattern;    // Windows-1251; "-" when no template may match
    std::string Statement;  // Windows-1251, "{T}" for the target
    std::string Assembler;  // "-" when no template may match
    std::vector<std::string> Needs;
    std::vector<std::string> Lacks;
    TTarget Target = TTarget::None;
    std::int64_t TargetValue = 0;
    bool Generated = false;
    bool Lax = false;

    bool Matches() const { return Assembler != "-"; }
    bool AppliesTo(const TFamily& f) const { return MissingGroup(f).empty() && !HasLacked(f); }
    // The first group the row needs that the family has not; empty when none.
    std::string MissingGroup(const TFamily& f) const
    {
        for (const std::string& g : Needs)
            if (!f.Groups.count(g))
                return g;
        return {};
    }
    bool HasLacked(const TFamily& f) const
    {
        return std::any_of(Lacks.begin(), Lacks.end(), [&](const std::string& g) { return f.Groups.count(g) > 0; });
    }
    std::string Where() const { return "encodings.txt:" + std::to_string(Line) + ": " + Cp1251ToUtf8(Statement); }
};

const std::vector<TRow>& Rows()
{
    static const std::vector<TRow> rows = [] {
        std::vector<TRow> list;
        for (auto& [number, cells] : TableLines("encodings.txt", 6)) {
            TRow r;
            r.Line = number;
            r.List = cells[0];
            r.Pattern = Utf8ToCp1251(cells[1]);
            r.Statement = Utf8ToCp1251(cells[2]);
            r.Assembler = cells[3];
            for (const std::string& g : Words(cells[4]))
                (g[0] == '!' ? r.Lacks : r.Needs).push_back(g[0] == '!' ? g.substr(1) : g);
            for (const std::string& note : Words(cells[5])) {
                if (note == "gen")
                    r.Generated = true;
                else if (note == "lax")
                    r.Lax = true;
                else if (note == "T=max")
                    r.Target = TTarget::Last;
                else if (note.rfind("T=", 0) == 0) {
                    const std::string v = note.substr(2);
                    r.Target = (v[0] == '+' || v[0] == '-') ? TTarget::Relative : TTarget::Absolute;
                    r.TargetValue = std::stoll(v);
                } else
                    ADD_FAILURE() << "encodings.txt:" << number << ": unknown note " << note;
            }
            if (r.List != "ops" && r.List != "C" && r.List != "Skip" && r.List != "ISkip")
                ADD_FAILURE() << "encodings.txt:" << number << ": unknown list " << r.List;
            list.push_back(std::move(r));
        }
        return list;
    }();
    return rows;
}

std::string KindText(const std::string& list)
{
    return list == "ops" ? std::string() : list;
}

int ListIndex(const std::string& list)
{
    return list == "ops" ? tkOperations : list == "C" ? tkConditions : list == "Skip" ? tkSkips : tkInvertedSkips;
}

const char* const ListNames[] = {"Mnemonics:", "MnemonicsC:", "MnemonicsSkip:", "MnemonicsISkip:"};
const char* const ListKeys[] = {"ops", "C", "Skip", "ISkip"};

// ---------------------------------------------------------------- the core's decoder

// The instruction forms of the simulated core's decode cascade, in cascade
// order, with the group a family needs for each and its length in words.
struct TForm {
    std::uint16_t Mask;
    std::uint16_t Value;
    const char* Name;
    const char* Group;
    int Words;
};

const TForm DecodedForms[] = {
    {0xFC00, 0x0C00, "ADD", "", 1}, {0xFC00, 0x1C00, "ADC", "", 1}, {0xFC00, 0x1800, "SUB", "", 1},
    {0xFC00, 0x0800, "SBC", "", 1}, {0xFC00, 0x1400, "CP", "", 1}, {0xFC00, 0x0400, "CPC", "", 1},
    {0xFC00, 0x2000, "AND", "", 1}, {0xFC00, 0x2800, "OR", "", 1}, {0xFC00, 0x2400, "EOR", "", 1},
    {0xFC00, 0x2C00, "MOV", "", 1}, {0xFC00, 0x9C00, "MUL", "mul", 1}, {0xFC00, 0x1000, "CPSE", "", 1},
    {0xFC00, 0xF000, "BRBS", "", 1}, {0xFC00, 0xF400, "BRBC", "", 1},

    {0xFF00, 0x0100, "MOVW", "movw", 1}, {0xFF00, 0x0200, "MULS", "mul", 1}, {0xFF00, 0x9600, "ADIW", "sram", 1},
    {0xFF00, 0x9700, "SBIW", "sram", 1}, {0xFF00, 0x9800, "CBI", "", 1}, {0xFF00, 0x9900, "SBIC", "", 1},
    {0xFF00, 0x9A00, "SBI", "", 1}, {0xFF00, 0x9B00, "SBIS", "", 1},

    {0xF000, 0x3000, "CPI", "", 1}, {0xF000, 0x4000, "SBCI", "", 1}, {0xF000, 0x5000, "SUBI", "", 1},
    {0xF000, 0x6000, "ORI", "", 1}, {0xF000, 0x7000, "ANDI", "", 1}, {0xF000, 0xC000, "RJMP", "", 1},
    {0xF000, 0xD000, "RCALL", "", 1}, {0xF000, 0xE000, "LDI", "", 1},

    {0xFE0F, 0x8000, "LD Rd,Z", "", 1}, {0xFE0F, 0x8008, "LD Rd,Y", "sram", 1},
    {0xFE0F, 0x8200, "ST Z,Rr", "", 1}, {0xFE0F, 0x8208, "ST Y,Rr", "sram", 1},
    {0xFE0F, 0x9000, "LDS", "sram", 2}, {0xFE0F, 0x9001, "LD Rd,Z+", "sram", 1},
    {0xFE0F, 0x9002, "LD Rd,-Z", "sram", 1}, {0xFE0F, 0x9004, "LPM Rd,Z", "lpmx", 1},
    {0xFE0F, 0x9005, "LPM Rd,Z+", "lpmx", 1}, {0xFE0F, 0x9009, "LD Rd,Y+", "sram", 1},
    {0xFE0F, 0x900A, "LD Rd,-Y", "sram", 1}, {0xFE0F, 0x900C, "LD Rd,X", "sram", 1},
    {0xFE0F, 0x900D, "LD Rd,X+", "sram", 1}, {0xFE0F, 0x900E, "LD Rd,-X", "sram", 1},
    {0xFE0F, 0x900F, "POP", "sram", 1}, {0xFE0F, 0x9200, "STS", "sram", 2},
    {0xFE0F, 0x9201, "ST Z+,Rr", "sram", 1}, {0xFE0F, 0x9202, "ST -Z,Rr", "sram", 1},
    {0xFE0F, 0x9209, "ST Y+,Rr", "sram", 1}, {0xFE0F, 0x920A, "ST -Y,Rr", "sram", 1},
    {0xFE0F, 0x920C, "ST X,Rr", "sram", 1}, {0xFE0F, 0x920D, "ST X+,Rr", "sram", 1},
    {0xFE0F, 0x920E, "ST -X,Rr", "sram", 1}, {0xFE0F, 0x920F, "PUSH", "sram", 1},
    {0xFE0F, 0x9400, "COM", "", 1}, {0xFE0F, 0x9401, "NEG", "", 1}, {0xFE0F, 0x9402, "SWAP", "", 1},
    {0xFE0F, 0x9403, "INC", "", 1}, {0xFE0F, 0x9405, "ASR", "", 1}, {0xFE0F, 0x9406, "LSR", "", 1},
    {0xFE0F, 0x9407, "ROR", "", 1}, {0xFE0F, 0x940A, "DEC", "", 1},

    {0xF800, 0xB000, "IN", "", 1}, {0xF800, 0xB800, "OUT", "", 1},

    {0xD208, 0x8000, "LDD Rd,Z+q", "sram", 1}, {0xD208, 0x8008, "LDD Rd,Y+q", "sram", 1},
    {0xD208, 0x8200, "STD Z+q,Rr", "sram", 1}, {0xD208, 0x8208, "STD Y+q,Rr", "sram", 1},

    {0xFF8F, 0x9408, "BSET", "", 1}, {0xFF8F, 0x9488, "BCLR", "", 1},

    {0xFE08, 0xF800, "BLD", "", 1}, {0xFE08, 0xFA00, "BST", "", 1}, {0xFE08, 0xFC00, "SBRC", "", 1},
    {0xFE08, 0xFE00, "SBRS", "", 1},

    {0xFE0E, 0x940C, "JMP", "jmp", 2}, {0xFE0E, 0x940E, "CALL", "jmp", 2},

    {0xFFFF, 0x0000, "NOP", "", 1}, {0xFFFF, 0x9409, "IJMP", "sram", 1}, {0xFFFF, 0x9509, "ICALL", "sram", 1},
    {0xFFFF, 0x9508, "RET", "", 1}, {0xFFFF, 0x9518, "RETI", "", 1}, {0xFFFF, 0x9588, "SLEEP", "", 1},
    {0xFFFF, 0x95A8, "WDR", "", 1}, {0xFFFF, 0x95C8, "LPM", "lpm", 1}, {0xFFFF, 0x95D8, "ELPM", "elpm", 1},
    {0xFFFF, 0x95E8, "SPM", "spm", 1},

    {0xFF88, 0x0300, "MULSU", "mul", 1}, {0xFF88, 0x0308, "FMUL", "mul", 1}, {0xFF88, 0x0380, "FMULS", "mul", 1},
    {0xFF88, 0x0388, "FMULSU", "mul", 1},
};

const TForm* Decode(std::uint16_t word)
{
    for (const TForm& f : DecodedForms)
        if ((word & f.Mask) == f.Value)
            return &f;
    return nullptr;
}

// ---------------------------------------------------------------- a family's chip

// Every row of a family has its own two program words from here on, so that
// relative targets a whole 12-bit range back are still addresses.
constexpr std::int32_t FirstAddress = 2100;

std::string TestChipBase(const TFamily& f, const std::string& fragment)
{
    char size[16];
    std::snprintf(size, sizeof size, "%X", f.ProgramSize);
    return std::string("Program Size:\n") + size +
        "\nSRAM Size:\n10000\nSRAM Org:\n60\nEEPROM Size:\n200\nRegisters Size:\n20\nRegisters Org:\n0\n"
        "Ports Size:\n40\nPorts Org:\n20\nProgrammer Mode:\n0\nChip Code:\n0\nExternalInterruptsType:\n0\n"
        "CTCPWM:\n0\n\n" +
        fragment + "\n" + ReadTextFile(DataDir + "chip-tail.txt");
}

// A chip description loaded into the machine model and the template
// matcher, as the compiler has it.
struct TTestChip {
    TRecordingUserServices UI;
    TAVRMessages AVR;
    TAlgorithmMessages Messages;
    TXStr XStr{UI, Messages};
    TExpression Expression{XStr, UI, Messages};
    TWComponents Model{UI, AVR};
    TCliche Cliche{UI, AVR, Messages, XStr, Expression, Model};
    TChip Chip{UI, AVR, &Model};

    void Load(const std::string& name, const std::string& image)
    {
        Chip.AddListener(Cliche);
        Chip.LoadFromImage(name, std::vector<std::uint8_t>(image.begin(), image.end()), name + ".Chp");
        // As before every compiler pass; then the program's own names.
        Model.Clear();
        Model.SRAM.Names.Add({"count", 0x100, 1, 1});
        Expression.SetResolver(&Model);
        Expression.Pass = 1;
    }

    bool Loaded() const { return Chip.GetName() != "" && UI.Boxes.empty(); }

    std::string FirstBox() const { return UI.Boxes.empty() ? std::string() : Cp1251ToUtf8(UI.Boxes[0].Text); }

    // Compiles the row at the address; the number of words emitted, or -1
    // when no template took it, with the reason.
    int Compile(const TRow& row, std::int32_t address, std::int64_t target, std::string& failure)
    {
        std::string statement = Replace(row.Statement, "{T}", std::to_string(target));
        Model.Pgm.Address = address;
        Cliche.DefaultConstant = row.Target == TTarget::None ? -1 : static_cast<std::int32_t>(target);
        try {
            if (!Cliche.CompileTemplate(statement, KindText(row.List))) {
                failure = "no template";
                return -1;
            }
        } catch (const std::exception& e) {
            failure = std::string("error: ") + Cp1251ToUtf8(e.what());
            return -1;
        }
        return Model.Pgm.Address - address;
    }
};

// A family's test chip: its fragment between the test sizes and the test
// names of chip-tail.txt.
struct TFamilyChip : TTestChip {
    std::string Fragment;

    explicit TFamilyChip(const TFamily& f)
    {
        Fragment = ReadTextFile(FragmentDir + f.Name + ".txt");
        TGeneratorChipFiles generator(UI);
        Load(f.Name, generator.Convert(TestChipBase(f, Fragment)));
    }
};

std::int64_t TargetOf(const TRow& row, const TFamily& f, std::int32_t address)
{
    switch (row.Target) {
    case TTarget::Relative:
        return address + 1 + row.TargetValue;
    case TTarget::Absolute:
        return row.TargetValue;
    case TTarget::Last:
        return static_cast<std::int64_t>(f.ProgramSize) - 1;
    case TTarget::None:
        break;
    }
    return 0;
}

// The assembler source of the rows, each at its address; with every line
// number the row's instruction stands on.
std::string SourceOf(const std::vector<const TRow*>& rows, const TFamily& f, std::map<const TRow*, int>* lines)
{
    std::string text;
    int line = 1;
    std::int32_t address = FirstAddress;
    for (const TRow* r : rows) {
        std::int64_t target = TargetOf(*r, f, address);
        text += ".org " + std::to_string(2 * address) + "\n";
        text += Replace(r->Assembler, "{T}", std::to_string(2 * target)) + "\n";
        if (lines)
            (*lines)[r] = line + 1;
        line += 2;
        address += 2;
    }
    return text;
}

class TemplateEncodingTest : public ::testing::TestWithParam<TFamily> {
protected:
    void SetUp() override
    {
        Chip = std::make_unique<TFamilyChip>(GetParam());
        ASSERT_TRUE(Chip->Loaded()) << "the fragment of " << GetParam().Name << " does not load: "
                                    << Chip->FirstBox();
    }

    // The rows that hold for this family and match a template, generated or
    // typed.
    std::vector<const TRow*> Applicable(bool generated) const
    {
        std::vector<const TRow*> rows;
        for (const TRow& r : Rows())
            if (r.Matches() && r.Generated == generated && r.AppliesTo(GetParam()))
                rows.push_back(&r);
        return rows;
    }

    // Compiles the rows and holds each to the words avr-as gives its
    // assembler text, for every -mmcu of the family.
    void CheckEncodings(const std::vector<const TRow*>& rows)
    {
        ASSERT_TRUE(AvrAssemblerFound()) << "avr-as and avr-objcopy (binutils-avr) are needed";
        const TFamily& f = GetParam();
        const std::string source = SourceOf(rows, f, nullptr);
        std::vector<TAssembly> references;
        for (const std::string& mcu : f.Mcus) {
            references.push_back(AssembleAvr(source, mcu));
            ASSERT_TRUE(references.back().Ok) << "avr-as -mmcu=" << mcu << ":\n" << references.back().Errors;
            // The image ends with the last instruction; its row has two words.
            std::vector<std::uint16_t>& w = references.back().Words;
            w.resize(std::max(w.size(), static_cast<std::size_t>(FirstAddress) + 2 * rows.size()));
        }
        std::int32_t address = FirstAddress;
        for (const TRow* r : rows) {
            SCOPED_TRACE(r->Where());
            std::int64_t target = TargetOf(*r, f, address);
            std::string failure;
            int count = Chip->Compile(*r, address, target, failure);
            if (count < 1) {
                ADD_FAILURE() << failure;
                address += 2;
                continue;
            }
            for (std::size_t m = 0; m < references.size(); ++m) {
                const std::vector<std::uint16_t>& w = references[m].Words;
                ASSERT_GE(w.size(), static_cast<std::size_t>(address + 2)) << f.Mcus[m];
                const TForm* form = Decode(w[static_cast<std::size_t>(address)]);
                ASSERT_NE(form, nullptr) << "the core decodes no form of " << r->Assembler;
                EXPECT_EQ(count, form->Words) << f.Mcus[m];
                for (int i = 0; i < form->Words && i < count; ++i)
                    EXPECT_EQ(Chip->Model.Pgm.Words[static_cast<std::size_t>(address + i)],
                        w[static_cast<std::size_t>(address + i)])
                        << "word " << i << " of " << r->Assembler << " (-mmcu=" << f.Mcus[m] << ")";
            }
            // The statement reaches the template it was written for.
            Chip->Cliche.ParseOperation(Replace(r->Statement, "{T}", std::to_string(target)));
            EXPECT_TRUE(TCliche::SamePattern(r->Pattern, Chip->Cliche.State.Signature))
                << "signature " << Cp1251ToUtf8(Chip->Cliche.State.Signature);
            address += 2;
        }
    }

    std::unique_ptr<TFamilyChip> Chip;
};

// ---------------------------------------------------------------- the tests

TEST_P(TemplateEncodingTest, CanonicalStatementsGiveTheAssemblersWords)
{
    CheckEncodings(Applicable(false));
}

TEST_P(TemplateEncodingTest, GeneratedStatementsGiveTheAssemblersWords)
{
    CheckEncodings(Applicable(true));
}

TEST_P(TemplateEncodingTest, StatementsWithoutAnInstructionFindNoTemplate)
{
    const TFamily& f = GetParam();
    std::int32_t address = FirstAddress;
    for (const TRow& r : Rows()) {
        // Rows that must match nothing here: those of no instruction, and
        // those of an instruction group the family lacks.
        if (r.AppliesTo(f) ? r.Matches() : r.HasLacked(f))
            continue;
        SCOPED_TRACE(r.Where());
        std::string failure;
        EXPECT_EQ(Chip->Compile(r, address, TargetOf(r, f, address), failure), -1);
        EXPECT_EQ(failure, "no template");
    }
}

TEST_P(TemplateEncodingTest, TheAssemblerRefusesWhatTheFamilyLacks)
{
    ASSERT_TRUE(AvrAssemblerFound()) << "avr-as and avr-objcopy (binutils-avr) are needed";
    const TFamily& f = GetParam();
    std::vector<const TRow*> lacking;
    for (const TRow& r : Rows()) {
        const std::string group = r.MissingGroup(f);
        if (r.Matches() && !group.empty() && !r.Lax && !f.Unchecked.count(group))
            lacking.push_back(&r);
    }
    std::map<const TRow*, int> lines;
    const std::string source = SourceOf(lacking, f, &lines);
    for (const std::string& mcu : f.Mcus) {
        TAssembly a = AssembleAvr(source, mcu);
        for (const TRow* r : lacking) {
            EXPECT_TRUE(a.ErrorLines.count(lines[r]))
                << r->Where() << ": avr-as -mmcu=" << mcu << " takes " << r->Assembler << " (needs "
                << r->MissingGroup(f) << ")";
        }
    }
}

TEST_P(TemplateEncodingTest, EveryTemplateHasACanonicalStatement)
{
    const TFamily& f = GetParam();
    for (int list = 0; list < 4; ++list) {
        for (const TChipTemplate& t : Chip->Cliche.Templates()[static_cast<std::size_t>(list)]) {
            bool reached = std::any_of(Rows().begin(), Rows().end(), [&](const TRow& r) {
                return r.Matches() && !r.Generated && ListIndex(r.List) == list && r.AppliesTo(f) &&
                    TCliche::SamePattern(t.Pattern, r.Pattern);
            });
            EXPECT_TRUE(reached) << ListNames[list] << " " << Cp1251ToUtf8(t.Pattern) << " has no canonical statement";
        }
    }
}

TEST_P(TemplateEncodingTest, NoPatternTwiceInAList)
{
    for (int list = 0; list < 4; ++list) {
        const TChipTemplateList& entries = Chip->Cliche.Templates()[static_cast<std::size_t>(list)];
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (std::size_t j = i + 1; j < entries.size(); ++j)
                EXPECT_FALSE(TCliche::SamePattern(entries[i].Pattern, entries[j].Pattern))
                    << ListNames[list] << " " << Cp1251ToUtf8(entries[i].Pattern) << " and "
                    << Cp1251ToUtf8(entries[j].Pattern);
    }
}

TEST_P(TemplateEncodingTest, EveryDecodedFormHasAStatement)
{
    ASSERT_TRUE(AvrAssemblerFound()) << "avr-as and avr-objcopy (binutils-avr) are needed";
    const TFamily& f = GetParam();
    std::vector<const TRow*> rows = Applicable(false);
    const std::string source = SourceOf(rows, f, nullptr);
    TAssembly a = AssembleAvr(source, f.Mcus.front());
    ASSERT_TRUE(a.Ok) << a.Errors;
    std::set<const TForm*> reached;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::size_t address = static_cast<std::size_t>(FirstAddress) + 2 * i;
        ASSERT_LT(address, a.Words.size());
        reached.insert(Decode(a.Words[address]));
    }
    for (const TForm& form : DecodedForms) {
        if (!*form.Group || f.Groups.count(form.Group)) {
            EXPECT_TRUE(reached.count(&form)) << form.Name << " has no statement on " << f.Name;
        }
    }
}

// Every fragment is four lists in text-base form, and nothing else: a chip's
// text base takes it whole.
TEST_P(TemplateEncodingTest, FragmentHoldsTheFourListsOnly)
{
    std::istringstream in(Chip->Fragment);
    std::vector<std::string> keys;
    bool inList = false;
    int lineInEntry = 0;
    for (std::string line; std::getline(in, line);) {
        if (!inList) {
            if (line.empty())
                continue;
            keys.push_back(line);
            inList = true;
            lineInEntry = 0;
            continue;
        }
        if (lineInEntry == 0 && line == "End.") {
            inList = false;
            continue;
        }
        ++lineInEntry;
        if (lineInEntry == 2) {
            EXPECT_EQ(line.size(), 4u) << "opcode line " << line;
        }
        if (lineInEntry == 3) {
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line[0], ':');
            EXPECT_EQ(line.find_first_not_of(":kqRMSKQLCNDAB8rWHh"), std::string::npos)
                << "option line " << line;
            lineInEntry = 0;
        }
    }
    EXPECT_FALSE(inList) << "a list without End.";
    EXPECT_EQ(keys, (std::vector<std::string>{ListNames[0], ListNames[1], ListNames[2], ListNames[3]}));
}

INSTANTIATE_TEST_SUITE_P(TemplateEncoding, TemplateEncodingTest, ::testing::ValuesIn(Families()),
    [](const ::testing::TestParamInfo<TFamily>& info) { return info.param.Name; });

// ---------------------------------------------------------------- the chips
//
// Every chip description carries its family's lists whole, and every row of
// the family compiles on the chip to the words it gives on the family's test
// chip (which the tests above hold to avr-as), with the chip's own register
// and bit names in place of the numbers. Rows that name a register or bit
// the chip does not have are the chip's to refuse.

struct TChipCase {
    std::string Name;
    std::string Family;
    std::string Mcu;
};

void PrintTo(const TChipCase& c, std::ostream* os)
{
    *os << c.Name;
}

const std::vector<TChipCase>& ChipCases()
{
    static const std::vector<TChipCase> cases = [] {
        std::vector<TChipCase> list;
        for (auto& [number, cells] : TableLines("chips.txt", 3))
            list.push_back({cells[0], cells[1], cells[2]});
        return list;
    }();
    return cases;
}

const TFamily& FamilyNamed(const std::string& name)
{
    for (const TFamily& f : Families())
        if (f.Name == name)
            return f;
    ADD_FAILURE() << "no family " << name << " in families.txt";
    return Families().front();
}

const std::string FixtureChip = "AT90Sfix";

// The chip's description as the build made it; the fixture chip's from its
// text base.
std::string ChipImage(const TChipCase& c, std::string& problem)
{
    if (c.Name == FixtureChip) {
        TRecordingUserServices ui;
        TGeneratorChipFiles generator(ui);
        return generator.Convert(ReadTextFile(TRELMIX_TEST_DATA "/chips/" + c.Name + ".txt"));
    }
    const std::string path = std::string(TRELMIX_PROGRAM_DIR) + "/" + c.Name + ".Chp";
    std::string image = ReadTextFile(path);
    if (image.empty())
        problem = path + " is missing: the build converts data/chips/" + c.Name + ".txt";
    return image;
}

class ChipTemplateTest : public ::testing::TestWithParam<TChipCase> {
protected:
    void SetUp() override
    {
        const TChipCase& c = GetParam();
        Family = std::make_unique<TFamilyChip>(FamilyNamed(c.Family));
        ASSERT_TRUE(Family->Loaded()) << Family->FirstBox();
        std::string problem;
        const std::string image = ChipImage(c, problem);
        ASSERT_EQ(problem, "");
        Chip = std::make_unique<TTestChip>();
        Chip->Load(c.Name, image);
        ASSERT_TRUE(Chip->Loaded()) << c.Name << " does not load: " << Chip->FirstBox();
        for (int list = 0; list < 4; ++list)
            for (const TChipTemplate& t : Family->Cliche.Templates()[static_cast<std::size_t>(list)])
                AddWords(t.Pattern);
    }

    // The words that patterns spell out (JMP, SWAP, ...): they are no names.
    void AddWords(const std::string& pattern)
    {
        for (std::size_t i = 0; i < pattern.size();) {
            if (!IsNameStart(pattern[i])) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < pattern.size() && IsNameChar(pattern[j]))
                ++j;
            PatternWords.insert(Upper(pattern.substr(i, j - i)));
            i = j;
        }
    }

    static std::string Upper(std::string s)
    {
        for (char& c : s)
            c = UpCase(c);
        return s;
    }

    static bool IsReservedWord(std::string_view word)
    {
        return std::any_of(TCliche::ReservedWords.begin(), TCliche::ReservedWords.end(),
            [&](std::string_view r) { return SameTextCI(r, word); });
    }

    // The statement with every register and bit name of the chip written as
    // its number ("p28", "p28.1"); false when it names something the chip
    // does not have.
    bool Numbered(const std::string& statement, std::string& out) const
    {
        out.clear();
        for (std::size_t i = 0; i < statement.size();) {
            const char c = statement[i];
            const bool radix = i > 0 && statement[i - 1] == '#';
            if (!IsNameStart(c) || radix) {
                std::size_t j = i + 1;
                while (radix && j < statement.size() && IsNameChar(statement[j]))
                    ++j;
                out += statement.substr(i, j - i);
                i = j;
                continue;
            }
            std::size_t j = i;
            while (j < statement.size() && IsNameChar(statement[j]))
                ++j;
            const std::string word = statement.substr(i, j - i);
            i = j;
            const TWComponents& m = Chip->Model;
            const std::int32_t reg = m.IORegisters.Names.IndexOf(word);
            const std::int32_t bit = m.IOBits.IndexOf(word);
            // Reserved words come first for the matcher too: SREG's bits
            // C, Z, ... never stand for their register.
            if (IsReservedWord(word)) {
                out += word;
            } else if (reg >= 0 && reg < m.IORegisters.ChipNameCount) {
                out += "p" + std::to_string(m.IORegisters.Names[reg].Number);
            } else if (bit >= 0 && bit < m.ChipIOBitCount) {
                out += "p" + std::to_string(m.IOBits[bit].Register) + "." + std::to_string(m.IOBits[bit].Bit);
            } else if (PatternWords.count(Upper(word)) || word == "count" ||
                       ((word[0] == 'r' || word[0] == 'R' || word[0] == 'p' || word[0] == 'P') && word.size() > 1 &&
                        word.find_first_not_of("0123456789", 1) == std::string::npos)) {
                out += word;
            } else {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<TFamilyChip> Family;
    std::unique_ptr<TTestChip> Chip;
    std::set<std::string> PatternWords;
};

TEST_P(ChipTemplateTest, ListsAreTheFamilysLists)
{
    for (int list = 0; list < 4; ++list) {
        SCOPED_TRACE(ListNames[list]);
        const TChipTemplateList& want = Family->Cliche.Templates()[static_cast<std::size_t>(list)];
        const TChipTemplateList& got = Chip->Cliche.Templates()[static_cast<std::size_t>(list)];
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].Pattern, want[i].Pattern) << i;
            EXPECT_EQ(got[i].Opcode, want[i].Opcode) << Cp1251ToUtf8(want[i].Pattern);
            EXPECT_EQ(got[i].Options, want[i].Options) << Cp1251ToUtf8(want[i].Pattern);
        }
    }
}

TEST_P(ChipTemplateTest, RowsCompileAsOnTheFamilyChip)
{
    const TFamily& f = FamilyNamed(GetParam().Family);
    // A family chip with the real chip's program size, for "the last word".
    TFamily sized = f;
    sized.ProgramSize = Chip->Model.Pgm.Size;
    constexpr std::int32_t Address = 0x40;
    int compiled = 0, generated = 0;
    for (const TRow& r : Rows()) {
        if (!r.Matches() || !r.AppliesTo(f))
            continue;
        SCOPED_TRACE(r.Where());
        TRow numbered = r;
        if (!Numbered(r.Statement, numbered.Statement))
            continue;
        const std::int64_t target = TargetOf(r, sized, Address);
        std::string refused, failure;
        Family->Model.Pgm.Reset();
        Chip->Model.Pgm.Reset();
        const int want = Family->Compile(numbered, Address, target, refused);
        ASSERT_GT(want, 0) << "the family chip refuses " << Cp1251ToUtf8(numbered.Statement) << ": " << refused;
        const int got = Chip->Compile(r, Address, target, failure);
        if (got < 0 && failure.find("out of limit") != std::string::npos)
            continue; // an address beyond this chip's smaller memory
        ASSERT_EQ(got, want) << failure;
        for (int i = 0; i < want; ++i)
            EXPECT_EQ(Chip->Model.Pgm.Words[static_cast<std::size_t>(Address + i)],
                Family->Model.Pgm.Words[static_cast<std::size_t>(Address + i)])
                << "word " << i;
        ++compiled;
        if (r.Generated)
            ++generated;
    }
    EXPECT_GT(compiled, 100);
    EXPECT_GT(generated, 40);
}

// Every chip text base of data/chips/ has its row in chips.txt, so that the
// tests above reach it.
TEST(ChipTemplateTable, EveryChipTextBaseIsListed)
{
    std::set<std::string> listed;
    for (const TChipCase& c : ChipCases())
        if (c.Name != FixtureChip)
            listed.insert(c.Name);
    std::set<std::string> bases;
    for (const auto& entry : std::filesystem::directory_iterator(TRELMIX_TEST_DATA "/../../data/chips"))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            bases.insert(entry.path().stem().string());
    EXPECT_EQ(bases, listed);
}

INSTANTIATE_TEST_SUITE_P(Chips, ChipTemplateTest, ::testing::ValuesIn(ChipCases()),
    [](const ::testing::TestParamInfo<TChipCase>& info) { return info.param.Name; });

} // namespace
