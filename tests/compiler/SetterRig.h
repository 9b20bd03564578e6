#pragma once
// The setter with everything it works with, wired as the environment wires
// it: the chip store hands a loaded chip to the template store, the
// peripheral descriptions and the setter; the template matcher compiles
// into the machine model's program image.

#include "chip/_Chip.h"
#include "chip/_GeneratorChipFiles.h"
#include "chip/_Periphery.h"
#include "chip/_ProcessorState.h"
#include "chip/_WComponents.h"
#include "compiler/_AVRSetter.h"
#include "compiler/_Cliche.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_Expression.h"
#include "model/_XStr.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/RecordingUserServices.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct TSetterRig {
    TSetterRig()
    {
        Expression.SetResolver(&Model);
        Expression.Pass = 1;
        Chip.AddListener(Cliche);
        Chip.AddListener(Periphery);
        Chip.AddListener(Setter);
    }
    ~TSetterRig() { SetProgramFolderForTests(""); }
    TSetterRig(const TSetterRig&) = delete;
    TSetterRig& operator=(const TSetterRig&) = delete;

    // A chip of data/chips/ from the chip description the build made.
    bool Load(const std::string& name)
    {
        SetProgramFolderForTests(TRELMIX_PROGRAM_DIR);
        Chip.LoadFromFile(name);
        return Chip.GetName() == name;
    }
    // A chip from a text base.
    bool LoadText(const std::string& name, const std::string& textBase)
    {
        TRecordingUserServices generatorUI;
        const std::string bytes = TGeneratorChipFiles(generatorUI).Convert(textBase);
        Chip.LoadFromImage(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), name + ".Chp");
        return Chip.GetName() == name;
    }

    // The words the template matcher emits for the setter objects' statements,
    // one object after the other from address 0.
    std::vector<std::uint16_t> Compile(const std::vector<TSetterPayload>& objects)
    {
        Model.Clear();
        TClicheSetterStatements sink(UI, AVRMessages, Cliche);
        for (const TSetterPayload& payload : objects)
            Setter.CompileSetter(payload, sink);
        return {Model.Pgm.Words.begin(), Model.Pgm.Words.begin() + Model.Pgm.Address};
    }
    std::vector<std::uint16_t> Compile(const TSetterPayload& payload)
    {
        return Compile(std::vector<TSetterPayload>{payload});
    }

    TRecordingUserServices UI;
    TAVRMessages AVRMessages;
    TAlgorithmMessages Messages;
    TXStr XStr{UI, Messages};
    TExpression Expression{XStr, UI, Messages};
    TWComponents Model{UI, AVRMessages};
    TChip Chip{UI, AVRMessages, &Model};
    TPeripherialComponents Periphery{UI, Model};
    TProcessorState Processor;
    TAVRSetter Setter{UI, Messages, XStr, Model, Periphery, Processor};
    TCliche Cliche{UI, AVRMessages, Messages, XStr, Expression, Model};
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
