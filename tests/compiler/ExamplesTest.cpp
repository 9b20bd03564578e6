// The example projects of examples/: their committed page and layout files
// are what their sources write; each compiles through the driver, headless,
// to the words avr-gcc builds from its assembly source and to the EEPROM
// image of that source; the blinker and the ADC reading run on simavr's
// ATmega16 (whose ports and ADC lie where the AT90S2313's and ATmega163's
// do) with the effect they promise.

#include "support/CompilerRig.h"

#include "platform/Files.h"
#include "support/AvrTools.h"
#include "support/Examples.h"
#include "support/Simavr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using TWords = std::vector<std::uint16_t>;


std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

class Example : public ::testing::TestWithParam<std::string> {
protected:
    // The example compiled in a copy of its folder: the words.
    void Compile()
    {
        E = ReadExample(GetParam());
        std::filesystem::copy(ExamplesFolder() + "/" + GetParam(), Dir.Path(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(C.Load(E.Chip));
        C.OutputType.Type = otIntelHex;
        C.OpenProject(Dir.File(E.Pages.front().FileName));
        ASSERT_EQ(C.Run(), "");
    }

    TExample E;
    TTempDir Dir;
    TCompilerRig C;
};

} // namespace

TEST_P(Example, FilesAreWhatTheSourceWrites)
{
    const TExample e = ReadExample(GetParam());
    const std::string folder = ExamplesFolder() + "/" + GetParam() + "/";
    for (const TExamplePage& page : e.Pages)
        EXPECT_EQ(ReadTextFile(folder + page.FileName), ExamplePageImage(page))
            << page.FileName << " differs from its source: run make_examples";
    EXPECT_EQ(ReadTextFile(folder + ChangeFileExt(e.Pages.front().FileName, ".bld")), ExampleLayoutText(e));
    // Every example tells what it does in a comment text block first.
    EXPECT_EQ(e.Pages.front().Lines.rfind("Y 0 \"// ", 0), 0u);
}

TEST_P(Example, CompilesToTheAssemblersWords)
{
    if (!AvrCompilerFound())
        GTEST_SKIP() << "gcc-avr is not installed";
    Compile();
    const TAvrBuild build = BuildAvr("t.S", ReadTextFile(ExamplesFolder() + "/" + GetParam() + "/" + GetParam() + ".S"),
        Lower(E.Chip), {"-nostartfiles", "-nostdlib"});
    ASSERT_TRUE(build.Ok) << build.Errors;
    EXPECT_EQ(C.Words(), FlashWords(build.Flash));
    const std::int32_t eeprom = C.Model.EEPROM.Highest + 1;
    EXPECT_EQ(std::vector<std::uint8_t>(C.Model.EEPROM.Data.begin(), C.Model.EEPROM.Data.begin() + eeprom),
        build.Eeprom);
    // The images beside the project page, as the environment writes them.
    const std::string base = FormatFiles::ProgramBaseName(Dir.File(E.Pages.front().FileName));
    EXPECT_EQ(ReadTextFile(base + ".hex"), build.Hex);
}

INSTANTIATE_TEST_SUITE_P(Projects, Example, ::testing::ValuesIn(ExampleNames()),
    [](const auto& info) { return info.param; });

namespace {

struct TSimavrRun : ::testing::Test {
    // The example's program image on simavr's ATmega16.
    std::unique_ptr<TSimavr> Run(const std::string& name)
    {
        if (!TSimavr::Available())
            return nullptr;
        const TExample e = ReadExample(name);
        std::filesystem::copy(ExamplesFolder() + "/" + name, Dir.Path(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        EXPECT_TRUE(C.Load(e.Chip));
        C.OpenProject(Dir.File(e.Pages.front().FileName));
        EXPECT_EQ(C.Run(), "");
        auto sim = std::make_unique<TSimavr>("atmega16");
        sim->LoadWords(C.Words());
        return sim;
    }
    TTempDir Dir;
    TCompilerRig C;
};

constexpr std::uint16_t PORTB = 0x38; // data-space address on both chips

} // namespace

TEST_F(TSimavrRun, BlinkerTogglesPB0)
{
    auto sim = Run("Blink");
    if (!sim)
        GTEST_SKIP() << "simavr is not available";
    int changes = 0;
    std::uint8_t last = sim->Data(PORTB);
    while (sim->Cycles() < 200000 && sim->Step()) {
        const std::uint8_t now = sim->Data(PORTB);
        if (now != last) {
            EXPECT_EQ(now ^ last, 1) << "only PB0 changes";
            ++changes;
            last = now;
        }
    }
    // Each half period: 20 times 256 turns of three cycles.
    EXPECT_GE(changes, 8);
    EXPECT_LE(changes, 14);
    EXPECT_EQ(sim->Data(0x37) & 1, 1) << "PB0 is an output";
}

TEST_F(TSimavrRun, AdcReadingShowsTheVoltage)
{
    auto sim = Run("AdcReading");
    if (!sim)
        GTEST_SKIP() << "simavr is not available";
    for (const std::uint32_t millivolts : {1250u, 3750u}) {
        sim->SetAdcInput(0, millivolts);
        const std::uint64_t until = sim->Cycles() + 20000;
        while (sim->Cycles() < until && sim->Step()) {
        }
        // The upper eight bits of the 10-bit result against 5 V.
        EXPECT_NEAR(sim->Data(PORTB), millivolts * 1024 / 5000 / 4, 1) << millivolts;
    }
}
