#pragma once
// A debugger over a compiled project with every simulator window made and
// the chip's peripheral models in its machine, the windows clamped to a
// screen of a fixed size.

#include "shell/_IntegerEditorForm.h"
#include "simulator/_ChipModels.h"
#include "simulator/qt/SimulatorForms.h"
#include "simulator/qt/_BaseForm.h"
#include "simulator/qt/_ProcessorForm.h"
#include "simulator/qt/_WTable.h"
#include "support/CompilerRig.h"
#include "support/qt/QtTestApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct TRecordingController : IDebugController {
    void ShowExePoint(std::int32_t objectPosition, TPg*, bool isError) override
    {
        ExePoint = objectPosition;
        Error = isError;
    }
    void SetTraceCommands(bool running) override { Running = running; }
    void SetResetOnlyCommands() override {}
    void SetResetAndStopPointCommands() override {}
    void SetResetAndRunCommands() override {}
    void ScheduleBatches() override {}
    std::int32_t ExePoint = NoObject;
    bool Error = false;
    bool Running = false;
};

struct TWindowsRig : TQtApp {
    // The machine gets the chip's peripheral models, and the windows over
    // them are made, as in the environment.
    explicit TWindowsRig(const char* chip = "AT90S2313") : C(chip)
    {
        Debug.SetModels(Models, &C.Periphery, &C.Chip);
        Forms = std::make_unique<TSimulatorForms>(Debug, Layouts, ValueEditor, C.UI, nullptr, &Models);
        for (std::size_t i = 0; i < DebugWindows().size(); ++i)
            if (auto* form = dynamic_cast<TBaseForm*>(Debug.View(static_cast<TDebugWindow>(i))))
                form->ScreenSize = [] { return TWindowBounds{0, 0, 1280, 1024}; };
    }
    void Compile(const char* lines, const char* rows = "")
    {
        C.SetProject(lines, rows);
        ASSERT_EQ(C.Run(), "");
    }
    TWTable& Table() { return *Forms->Form<TProcessorForm>("ProcessorForm").Table; }
    int RowNamed(const std::string& name)
    {
        for (int i = 0; i < Table().Count(); ++i)
            if (Table().GetTrimmedName(i) == name)
                return i;
        return -1;
    }

    TCompilerRig C;
    TRecordingController Controller;
    TDebug Debug{C.Model, C.Processor, C.UI, C.AVRMessages, Controller};
    TChipModels Models;
    TWindowLayouts Layouts{C.Processor};
    TIntegerEditor ValueEditor{C.XStr, C.UI, C.Messages};
    std::unique_ptr<TSimulatorForms> Forms;
};

