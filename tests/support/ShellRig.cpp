/*
 * Stands in for a main window so that tests can drive the shell's core. The rig wires its fakes
 * into one TShellCore; a test writes a page file, opens it through the controller and sends keys
 * through the routing. What the shell did is then read from the fakes' public fields and the
 * recorded calls. The core is given references and pointers to the rig's members, so it is
 * destroyed before them.
 */
#include "support/ShellRig.h"

#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/SysUtils.h"
#include "support/PageBuilder.h"

#include <algorithm>
#include <map>
#include <stdexcept>

// ---------------------------------------------------------------- tabs

std::int32_t TFakeTabs::Add(const std::string& caption)
{
    Captions.push_back(caption);
    return Count() - 1;
}

void TFakeTabs::Remove(std::int32_t index)
{
    if (index < 0 || index >= Count())
        return;
    Captions.erase(Captions.begin() + index);
    // Current changes only when it falls off the end: with tabs 0 to 2 and Current 2, removing one
    // gives 1; removing the sole tab gives -1.
    if (Current >= Count())
        Current = Count() - 1;
}

void TFakeTabs::SetCaption(std::int32_t index, const std::string& caption)
{
    if (index >= 0 && index < Count())
        Captions[static_cast<std::size_t>(index)] = caption;
}

std::string TFakeTabs::Caption(std::int32_t index) const
{
    return index >= 0 && index < Count() ? Captions[static_cast<std::size_t>(index)] : std::string();
}

void TFakeTabs::Select(std::int32_t index) { Current = index >= 0 && index < Count() ? index : -1; }

// ---------------------------------------------------------------- window

bool TFakeWindow::ExecuteFileDialog(TFileDialog dialog, std::string& name)
{
    // Recorded before the answer overwrites name, so Preset keeps the name the shell proposed.
    Dialogs.push_back({dialog, name});
    if (Answers.empty())
        return false;
    // Copied, because pop_front() destroys the queued element. On Cancel name stays as it was.
    const std::optional<std::string> answer = Answers.front();
    Answers.pop_front();
    if (!answer)
        return false;
    name = *answer;
    return true;
}

// ---------------------------------------------------------------- operations

void TRecordingOperations::Call(const std::string& name)
{
    Calls.push_back(name);
    // The whole recorded text must match, argument included: "RunProgrammer" does not stop
    // "RunProgrammer monitor". The call is already in Calls when it raises.
    if (std::find(Throws.begin(), Throws.end(), name) != Throws.end())
        throw EAbort();
}

void TRecordingOperations::ReadProjectOptions(const std::vector<std::string>& lines, std::size_t& at)
{
    Call("ReadProjectOptions");
    if (at >= lines.size() || lines[at] != "<project options>")
        throw EDamagedFile("no project options");
    // Steps over the one line WriteProjectOptions() adds; on damage the position is left
    // unchanged.
    ++at;
}

// ---------------------------------------------------------------- rig

TShellRig::TShellRig(bool withFakeOperations, std::int32_t width, std::int32_t height) : Canvas(width, height, 96)
{
    Make(withFakeOperations, Canvas);
}

TShellRig::TShellRig(bool withFakeOperations, ICanvas& screen) { Make(withFakeOperations, screen); }

void TShellRig::Make(bool withFakeOperations, ICanvas& screen)
{
    // The chip descriptions the build made.
    SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
    Core = std::make_unique<TShellCore>(TShellPlatform{UI, Settings, screen, Tabs, Window, Dialogs, &Dialogs, &Options,
        &Options, withFakeOperations ? &FakeOperations : nullptr});
    Core->Editor.SetView(&Dialogs);
}

TShellRig::~TShellRig()
{
    // The core goes while the program folder is still set; that setting lives outside the rig and
    // would otherwise outlast it.
    Core.reset();
    SetProgramFolderForTests("");
}

std::string TShellRig::Page(const std::string& name, std::string_view lines)
{
    TPg page(Ctx);
    const std::vector<std::uint8_t> records = BuildRecords(lines);
    page.Algorithm.Assign(records.data(), static_cast<std::int32_t>(records.size()));
    page.Version = 3;
    page.FileName = File(name);
    page.SaveToFile(TShellCore::Signature());
    return page.FileName;
}

void TShellRig::Open(const std::string& path)
{
    // Queued first, since a file dialog with no answer left counts as cancelled.
    Window.Answers.push_back(path);
    Core->Controller.Open();
}

void TShellRig::New() { Core->Controller.NewProject(); }

TPg* TShellRig::TabPage(std::int32_t tab) const
{
    // LastIndex() is itself a valid index, hence <=.
    for (std::int32_t i = 0; i <= Core->DB.LastIndex(); ++i)
        if (Core->DB.Page(i)->TabIndex == tab)
            return Core->DB.Page(i);
    return nullptr;
}

void TShellRig::Keys(std::string_view script)
{
    RunKeyScript(
        script,
        [this](const TKeyStroke& k) {
            Core->Routing.KeyDown(k.Key, k.Shift);
            if (k.Key == VK_TAB)
                Core->Routing.KeyUp(k.Key, k.Shift);
        },
        [this](char c) {
            // A letter or digit is a key first, as the window takes it.
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            bool taken = false;
            // 'a' (97) becomes key 65 without shift, 'A' is key 65 with ssShift, and digits keep
            // their code. KeyPress follows only if KeyDown did not take the key, so one character
            // never acts twice.
            if (letter)
                taken = Core->Routing.KeyDown(static_cast<TKey>(c >= 'a' && c <= 'z' ? c - 32 : c),
                    (c >= 'A' && c <= 'Z') ? TShiftState(ssShift) : TShiftState(0));
            if (!taken)
                Core->Routing.KeyPress(c);
        });
}

std::vector<std::string> BoxTexts(const TRecordingUserServices& ui)
{
    std::vector<std::string> texts;
    for (const auto& b : ui.Boxes)
        texts.push_back(Cp1251ToUtf8(b.Text));
    return texts;
}
