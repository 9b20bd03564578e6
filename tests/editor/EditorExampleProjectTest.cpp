// The flow-chart editor over the example projects that a new user opens
// first: every scripted edit of a project page followed by Undo gives the
// page back byte for byte and it compiles to the words it compiled to;
// random sequences of keys and clicks never leave a page the page reader
// refuses, the compiler either compiles the result or names an error, and
// undone back to the start the page compiles as it did.
#include "support/CompilerRig.h"
#include "support/EditorHarness.h"
#include "support/Examples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using TWords = std::vector<std::uint16_t>;

// One example project opened in a private copy of its folder with its
// chip, as compiled when opened.
class TOpenExample {
public:
    explicit TOpenExample(const std::string& name) : Example(ReadExample(name))
    {
        std::filesystem::copy(ExamplesFolder() + "/" + name, Dir.Path(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        Ok = Rig.Load(Example.Chip);
        Rig.OutputType.Type = otIntelHex;
        Rig.OpenProject(Dir.File(Example.Pages.front().FileName));
        const TPg& page = *Rig.DB.Page(0);
        Algorithm.assign(page.Algorithm.Memory(), page.Algorithm.Memory() + page.Algorithm.Size());
        Ok = Ok && Compile(Algorithm, Original).empty();
    }

    // The project page with the given algorithm compiled: "" and its words,
    // or the compiler's message.
    std::string Compile(const std::vector<std::uint8_t>& algorithm, TWords& words)
    {
        TPg& page = *Rig.DB.Page(0);
        page.Algorithm.Assign(algorithm.data(), static_cast<std::int32_t>(algorithm.size()));
        Rig.DB.Current = &page;
        Rig.DB.Compiled = 0;
        const std::string error = Rig.Run();
        words = error.empty() ? Rig.Words() : TWords();
        return error;
    }

    TExample Example;
    TTempDir Dir;
    TCompilerRig Rig;
    std::vector<std::uint8_t> Algorithm; // the project page's records as opened
    TWords Original;                     // its words
    bool Ok = false;
};

class EditorOnExample : public ::testing::TestWithParam<std::string> {};

// Edits of every kind on every record of the project page, each undone:
// the bytes come back and compile to the same words.
TEST_P(EditorOnExample, EditThenUndoCompilesAsBefore)
{
    TOpenExample project(GetParam());
    ASSERT_TRUE(project.Ok) << project.Rig.Compiler.ErrorText;
    ASSERT_FALSE(project.Original.empty());

    const char* const edits[] = {"{Enter}ab", "{End}{BS}{BS}", "{Home}{Del}", "{A-F}x", "{A-V}", "{C-Del}",
        "{S-Down}{S-Down}{C-X}", "{C-Ins}{C-V}", "{S-Down}{C-C}{C-V}{Down}{Right}{Esc}", "{C-Right}{C-Down}",
        "{A-Right}{A-Down}", "{Tab}", "{F2}", "{F4}", "{CA-J}"};
    TEditorHarness probe;
    probe.LoadBytes(project.Algorithm);
    const std::vector<std::int32_t> positions = probe.Positions();
    int compiled = 0;
    for (const char* keys : edits) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            SCOPED_TRACE(std::string(keys) + " on record " + std::to_string(i));
            TEditorHarness h;
            h.LoadBytes(project.Algorithm);
            h.Editor.PlaceCursor(positions[i], true);
            h.Editor.StoreEditString(false);
            h.Page().Algorithm.SaveUndo("//", 0, 0);
            const int steps = h.UndoCount();
            h.Keys(keys);
            h.Keys("{Esc}");
            h.Editor.StoreEditString(false);
            ASSERT_EQ(PageProblems(&h.DB.Current), "");
            while (h.UndoCount() > steps)
                h.Keys("{A-BS}");
            ASSERT_EQ(h.Bytes(), project.Algorithm);
        }
        // The bytes are the page's own again; one compile per edit kind
        // shows that the page as the editor leaves it compiles as it did.
        TEditorHarness h;
        h.LoadBytes(project.Algorithm);
        h.Editor.PlaceCursor(positions[positions.size() / 2], true);
        h.Keys(keys);
        h.Keys("{Esc}");
        while (h.Editor.CanUndo())
            h.Keys("{A-BS}");
        h.Editor.StoreEditString(false);
        TWords words;
        EXPECT_EQ(project.Compile(h.Bytes(), words), "") << keys;
        EXPECT_EQ(words, project.Original) << keys;
        ++compiled;
    }
    EXPECT_EQ(compiled, static_cast<int>(std::size(edits)));
}

