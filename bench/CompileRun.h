#pragma once
// The compiler wired as the environment wires it, without a window: the
// chip store hands a loaded chip to the template store, the peripheral
// descriptions, the setter and the compiler; the document, the reading of
// the data tables, the link web and the driver work on the project's pages. The
// development runners (compilerun, the compile benchmark) use it.

#include "chip/_Chip.h"
#include "chip/_Periphery.h"
#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "compiler/_AVRDataTableCompiler.h"
#include "compiler/_AVRSetter.h"
#include "compiler/_Cliche.h"
#include "compiler/_Compiler.h"
#include "compiler/_FormatFiles.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "model/_DataLine.h"
#include "model/_DataTableReader.h"
#include "model/_Expression.h"
#include "model/_Web.h"
#include "model/_XStr.h"
#include "platform/Files.h"
#include "platform/RecordingUserServices.h"

#include <string>
#include <vector>

// Where the compile stopped.
struct TErrorPlaceNote : IErrorPlace {
    void ShowErrorPlace(TPg* page, bool inAlgorithm, std::int32_t dataSection, bool /*inSecondText*/,
        std::int32_t column, std::int32_t objectPosition) override
    {
        Shown = true;
        Page = page;
        InAlgorithm = inAlgorithm;
        Section = dataSection;
        Column = column;
        Position = objectPosition;
    }
    bool Shown = false;
    TPg* Page = nullptr;
    bool InAlgorithm = true;
    std::int32_t Section = 0;
    std::int32_t Column = 0;
    std::int32_t Position = 0;
};

struct TCompileRun {
    TCompileRun()
    {
        Expression.SetResolver(&Model);
        Chip.AddListener(Cliche);
        Chip.AddListener(Periphery);
        Chip.AddListener(Setter);
        Chip.AddListener(Compiler);
        Compiler.SetErrorPlace(&Place);
        DB.SetSignature("Varkoda for AVR. Version 3.2");
    }
    TCompileRun(const TCompileRun&) = delete;
    TCompileRun& operator=(const TCompileRun&) = delete;

    // The project page read as the environment reads it, the document
    // emptied first. EInOutError or EDamagedFile when it can not be read.
    void OpenProject(const std::string& path)
    {
        DB.Clear();
        DB.AddPage(0);
        DB.Current->LoadFromFile(path);
        DB.Upgrade();
        DB.Compiled = 0;
    }

    // The project page read from its file without the backup copy that
    // opening a page in the environment leaves (the benchmark's read).
    void ReadProject(const std::string& path)
    {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
        DB.Clear();
        DB.AddPage(0);
        DB.Current->FileName = path;
        DB.Current->LoadFromImage(bytes.data(), bytes.size());
        DB.Upgrade();
        DB.Compiled = 0;
    }

    TRecordingUserServices UI;
    TAlgorithmMessages Messages;
    TModelContext Ctx{UI, Messages};
    TAVRMessages AVRMessages;
    TDB DB{Ctx};
    TXStr XStr{UI, Messages};
    TExpression Expression{XStr, UI, Messages};
    TDataLine DataLine{XStr, Expression, UI, Messages};
    TWComponents Model{UI, AVRMessages, &DB.Current};
    TCliche Cliche{UI, AVRMessages, Messages, XStr, Expression, Model};
    TChip Chip{UI, AVRMessages, &Model};
    TPeripherialComponents Periphery{UI, Model};
    TProcessorState Processor;
    TAVRSetter Setter{UI, Messages, XStr, Model, Periphery, Processor};
    TDataTableReader DataTableReader{Ctx, DB, XStr, Expression, DataLine};
    TAVRDataTableCompiler DataTableCompiler{DataTableReader, DB, Model, XStr, Expression, DataLine, UI, AVRMessages,
        Messages};
    TWeb Web{&DB.Current};
    TFixedOutputType OutputType{otIntelHex};
    TCompiler Compiler{{UI, AVRMessages, Messages, XStr, Expression, DataLine, Model, Cliche, DB, Web,
        DataTableReader, DataTableCompiler, Setter, Chip, OutputType}};
    TErrorPlaceNote Place;
};
