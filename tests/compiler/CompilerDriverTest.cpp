// The compiler driver, headless: a project of pages in a private folder,
// compiled through Compile() as the environment calls it, with recording
// fakes for the chip chooser, the error place and the progress window.
// Words are checked against avr-as where the tools exist, else against
// the instructions' encodings.

#include "support/CompilerRig.h"

#include "model/_LineMessage.h"
#include "platform/Files.h"
#include "support/AvrTools.h"
#include "support/ChipList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TWords = std::vector<std::uint16_t>;

struct Driver : ::testing::Test {
    Driver() : C("AT90S2313") {}
    void SetUp() override { ASSERT_TRUE(C.Loaded()) << "the chip description was not built"; }

    TCompilerRig C;
};

// A blinker of one page: text block, two chains, a jump vector by name.
constexpr const char* Blink = R"(
Y 0 "// blink"
V 2 2 "Start"
F "255 -> r16"
F "r16 -> DDRB"
V 2 6 "Loop"
F "r16 ++"
F "r16 -> PORTB"
J to="Loop"
)";

} // namespace

TEST_F(Driver, CompilesTheProjectAndWritesItsImages)
{
    TPg& page = C.SetProject(Blink);
    ASSERT_EQ(C.Run(), "");
    EXPECT_EQ(C.Words(), (TWords{0xEF0F, 0xBB07, 0x9503, 0xBB08, 0xCFFD}));
    // Every word links to its object and page.
    EXPECT_EQ(TCompilerRig::RecordIndex(&page, C.Model.Pgm.ObjectLinks[0]), 2);
    EXPECT_EQ(TCompilerRig::RecordIndex(&page, C.Model.Pgm.ObjectLinks[4]), 7);
    EXPECT_EQ(C.Model.Pgm.PageLinks[3], &page);
    // The images beside the project page, the EEPROM one empty.
    EXPECT_EQ(ReadTextFile(C.File("Main.bin")), std::string("\x0F\xEF\x07\xBB\x03\x95\x08\xBB\xFD\xCF", 10));
    EXPECT_TRUE(std::filesystem::exists(C.File("EE_Main.bin")));
    EXPECT_EQ(ReadTextFile(C.File("EE_Main.bin")), "");
    EXPECT_EQ(C.DB.Compiled, 1);
    EXPECT_EQ(C.DB.Current, &page);
    EXPECT_EQ(C.Progress.Steps, (std::vector<std::string>{"Start", "HalfDone", "Finish"}));
    // The status message is cleared; percentages are truncated.
    EXPECT_EQ(C.UI.StatusTexts.back(), "");
    EXPECT_EQ(Utf8(C.Compiler.Report()), "Program size: 5 words.\r\nFree: 1018 words ( 99 % ).\r\n\r\n"
                                         "EEPROM Data Size: 0 bytes.\n\rFree: 128 bytes ( 100 % ).\r\n\r\n"
                                         "SRAM Data Size: 0 bytes.\n\rFree: 128 bytes ( 100 % ).");
}

TEST_F(Driver, ReportCountsEEPROMAndSRAM)
{
    C.SetProject(R"(
Y 0 "SRAM:"
T "buffer Int8 10"
T "EEPROM:"
T "DB: 1,2,3"
V 2 4
F "NOP"
)");
    ASSERT_EQ(C.Run(), "");
    EXPECT_EQ(Utf8(C.Compiler.Report()), "Program size: 1 words.\r\nFree: 1022 words ( 99 % ).\r\n\r\n"
                                         "EEPROM Data Size: 3 bytes.\n\rFree: 125 bytes ( 97 % ).\r\n\r\n"
                                         "SRAM Data Size: 10 bytes.\n\rFree: 118 bytes ( 92 % ).");
    EXPECT_EQ(ReadTextFile(C.File("EE_Main.bin")), std::string("\x01\x02\x03", 3));
}