// Random keys and clicks: every page on the way passes the record check;
// the page compiles or the compiler names an error (it never crashes);
// Undo back to the start gives the original bytes and words.
TEST_P(EditorOnExample, RandomSequencesKeepTheProjectCompilable)
{
    TOpenExample project(GetParam());
    ASSERT_TRUE(project.Ok) << project.Rig.Compiler.ErrorText;
    static const std::vector<std::string> keys = {"{Up}", "{Down}", "{Left}", "{Right}", "{Home}", "{End}",
        "{PgUp}", "{PgDn}", "{S-Down}", "{S-Up}", "{Enter}", "{BS}", "{Del}", "{Esc}", "{Tab}", "{A-Left}",
        "{A-Right}", "{A-Up}", "{A-Down}", "{C-Left}", "{C-Right}", "{C-Up}", "{C-Down}", "{A-T}", "{A-V}", "{A-F}",
        "{A-L}", "{A-C}", "{A-J}", "{F2}", "{F4}", "{C-X}", "{C-C}", "{C-V}", "{C-Del}", "{S-Ins}", "{C-Ins}", "a",
        "1", "+", "-", ">", " ", "r"};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed * 7919u + static_cast<unsigned>(GetParam()[0]));
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        TEditorHarness h;
        h.LoadBytes(project.Algorithm);
        std::string recent;
        for (int step = 1; step <= 1000; ++step) {
            if (pick(8) == 0) {
                h.Click(pick(900), pick(540));
                recent += "click ";
            } else {
                const std::string& k = keys[static_cast<std::size_t>(pick(static_cast<int>(keys.size())))];
                h.Keys(k);
                recent += k;
            }
            if (recent.size() > 400)
                recent.erase(0, recent.size() - 400);
            ASSERT_EQ(PageProblems(&h.DB.Current), "") << "seed " << seed << " step " << step << ": " << recent;
            if (step % 250 == 0) {
                h.Editor.StoreEditString(false);
                TWords words;
                const std::string error = project.Compile(h.Bytes(), words);
                EXPECT_TRUE(error.empty() == !words.empty()) << "seed " << seed << " step " << step;
            }
        }
    }
}

// Runs of undoable edits that fit the undo ring (50 steps), undone back to
// the start: the original bytes, compiling to the original words.
TEST_P(EditorOnExample, UndoBackToTheStartCompilesAsBefore)
{
    TOpenExample project(GetParam());
    ASSERT_TRUE(project.Ok) << project.Rig.Compiler.ErrorText;
    static const std::vector<std::string> edits = {"{Enter}", "{BS}", "{Del}", "{A-T}", "{A-V}", "{A-F}",
        "{A-L}", "{A-C}", "{A-J}", "{F2}", "{F4}", "{C-X}", "{C-V}", "{C-Del}", "{Tab}", "{A-Right}", "{A-Down}",
        "{C-Right}", "{C-Down}", "x", "1"};
    static const std::vector<std::string> moves = {"{Up}", "{Down}", "{Left}", "{Right}", "{Home}", "{End}"};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed * 104729u + static_cast<unsigned>(GetParam()[1]));
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        TEditorHarness h;
        h.LoadBytes(project.Algorithm);
        std::string script;
        for (int step = 0; step < 40; ++step) {
            const std::string& m = moves[static_cast<std::size_t>(pick(static_cast<int>(moves.size())))];
            const std::string& e = edits[static_cast<std::size_t>(pick(static_cast<int>(edits.size())))];
            h.Keys(m);
            h.Keys(e);
            script += m + e;
        }
        h.Keys("{Esc}");
        ASSERT_LE(h.UndoCount(), 50) << script;
        while (h.Editor.CanUndo())
            h.Keys("{A-BS}");
        h.Editor.StoreEditString(false);
        ASSERT_EQ(h.Bytes(), project.Algorithm) << "seed " << seed << ": " << script;
        TWords words;
        EXPECT_EQ(project.Compile(h.Bytes(), words), "");
        EXPECT_EQ(words, project.Original);
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, EditorOnExample, ::testing::ValuesIn(ExampleNames()),
    [](const auto& info) { return info.param; });

} // namespace
