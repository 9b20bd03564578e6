#pragma once
// One of the shipped chips (its chip description from the build's program
// folder) with everything the compiler's parts work on: the machine model,
// the scanner, the evaluator, the data lists, the template matcher and the
// text-block declarations, in the second pass (values computed), with the
// program image, the names and the EEPROM image as a new pass has them.
//
// Declare() states declarations as text-block lines; Words() reads the
// program image back.

#include "chip/_Chip.h"
#include "chip/_WComponents.h"
#include "compiler/_Cliche.h"
#include "compiler/_Compiler.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_DataLine.h"
#include "model/_Expression.h"
#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "platform/RecordingUserServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

struct TChipCompiler {
    explicit TChipCompiler(const std::string& chip)
    {
        Chip.AddListener(Cliche);
        Chip.LoadFromFile(chip);
        Expression.SetResolver(&Model);
        Expression.Pass = 1;
        Model.Clear();
    }
    TChipCompiler(const TChipCompiler&) = delete;
    TChipCompiler& operator=(const TChipCompiler&) = delete;

    bool Loaded() const { return !Chip.GetName().empty(); }

    // Text-block lines, one a line (UTF-8); each must compile.
    void Declare(std::string_view lines)
    {
        std::istringstream in{std::string(lines)};
        for (std::string line; std::getline(in, line);)
            Compiler.CompileText(Utf8ToCp1251(line));
        Compiler.Section = TCompiler::scProgram;
    }

    std::vector<std::uint16_t> Words(std::int32_t from = 0) const
    {
        const std::int32_t end = Model.Pgm.Highest + 1;
        if (end <= from)
            return {};
        return {Model.Pgm.Words.begin() + from, Model.Pgm.Words.begin() + end};
    }

    TRecordingUserServices UI;
    TAVRMessages AVR;
    TAlgorithmMessages Messages;
    TXStr XStr{UI, Messages};
    TExpression Expression{XStr, UI, Messages};
    TDataLine DataLine{XStr, Expression, UI, Messages};
    TWComponents Model{UI, AVR};
    TCliche Cliche{UI, AVR, Messages, XStr, Expression, Model};
    TChip Chip{UI, AVR, &Model};
    TCompiler Compiler{UI, AVR, Messages, XStr, Expression, DataLine, Model, Cliche};
};