// The last word of program memory takes no instruction: the report counts
// the words before it, and a full program has none free. A data list may
// fill the last word too.
TEST(DriverReport, CountsTheWordsAProgramCanUse)
{
    TCompilerRig c("AT90S1200");
    ASSERT_TRUE(c.Loaded());
    auto nops = [](int n) {
        std::string lines = "V 2 2\n";
        for (int i = 0; i < n; ++i)
            lines += "F \"NOP\"\n";
        return lines;
    };
    auto programPart = [&] { return Utf8(c.Compiler.Report().substr(0, c.Compiler.Report().find("\r\n\r\n"))); };
    struct TCase {
        const char* Name;
        std::string Lines;
        const char* Outcome; // the error, or the report's program part
    } cases[] = {
        {"Empty", nops(0), "Program size: 0 words.\r\nFree: 511 words ( 100 % )."},
        {"Half", nops(255), "Program size: 255 words.\r\nFree: 256 words ( 50 % )."},
        {"Full", nops(511), "Program size: 511 words.\r\nFree: 0 words ( 0 % )."},
        {"OneTooMany", nops(512), "Program address: 512, out of limit: 511"},
        {"DataToTheLastWord", nops(510) + "F \"DB: 1, 2, 3\"\n", "Program size: 512 words.\r\nFree: 0 words ( 0 % )."},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        c.SetProject(k.Lines);
        const std::string error = c.Run();
        EXPECT_EQ(error.empty() ? programPart() : error, k.Outcome);
    }
}

// A data list may end in the last word of program memory on every chip:
// words, an even count of bytes, or an odd one padded with a zero; one byte
// more is "Out of memory". An instruction never goes there.
class DriverLastWord : public ::testing::TestWithParam<std::string> {};

