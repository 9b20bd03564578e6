#pragma once
// The compiler with everything it works with, wired as the environment
// wires it: the chip store hands a loaded chip to the template store, the
// peripheral descriptions, the setter and the compiler; the machine model
// and its cursor follow the document's current page; the data table, the
// link web and the driver work on the document. The shell's services are
// recording fakes, so a whole compile runs headless.
//
// For the parts: Declare() states text-block lines in a second pass as the
// compiler would see them, Words() reads the program image back,
// CompileSetters() runs setter payloads through the template matcher.
// For the driver: SetProject() and AddPageFile() make a project in a
// private folder (OpenProject() opens one from its file), Run() compiles
// it and tells the outcome.

#include "../../bench/CompileRun.h"
#include "chip/_GeneratorChipFiles.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "support/TempDir.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The shell's services as recordings.
struct TRecordingChooser : IChipChooser {
    void Execute() override
    {
        ++Runs;
        if (OnExecute)
            OnExecute();
    }
    bool Cancelled() const override { return Cancel; }
    int Runs = 0;
    bool Cancel = true;
    std::function<void()> OnExecute;
};

struct TErrorPlaceRecord {
    TPg* Page = nullptr;
    bool InAlgorithm = false;
    std::int32_t DataSection = 0;
    bool InSecondText = false;
    std::int32_t Column = 0;
    std::int32_t ObjectPosition = 0;
};

struct TRecordingErrorPlace : IErrorPlace {
    void ShowErrorPlace(TPg* page, bool inAlgorithm, std::int32_t dataSection, bool inSecondText,
        std::int32_t column, std::int32_t objectPosition) override
    {
        Places.push_back({page, inAlgorithm, dataSection, inSecondText, column, objectPosition});
    }
    std::vector<TErrorPlaceRecord> Places;
};

struct TRecordingProgress : ICompileProgress {
    void Start() override { Step("Start"); }
    void HalfDone() override { Step("HalfDone"); }
    void Finish() override { Step("Finish"); }
    void Step(const char* name)
    {
        Steps.emplace_back(name);
        if (OnStep)
            OnStep(name);
    }
    std::vector<std::string> Steps;
    std::function<void(const std::string&)> OnStep;
};

// The wiring is the development runners' (bench/CompileRun.h); the rig
// adds chips from the build or from text bases and the recording services.
class TCompilerRig : public TCompileRun {
public:
    // No chip; Load() or LoadText() selects one.
    TCompilerRig();
    // A chip of data/chips/ from the chip description the build made.
    explicit TCompilerRig(const std::string& chip);
    ~TCompilerRig();
    TCompilerRig(const TCompilerRig&) = delete;
    TCompilerRig& operator=(const TCompilerRig&) = delete;

    bool Load(const std::string& name);
    // A chip from a text base.
    bool LoadText(const std::string& name, const std::string& textBase);
    bool Loaded() const { return !Chip.GetName().empty(); }

    // ---- the parts, in a second pass

    // Text-block lines, one a line (UTF-8); each must compile.
    void Declare(std::string_view lines);
    // The program image from a word address to the highest word placed.
    std::vector<std::uint16_t> Words(std::int32_t from = 0) const;
    // The words the template matcher emits for setter payloads, one object
    // after the other from address 0.
    std::vector<std::uint16_t> CompileSetters(const std::vector<TSetterPayload>& objects);
    std::vector<std::uint16_t> CompileSetters(const TSetterPayload& payload)
    {
        return CompileSetters(std::vector<TSetterPayload>{payload});
    }

    // ---- the driver

    // The project page in page-builder lines (and its data rows in the
    // data-block notation), as file name in the rig's folder; the document
    // emptied first. Not written to disk: the compile works on the open
    // page.
    TPg& SetProject(std::string_view lines, std::string_view rows = "", const std::string& name = "Main.alp");
    // Which record (0-based) of a page starts at a position; -1 when none.
    static int RecordIndex(TPg* page, std::int32_t position);
    // A page file in the rig's folder, for "Compile:" lines.
    void AddPageFile(const std::string& name, std::string_view lines, std::string_view rows = "");
    // Compiles: "" on success, else the message of the error (UTF-8).
    std::string Run(bool withMonitor = false);
    // The last error place shown; null when none was.
    const TErrorPlaceRecord* Place() const { return ErrorPlace.Places.empty() ? nullptr : &ErrorPlace.Places.back(); }
    // The page an error place points at, by its file name without folder.
    std::string PlacePage() const;
    std::string File(const std::string& name) const { return Folder.File(name); }

    TRecordingChooser Chooser;
    TRecordingErrorPlace ErrorPlace;
    TRecordingProgress Progress;
    TTempDir Folder;
};

// The statements as the setter hands them to the matcher.
class TRecordingStatements : public ISetterStatements {
public:
    void CompileStatement(std::string_view statement) override { Statements.emplace_back(statement); }
    std::vector<std::string> Statements;
};

// n payload bytes: the head, then zeros.
inline std::vector<std::uint8_t> Zeros(std::size_t n, std::initializer_list<std::uint8_t> head = {})
{
    std::vector<std::uint8_t> bytes(head);
    bytes.resize(n, 0);
    return bytes;
}

// A Windows-1251 text of the core as UTF-8, for comparisons.
inline std::string Utf8(const std::string& cp1251)
{
    return Cp1251ToUtf8(cp1251);
}
