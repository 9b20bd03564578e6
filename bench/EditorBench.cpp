// The flow-chart editor against one frame of a 60 Hz screen (16.7 ms):
// painting a page of 2,000 objects into the screen's back buffer, and a
// whole cycle of one key (the main window's routing, the edit, the command
// states, the repaint) on that page, in the environment's shell.

#include "editor/EditorShell.h"
#include "editor/_Editor.h"
#include "model/_DB.h"
#include "platform/MemorySettings.h"
#include "platform/RecordingUserServices.h"
#include "platform/qt/QtCanvas.h"
#include "shell/ShellCore.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "trelmix_bench";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

// What a window gives the shell: the view, the setter and search dialogs,
// the tabs and the window itself, doing nothing.
class TShell : public IEditorView, public ISetterDialog, public ISearchDialog {
public:
    void RequestRepaint() override {}
    void SetScrollRanges(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void SetCursorShape(TViewCursor) override {}
    void ShowHint(const std::string&) override {}
    bool ComponentExists(const TEObj&) override { return true; }
    bool Edit(TEObj&, bool) override { return false; }
    std::string GetCommentary(const T_PObj&) override { return {}; }
    std::string GetSetterName(std::uint16_t) override { return "Timer 0"; }
    bool Find(std::int32_t&, std::int32_t&, bool&, bool) override { return false; }
};

class TTabs : public ITabControl {
public:
    std::int32_t Count() const override { return Tabs; }
    std::int32_t Add(const std::string&) override { return Tabs++; }
    void Remove(std::int32_t) override { --Tabs; }
    void SetCaption(std::int32_t, const std::string&) override {}
    std::string Caption(std::int32_t) const override { return {}; }
    std::int32_t Selected() const override { return Current; }
    void Select(std::int32_t index) override { Current = index; }

private:
    std::int32_t Tabs = 0, Current = -1;
};

class TWindow : public IMainWindow, public IPrinter {
public:
    TWindowBounds Bounds() const override { return {0, 0, 1280, 900}; }
    void SetBounds(const TWindowBounds&) override {}
    void SetCaption(const std::string&) override {}
    std::int32_t ScreenWidth() const override { return 1920; }
    std::int32_t ScreenHeight() const override { return 1080; }
    bool ExecuteFileDialog(TFileDialog, std::string&) override { return false; }
    void SetProjectDialogFolder(const std::string&) override {}
    IPrinter& Printer() override { return *this; }
    void Close() override {}
    void ShowHelp(const std::string&) override {}
    void ShowAbout() override {}
    void ShowTemplates() override {}
    bool Execute() override { return false; }
    ICanvas* BeginDoc() override { return nullptr; }
    void EndDoc() override {}
};

// A text block, then 200 chains of ten objects, eight chains a band: a
// vertex, fields, a condition whose arrow leads to the next chain's
// vertex, a label, a jump vector, a setter. 2,003 records in all.
void FillPage(TPg*& page)
{
    TEObj o(&page);
    std::int32_t at = 0;
    auto add = [&](char type, std::string text, std::string text2 = {}) {
        o.ObjType = type;
        o.Pos = at;
        o.Text = std::move(text);
        o.Text2 = std::move(text2);
        at += o.Insert();
        o.PathCount = 0;
        o.Dir = 1;
    };
    o.Row = 0;
    add('Y', "Declarations of the benchmark page");
    add('T', "  Counter = r16");
    add('T', "  Limit = 100");
    for (int k = 0; k < 200; ++k) {
        o.Column = static_cast<std::uint8_t>(5 + (k % 8) * 30);
        o.Row = static_cast<std::uint16_t>(5 + (k / 8) * 14);
        add('V', "Chain" + std::to_string(k));
        add('F', "r16 = #h" + std::to_string(k % 100));
        add('F', "PORTB = r16");
        o.PathCount = 2;
        o.Path[0] = 30;
        o.Path[1] = -2;
        add('C', "r16 = " + std::to_string(k), "");
        add('F', "r17 = r17 + 1");
        add('L', "Label" + std::to_string(k));
        o.PathCount = 2;
        o.Path[0] = 0;
        o.Path[1] = 3;
        add('J', {}, "Chain0");
        o.ObjType = 'S';
        o.SetterKind = 1;
        o.PayloadCount = 2;
        add('S', {});
        add('F', "NOP");
        add('F', "rjmp Chain" + std::to_string(k));
    }
}

struct TBench {
    TBench()
    {
        App();
        Core = std::make_unique<TShellCore>(TShellPlatform{UI, Settings, Buffer.Canvas(), Tabs, Window, Shell, &Shell});
        Core->Editor.SetView(&Shell);
        Core->DB.AddPage(0);
        FillPage(Core->DB.Current);
        Core->Controller.PageOpened();
        Core->Editor.Reset();
        Core->Controller.UpdateCommands();
        Editor = &Core->Editor;
        Input = &Core->Routing;
        DB = &Core->DB;
    }

    TRecordingUserServices UI;
    TMemorySettings Settings;
    TImageCanvas Buffer{1280, 900};
    TShell Shell;
    TTabs Tabs;
    TWindow Window;
    std::unique_ptr<TShellCore> Core;
    TEditor* Editor = nullptr;
    TCommandRouting* Input = nullptr;
    TDB* DB = nullptr;
};

// The whole picture of a 1280 x 900 view, with the view at the top of the
// page or in its middle.
void BM_PaintPage(benchmark::State& state)
{
    TBench b;
    b.DB->Current->Algorithm.ViewRow = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        b.Editor->PaintView(b.Buffer.Canvas());
        benchmark::DoNotOptimize(b.Buffer.Image().constBits());
    }
    state.counters["objects"] = 2003;
}
BENCHMARK(BM_PaintPage)->Arg(0)->Arg(170)->Unit(benchmark::kMillisecond);

// One key from its routing to the repainted picture, on a field in the
// middle of the page: a typed character (then Backspace, so the text stays
// short), a cursor move, and Enter, which inserts a field and re-routes the
// page's arrows (taken back by Undo outside the measurement).
void BM_KeyCycle(benchmark::State& state)
{
    TBench b;
    for (int i = 0; i < 100; ++i) // chain 99, with a screen full of objects around it
        b.Input->KeyDown(VK_NEXT, 0);
    b.Input->KeyDown(VK_DOWN, 0);
    const int kind = static_cast<int>(state.range(0));
    bool odd = false;
    for (auto _ : state) {
        switch (kind) {
        case 0:
            if (odd)
                b.Input->KeyDown(VK_BACK, 0);
            else
                b.Input->KeyPress('x');
            break;
        case 1:
            b.Input->KeyDown(odd ? VK_UP : VK_DOWN, 0);
            break;
        default:
            b.Input->KeyDown(VK_RETURN, 0);
            break;
        }
        b.Editor->PaintView(b.Buffer.Canvas());
        benchmark::DoNotOptimize(b.Buffer.Image().constBits());
        odd = !odd;
        if (kind == 2) {
            state.PauseTiming();
            b.Input->KeyDown(VK_BACK, ssAlt);
            state.ResumeTiming();
        }
    }
    state.SetLabel(kind == 0 ? "typed character" : kind == 1 ? "cursor move" : "Enter: insert a field");
}
BENCHMARK(BM_KeyCycle)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