TEST_P(DriverLastWord, ADataListEndsInTheLastWord)
{
    TCompilerRig c(GetParam());
    ASSERT_TRUE(c.Loaded());
    const std::int64_t size = c.Model.Pgm.Size;
    ASSERT_GT(size, 2);
    struct TCase {
        const char* Name;
        std::int64_t Words; // before the end, where the list starts
        const char* Line;
        TWords Placed; // empty: refused
        const char* Error;
    } cases[] = {
        {"OneWord", 1, "DW: #h1234", {0x1234}, ""},
        {"TwoBytes", 1, "DB: 1, 2", {0x0201}, ""},
        {"OneBytePadded", 1, "DB: 7", {0x0007}, ""},
        {"AWordOfInt16", 1, "DB: Int16 #hBEEF", {0xBEEF}, ""},
        {"TwoWords", 2, "DW: #h1234, #h5678", {0x1234, 0x5678}, ""},
        {"ThreeBytesPadded", 2, "DB: 1, 2, 3", {0x0201, 0x0003}, ""},
        {"ThreeBytes", 1, "DB: 1, 2, 3", {}, "Out of memory"},
        {"TwoWordsInOne", 1, "DW: 1, 2", {}, "Out of memory"},
        {"FiveBytesInTwo", 2, "DB: 1, 2, 3, 4, 5", {}, "Out of memory"},
        {"AnInstruction", 1, "NOP", {}, ""},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        const std::int64_t start = size - k.Words;
        c.SetProject("V 2 2 \"" + std::to_string(start) + "\"\nF \"" + k.Line + "\"\n");
        const std::string error = c.Run();
        if (k.Placed.empty()) {
            const std::string expected = *k.Error ? std::string(k.Error)
                                                  : "Program address: " + std::to_string(size) +
                                                        ", out of limit: " + std::to_string(size - 1);
            EXPECT_EQ(error, expected);
            continue;
        }
        ASSERT_EQ(error, "");
        const TWords placed(c.Model.Pgm.Words.end() - k.Words, c.Model.Pgm.Words.end());
        EXPECT_EQ(placed, k.Placed);
        EXPECT_EQ(c.Model.Pgm.Highest, size - 1);
        EXPECT_EQ(Utf8(c.Compiler.Report()).rfind("Program size: " + std::to_string(size) + " words.\r\nFree: 0 words", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryChip, DriverLastWord, ::testing::ValuesIn(EveryChipName()),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---------------------------------------------------------------- the compiled mark

TEST_F(Driver, CompiledMarkSkipsAnUnchangedProject)
{
    C.SetProject(Blink);
    ASSERT_EQ(C.Run(), "");
    std::filesystem::remove(C.File("Main.bin"));
    C.Progress.Steps.clear();
    ASSERT_EQ(C.Run(), "");
    EXPECT_FALSE(std::filesystem::exists(C.File("Main.bin"))) << "compiled again";
    EXPECT_EQ(C.Progress.Steps, (std::vector<std::string>{"Finish"}));

    // A change of the page clears the mark.
    C.DB.SetModified(true);
    ASSERT_EQ(C.Run(), "");
    EXPECT_TRUE(std::filesystem::exists(C.File("Main.bin")));
}

TEST_F(Driver, MonitorSwitchChipLoadAndOutputTypeCompileAgain)
{
    C.SetProject(Blink);
    ASSERT_EQ(C.Run(), "");

    // With the monitor: its pieces are missing here, so the compile runs
    // and stops on them; then without the monitor it compiles again.
    SetProgramFolderForTests(C.Folder.Path());
    EXPECT_NE(C.Run(true), "");
    EXPECT_EQ(C.DB.Compiled, 0);
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    ASSERT_EQ(C.Run(), "");
    EXPECT_EQ(C.DB.Compiled, 1);

    // Any chip load clears the mark.
    ASSERT_TRUE(C.Load("AT90S2313"));
    EXPECT_EQ(C.DB.Compiled, 0);
    ASSERT_EQ(C.Run(), "");

    // Another type of output file: the other format is written, the files
    // of the previous one stay.
    C.OutputType.Type = otIntelHex;
    ASSERT_EQ(C.Run(), "");
    EXPECT_TRUE(std::filesystem::exists(C.File("Main.hex")));
    EXPECT_TRUE(std::filesystem::exists(C.File("Main.bin")));
    EXPECT_EQ(ReadTextFile(C.File("EE_Main.hex")), ":00000001FF\r\n");
    C.OutputType.Type = otGeneral;
    ASSERT_EQ(C.Run(), "");
    EXPECT_EQ(ReadTextFile(C.File("Main.rom")).substr(0, 13), "000000:EF0F\r\n");
}

// ---------------------------------------------------------------- chip choice, progress

TEST(DriverChip, NoChipOpensTheChooser)
{
    TCompilerRig c;
    c.SetProject(Blink);
    // Cancelled.
    EXPECT_EQ(c.Run(), "Compile canceled");
    EXPECT_EQ(c.Chooser.Runs, 1);
    EXPECT_EQ(c.UI.StatusTexts.back(), "Compile canceled");
    // Closed with OK but nothing loaded.
    c.Chooser.Cancel = false;
    EXPECT_EQ(c.Run(), "Compile canceled");
    // A chip chosen: the compile goes on.
    c.Chooser.OnExecute = [&] { c.Load("AT90S2313"); };
    EXPECT_EQ(c.Run(), "");
    EXPECT_EQ(c.Words().size(), 5u);
    // No chooser at all is a cancel.
    TCompilerRig bare;
    bare.Compiler.SetChipChooser(nullptr);
    bare.SetProject(Blink);
    EXPECT_EQ(bare.Run(), "Compile canceled");
}

TEST_F(Driver, NothingRunsInsideACompile)
{
    C.SetProject(Blink);
    // A second compile asked for while the progress window lets messages
    // run is refused; the first goes on.
    bool refused = false;
    C.Progress.OnStep = [&](const std::string& step) {
        if (step != "HalfDone")
            return;
        EXPECT_TRUE(C.Compiler.Busy());
        try {
            C.Compiler.Compile(false);
        } catch (const EAbort&) {
            refused = true;
        }
    };
    EXPECT_EQ(C.Run(), "");
    EXPECT_TRUE(refused);
    EXPECT_FALSE(C.Compiler.Busy());

    // A chip loaded meanwhile stops the compile.
    C.DB.Compiled = 0;
    C.Progress.OnStep = [&](const std::string& step) {
        if (step == "HalfDone")
            C.Load("AT90S2313");
    };
    EXPECT_EQ(C.Run(), "Compile canceled");
    EXPECT_EQ(C.DB.Compiled, 0);

    // A page closed meanwhile too.
    C.AddPageFile("lib.alg", "V 2 2\nF \"NOP\"\n");
    C.SetProject("Y 0 \"Compile: lib\"\n");
    C.Progress.OnStep = [&](const std::string& step) {
        if (step == "HalfDone")
            C.DB.DeletePage(1);
    };
    EXPECT_EQ(C.Run(), "Compile canceled");
}

TEST_F(Driver, FailedSaveStopsTheCompileCommand)
{
    struct TSaver : IProjectSaver {
        void SaveAll() override
        {
            ++Runs;
            if (Fail)
                throw EInOutError("Can not save file:\"Main.alp\"");
        }
        bool Fail = true;
        int Runs = 0;
    } saver;
    C.SetProject(Blink);
    EXPECT_THROW(C.Compiler.CompileAndSave(false, saver), EInOutError);
    EXPECT_EQ(saver.Runs, 1);
    saver.Fail = false;
    EXPECT_EQ(Utf8(C.Compiler.CompileAndSave(false, saver)).rfind("Compiled succeful.\r\r\nProgram size: 5 words.", 0),
        0u);
}

// ---------------------------------------------------------------- Compile: lines

TEST_F(Driver, CompileLinesBringPagesIn)
{
    // lib.alg's objects go in at the line, its data table is compiled.
    C.AddPageFile("lib.alg", R"(
V 2 2 "Blink"
F "Mask -> r17"
F "r17 -> PORTB"
)",
        "5: Mask|#h0F");
    C.AddPageFile("other.x", "V 2 2\nF \"r17 ++\"\n");
    C.SetProject(R"(
V 2 2 "Start"
F "1 -> r16"
Y 5 "Compile: lib"
T "compile: other.x"
V 2 8
F "RJMP Blink"
)");
    ASSERT_EQ(C.Run(), "");
    EXPECT_EQ(C.Words(), (TWords{0xE001, 0xE01F, 0xBB18, 0x9513, 0xCFFC}));
    EXPECT_EQ(C.DB.LastIndex(), 2);
    EXPECT_EQ(C.DB.Current, C.DB.Page(0));
    EXPECT_EQ(ExtractFileName(C.Model.Pgm.PageLinks[1]->FileName), "lib.alg");
    EXPECT_EQ(C.DataTableReader.SourcePages.GetCount(), 3);
}

TEST_F(Driver, CompileNamesResolveAsProjectsFromWindowsWriteThem)
{
    std::filesystem::create_directory(C.File("Sub"));
    C.AddPageFile("Sub/Lib.alg", "V 2 2\nF \"NOP\"\n");
    // A disabled text line and an operation bring pages in too; "\" and
    // another letter case find the file.
    C.SetProject(R"(
Y 0 "Compile: sub\\LIB" flags=0x40
V 2 2
F "Compile: SUB\\lib.ALG"
)");
    // The second line names the page already open: it is compiled again.
    ASSERT_EQ(C.Run(), "");
    EXPECT_EQ(C.Words(), (TWords{0x0000, 0x0000}));
    EXPECT_EQ(C.Model.Pgm.Highest, 1);
}

TEST_F(Driver, APageOnTheIncludeChainIsRefused)
{
    // Directly, through another page, and by another spelling of its name.
    C.AddPageFile("self.alg", "Y 0 \"Compile: self\"\n");
    C.AddPageFile("a.alg", "Y 0 \"Compile: b\"\n");
    C.AddPageFile("b.alg", "Y 0 \"Compile: ./A.ALG\"\n");
    for (const char* line : {"Y 0 \"Compile: self\"", "Y 0 \"Compile: a\""}) {
        C.SetProject(line);
        EXPECT_EQ(C.Run(), "Bad file name") << line;
        ASSERT_NE(C.Place(), nullptr);
        EXPECT_TRUE(C.Place()->InAlgorithm);
    }
    EXPECT_EQ(C.PlacePage(), "b.alg");
    // A page brought in twice, one after the other, is compiled twice: its
    // labels are then declared twice.
    C.AddPageFile("twice.alg", "V 2 2 \"Here\"\nF \"NOP\"\n");
    C.SetProject("Y 0 \"Compile: twice\"\nT \"Compile: twice\"\n");
    EXPECT_EQ(C.Run(), "Name is already declared as label name");
}

TEST_F(Driver, CompileLineErrors)
{
    struct TCase {
        const char* Lines;
        const char* Message;
        std::int32_t Column;
    } cases[] = {
        {"Y 0 \"Compile:\"", "File name expected", 9},
        {"Y 0 \"Compile: lib x\"", "Redundant parametr", 14},
        {"Y 0 \"Compile: missing\"", "Can not load file \"missing.alg\"", 0},
    };
    for (const TCase& c : cases) {
        TPg& page = C.SetProject(c.Lines);
        EXPECT_EQ(C.Run(), c.Message) << c.Lines;
        ASSERT_NE(C.Place(), nullptr);
        EXPECT_EQ(C.Place()->Page, &page);
        if (c.Column > 0) {
            EXPECT_EQ(C.Place()->Column, c.Column) << c.Lines;
        }
        EXPECT_EQ(C.DB.LastIndex(), 0) << "a page that failed to open stays closed";
    }
}

// ---------------------------------------------------------------- vector table

TEST_F(Driver, NoInterruptLabelsNoVectorTable)
{
    C.SetProject("V 2 2\nF \"NOP\"\nF \"RETI\"\n");
    ASSERT_EQ(C.Run(), "");
    EXPECT_EQ(C.Words(), (TWords{0x0000, 0x9518}));
}

TEST_F(Driver, InterruptLabelsLayDownTheVectorTable)
{
    // AT90S2313: eleven vectors, code from word 11; the handler before its
    // vector in the table jumps back.
    TPg* page = &C.SetProject(R"(
V 2 2 "Main"
F "NOP"
L "I:TIMER0_OVF"
F "RETI"
V 2 7 "5 i:uart_tx"
V 2 9 "I:"
)");
    // The last one names no interrupt.
    EXPECT_EQ(C.Run(), "Interrupts name expected");
    page = &C.SetProject(R"(
V 2 2 "Main"
F "NOP"
L "I:TIMER0_OVF"
F "RETI"
V 2 7 "5 i:uart_tx"
V 2 9 "EXT_INT0" flags=0x20
)");
    ASSERT_EQ(C.Run(), "");
    const TWords w = C.Words();
    ASSERT_EQ(w.size(), 13u);
    EXPECT_EQ(w[0], 0xC000 + 10);       // rjmp to word 11
    EXPECT_EQ(w[6], 0xC000 + (12 - 7)); // TIMER0_OVF at 6 -> 12
    EXPECT_EQ(w[9], 0xCFFB);            // UART_TX at 9 -> 5
    EXPECT_EQ(w[1], 0xC000 + (5 - 2));  // EXT_INT0 at 1 -> 5
    for (int k : {2, 3, 4, 5, 7, 8, 10})
        EXPECT_EQ(w[static_cast<std::size_t>(k)], 0x9518) << k;
    EXPECT_EQ(w[11], 0x0000);
    EXPECT_EQ(w[12], 0x9518);
    EXPECT_EQ(TCompilerRig::RecordIndex(page, C.Model.Pgm.ObjectLinks[6]), 2);
    EXPECT_EQ(C.Model.Pgm.PageLinks[6], page);
}

TEST(DriverVectors, AtmegaVectorsAreJumps)
{
    TCompilerRig c("ATmega163");
    ASSERT_TRUE(c.Loaded());
    c.SetProject(R"(
V 2 2 "Main"
F "NOP"
L "I:ADC"
F "RETI"
)");
    ASSERT_EQ(c.Run(), "");
    const TWords w = c.Words();
    ASSERT_EQ(w.size(), 0x26u);
    EXPECT_EQ(w[0], 0x940C);
    EXPECT_EQ(w[1], 0x24);
    EXPECT_EQ(w[0x1C], 0x940C);
    EXPECT_EQ(w[0x1D], 0x25);
    EXPECT_EQ(w[2], 0x9518);
}

TEST(DriverVectors, FarHandlerOnASmallChip)
{
    TCompilerRig c("AT90S8515");
    ASSERT_TRUE(c.Loaded());
    c.SetProject("V 2 2 \"2061 I:EXT_INT0\"\nF \"RETI\"\n");
    EXPECT_EQ(c.Run(), "Vector too long");
    c.SetProject("V 2 2 \"2049 I:EXT_INT0\"\nF \"RETI\"\n");
    ASSERT_EQ(c.Run(), "");
    EXPECT_EQ(c.Model.Pgm.Words[1], 0xC000 + 2047);
    c.SetProject("V 2 2 \"I:NO_SUCH\"\n");
    EXPECT_EQ(c.Run(), "Unknown interrupts name");
}

// ---------------------------------------------------------------- objects

TEST_F(Driver, ConditionsAndJumps)
{
    struct TCase {
        const char* Name;
        const char* Lines; // after a vertex "Top" at word 0 and a NOP
        TWords Words;       // from word 1
    } cases[] = {
        {"SkipWithoutTarget", "C \"PINB.0 = 0\"\nF \"NOP\"", {0x99B0, 0x0000}},
        {"SkipByName", "C \"PINB.0 = 0\" to=\"Skip\"\nF \"NOP\"", {0x99B0, 0x0000}},
        {"BranchByName", "C \"Z = 1\" to=\"Top\"", {0xF3F1}},
        {"BranchToAnAddress", "C \"Z = 1\" to=\"0\"", {0xF3F1}},
        {"InvertedSkipOverAJump", "C \"PINB.0 = 1\" path=2,-2,-2", {0x99B0, 0xCFFD}},
        // Without an arrow the second text of such a condition is an operation.
        {"InvertedSkipOverAnOperation2", "C \"PINB.0 = 1\" to=\"NOP\"", {0x99B0, 0x0000}},
        {"InvertedSkipOverAnOperation", "C \"r16.7 = 1\" to=\"r17++\"", {0xFD07, 0x9513}},
        {"BranchAlongAnArrow", "C \"Z = 1\" path=2,-2,-2", {0xF3F1}},
        {"ArrowIntoAnotherArrow", "C \"Z = 1\" path=3\nF \"NOP\"\nJ path=3,-4,-3", {0xF3F1, 0x0000, 0xCFFC}},
        {"JumpByName", "J to=\"Top\"", {0xCFFE}},
        {"JumpAlongAnArrow", "J path=-1,-2,1", {0xCFFE}},
        {"MacroCondition", "C \"r16 = 5\" to=\"Top\" flags=0x20", {0x3005, 0xF3E9}},
        {"MacroOperation", "F \"1000 -> r16:Int16\" flags=0x20", {0xEE08, 0xE013}},
        {"DataLine", "F \"DW: #h1234\"", {0x1234}},
        {"EmptyOperation", "F \"// nothing\"\nF \"NOP\"", {0x0000}},
        {"DisabledObjects", "F \"r16 ++\" flags=0x40\nC \"Z = 1\" flags=0x40\nJ flags=0x40\nF \"r17 ++\"", {0x9513}},
        {"SetterObject", "S kind=5 payload=01,01,00", {0xE009, 0xBD01}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        C.SetProject(std::string("V 2 2 \"Top\"\nF \"NOP\"\n") + c.Lines + "\nV 10 10 \"After\"\n");
        ASSERT_EQ(C.Run(), "");
        EXPECT_EQ(C.Words(1), c.Words);
    }
}

// A condition without arrow or target skips the next instruction only: the
// next object that makes code must be one instruction, or the compile stops
// at it. Objects that make nothing pass the skip on.
TEST_F(Driver, ASkipIsFollowedByOneInstruction)
{
    const std::string refusal = "The condition before this object has no arrow and no target, so it skips only the "
                                "next instruction, and this object is more than one: let an arrow of the condition "
                                "lead past it";
    struct TCase {
        const char* Name;
        const char* Lines; // after a vertex at word 0 and the skip "PINB.0 = 0"
        int Refused;       // the record refused (in the whole page), or -1: compiles
    } cases[] = {
        {"OneStatement", "F \"r16 ++\"", -1},
        {"TwoWordInstruction", "F \"[#h60] -> r16\"\nF \"NOP\"", -1},
        {"MacroOfOneInstruction", "F \"r16 -> r17\" flags=0x20", -1},
        {"AnotherSkip", "C \"PINB.1 = 1\"\nF \"NOP\"", -1},
        {"BranchCondition", "C \"Z = 1\" to=\"Top\"", -1},
        {"JumpVector", "J to=\"Top\"", -1},
        {"OneDataWord", "F \"DW: #h1234\"", -1},
        {"LabelThenOneStatement", "L \"There\"\nF \"NOP\"\nF \"1000 -> r16:Int16\" flags=0x20", -1},
        {"DisabledAndEmptyThenOne", "F \"1000 -> r16:Int16\" flags=0x60\nF \"// note\"\nF \"NOP\"", -1},
        {"MacroStatement", "F \"1000 -> r16:Int16\" flags=0x20", 2},
        {"Setter", "S kind=5 payload=01,01,00", 2},
        {"LabelThenMacro", "L \"There\"\nF \"1000 -> r16:Int16\" flags=0x20", 3},
        {"EmptyThenMacro", "F \"\"\nF \"1000 -> r16:Int16\" flags=0x20", 3},
        {"InvertedSkipOverAJump", "C \"PINB.1 = 1\" path=2,-2,-2", 2},
        {"InvertedSkipOverAnOperation", "C \"PINB.1 = 1\" to=\"NOP\"", 2},
        {"MacroCondition", "C \"r16 = 5\" to=\"Top\" flags=0x20", 2},
        {"TwoDataWords", "F \"DW: #h1234, #h5678\"", 2},
        {"SkipThenSkipThenMacro", "C \"PINB.1 = 1\"\nF \"1000 -> r16:Int16\" flags=0x20", 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPg& page = C.SetProject(std::string("V 2 2 \"Top\"\nC \"PINB.0 = 0\"\n") + c.Lines + "\nV 10 10 \"After\"\n");
        const std::string message = C.Run();
        if (c.Refused < 0) {
            EXPECT_EQ(message, "");
            continue;
        }
        EXPECT_EQ(message, refusal);
        ASSERT_NE(C.Place(), nullptr);
        EXPECT_EQ(TCompilerRig::RecordIndex(&page, C.Place()->ObjectPosition), c.Refused);
        EXPECT_FALSE(C.Place()->InSecondText);
        EXPECT_EQ(C.Place()->Column, 1);
    }

    // The same skip by its second text "Skip", and in Russian.
    C.SetProject("V 2 2\nC \"r16.7 = 1\" to=\"Skip\"\nF \"1000 -> r16:Int16\" flags=0x20\n");
    C.AVRMessages.SetLanguage('R');
    EXPECT_EQ(C.Run(), "У условия перед этим объектом нет ни стрелки, ни цели, поэтому оно пропускает только "
                       "следующую команду, а этот объект состоит из нескольких команд: проведите стрелку условия "
                       "мимо него");
    C.AVRMessages.SetLanguage('E');
}

// A text block's names are known to what is compiled after it (the chains
// after it in the page's order, pages brought in later); the data table's
// everywhere.
TEST_F(Driver, TextBlockNamesAreKnownAfterTheBlock)
{
    C.AddPageFile("lib.alg", "Y 0 \"Constants:\"\nT \"10 Ten\"\n");
    struct TCase {
        const char* Name;
        const char* Lines;
        const char* Rows;
        const char* Message;
    } cases[] = {
        {"BlockFirst", "Y 0 \"Constants:\"\nT \"10 Ten\"\nV 2 4\nF \"Ten -> r16\"", "", ""},
        // Drawn above the chain, made after it.
        {"BlockAfterTheChain", "V 2 4\nF \"Ten -> r16\"\nY 0 \"Constants:\"\nT \"10 Ten\"", "", "Template not found"},
        {"RegisterAfterTheChain", "V 2 4\nF \"Cnt ++\"\nY 0 \"Working Registers:\"\nT \"16 Cnt\"", "",
            "Template not found"},
        {"PageBroughtInFirst", "Y 0 \"Compile: lib\"\nV 2 4\nF \"Ten -> r16\"", "", ""},
        {"PageBroughtInAfter", "V 2 4\nF \"Ten -> r16\"\nY 0 \"Compile: lib\"", "", "Template not found"},
        {"DataTableName", "V 2 4\nF \"Ten -> r16\"", "5: Ten|10", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        C.SetProject(c.Lines, c.Rows);
        EXPECT_EQ(C.Run(), c.Message);
    }
}

TEST_F(Driver, LeadingNumberMovesTheAddress)
{
    C.SetProject(R"(
V 2 2 "Start"
J to="Far"
V 2 5 "100 Far"
F "RJMP Start"
)");
    ASSERT_EQ(C.Run(), "");
    EXPECT_EQ(C.Model.Pgm.Words[0], 0xC000 + 99);
    EXPECT_EQ(C.Model.Pgm.Words[100], 0xCF9B); // rjmp 0 from 100
    EXPECT_EQ(C.Model.Pgm.Highest, 100);
}

// Every error of the driver and the object compilers: its message and
// where it is shown (the record, the second text, the column).
TEST_F(Driver, ErrorsAndTheirPlaces)
{
    struct TCase {
        const char* Name;
        const char* Lines;
        const char* Message;
        int Record;       // the faulty record's index in the lines
        bool SecondText;  // the error lies in the second text
        std::int32_t Column;
    } cases[] = {
        {"TemplateNotFound", "V 2 2\nF \"r16 plus r17\"", "Template not found", 1, false, -1},
        {"SkipExpected", "V 2 2\nC \"Z = 1\"", "\"SKIP\" - condition expected", 1, true, -1},
        {"UnknownCondition", "V 2 2\nC \"Z = 1\" to=\"r17++\"", "Unknown condition", 1, false, -1},
        {"SecondTextNoStatement", "V 2 2\nC \"r16.7 = 1\" to=\"r17 plus\"", "Template not found", 1, true, -1},
        {"VectorWithoutAddress", "V 2 2\nJ path=5,5", "Vector without address", 1, true, -1},
        {"ConditionWithoutAddress", "V 2 2\nC \"Z = 1\" path=5,5", "Vector without address", 1, true, -1},
        {"RedundantAfterTarget", "V 2 2 \"Top\"\nJ path=5,5 to=\"Top x\"", "Redundant parametr", 1, true, 5},
        {"ArrowWithoutArrowTarget", "V 2 2\nC \"PINB.0 = 0\" path=9,9", "Vector without address", 1, true, -1},
        {"LabelDeclaredTwice", "V 2 2 \"Top\"\nV 4 4 \"top\"", "Name is already declared as label name", 1, false, 1},
        {"ReservedLabel", "V 2 2 \"RJMP\"", "Reserves word", 0, false, 1},
        {"InterruptNameAsLabel", "V 2 2 \"EXT_INT0\"", "It is standard interrupts name", 0, false, 1},
        {"BranchTooFar", "V 2 2 \"Top\"\nV 4 4 \"100\"\nC \"Z = 1\" to=\"Top\"", "Vector too long", 2, false, -1},
        {"UndeclaredSection", "Y 0 \"r16 -> r17\"", "Undeclared section", 0, false, 1},
        {"LabelBeyondMemory", "V 2 2 \"1024\"", "Program address: 1024, out of limit: 1023", 0, false, -1},
        {"BadSetterKind", "V 2 2\nS kind=14", "Bad Setter type", 1, false, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPg& page = C.SetProject(c.Lines);
        const std::string message = C.Run();
        EXPECT_EQ(message.substr(0, std::string(c.Message).size()), c.Message) << message;
        ASSERT_NE(C.Place(), nullptr);
        EXPECT_EQ(C.Place()->Page, &page);
        EXPECT_TRUE(C.Place()->InAlgorithm);
        EXPECT_EQ(C.Place()->InSecondText, c.SecondText);
        EXPECT_EQ(TCompilerRig::RecordIndex(&page, C.Place()->ObjectPosition), c.Record);
        if (c.Column >= 0) {
            EXPECT_EQ(C.Place()->Column, c.Column);
        }
        EXPECT_EQ(C.DB.Compiled, 0);
        // The message went to the status bar when the error was raised.
        EXPECT_EQ(Utf8(C.UI.StatusTexts.back()).substr(0, std::string(c.Message).size()), c.Message);
    }
}

TEST_F(Driver, DataTableErrorsPointIntoTheTable)
{
    TPg& page = C.SetProject("V 2 2\nF \"NOP\"\n", "5: Bad|#hZZ");
    EXPECT_NE(C.Run(), "");
    ASSERT_NE(C.Place(), nullptr);
    EXPECT_EQ(C.Place()->Page, &page);
    EXPECT_FALSE(C.Place()->InAlgorithm);
    EXPECT_EQ(C.Place()->DataSection, 5);
}

TEST_F(Driver, ErrorInAnIncludedPageShowsThatPage)
{
    C.AddPageFile("lib.alg", "V 2 2\nF \"NOP\"\nF \"r16 plus\"\n");
    C.SetProject("Y 0 \"Compile: lib\"\n");
    EXPECT_EQ(C.Run(), "Template not found");
    EXPECT_EQ(C.PlacePage(), "lib.alg");
    EXPECT_EQ(ExtractFileName(C.DB.Current->FileName), "lib.alg") << "the faulty page stays current";
    EXPECT_EQ(TCompilerRig::RecordIndex(C.DB.Current, C.Place()->ObjectPosition), 2);
}

// A label whose address in the second pass differs from the first: here
// the data file of a "Load:" line grows while the progress window lets
// messages run between the passes.
TEST_F(Driver, LabelThatMovesBetweenThePassesIsAnError)
{
    std::ofstream(C.File("table.bin"), std::ios::binary) << "ab";
    C.SetProject(R"(
V 2 2 "Start"
F "RJMP Later"
Y 5 "Load: table.bin"
V 2 8 "Later"
F "RJMP Start"
)");
    C.Progress.OnStep = [&](const std::string& step) {
        if (step == "HalfDone")
            std::ofstream(C.File("table.bin"), std::ios::binary) << "abcd";
    };
    EXPECT_EQ(C.Run(), "The code before this label compiles to another size in the second pass, so its address "
                       "changed: Later");
    ASSERT_NE(C.Place(), nullptr);
    EXPECT_EQ(TCompilerRig::RecordIndex(C.Place()->Page, C.Place()->ObjectPosition), 3);
}

TEST_F(Driver, NoProjectOpenIsASilentAbort)
{
    C.DB.Clear();
    EXPECT_EQ(C.Run(), "Abort");
    EXPECT_EQ(C.Progress.Steps.back(), "Finish");
}
