#pragma once
// The template matcher and word emitter. A statement in the user's free
// notation ("r16 -> PORTB", "5 -> r20", "PB3 = 1") is reduced to its
// operand signature, a short text in which every operand stands as a
// letter code ("R->P", "#->R", "P.=#"); the signature is looked up in the
// selected chip's instruction templates, and the first template whose
// pattern equals it (letter case ignored) gives the opcode and the option
// letters by which the statement's operands are folded into it. The words
// go into the program image, each linked to the object being compiled.
//
// Signature codes: "R" a working register, "#" a constant (an expression),
// "P" an I/O register, "P." a named I/O bit, "." a bit index (a dot and an
// expression), "VAR" an SRAM variable, "EEVAR" an EEPROM variable, "F" a
// format (":Int8" to ":DWord"). Reserved words are kept as written, blanks
// are dropped, every other character is kept, and a word that is no operand
// is kept whole.
//
// The chip's templates decide which instruction a statement becomes, so the
// template order of the chip description is its priority.

#include "chip/_Chip.h"
#include "chip/_ClicheOptions.h"
#include "chip/_WComponents.h"
#include "model/_AVRMessages.h"
#include "model/_AlgorithmMessages.h"
#include "model/_Expression.h"
#include "model/_NameIndex.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// The parse state of one statement, cleared by every parse. The macro layer
// reads it as well. Text positions are scanner positions in the statement.

struct TClicheRegister {
    std::int32_t Index = -1; // register number; -1 when unset
    std::int32_t Size = 0;   // bytes: 1 for "r"+number, the declared size for a name
    std::int32_t Start = 0;  // where the operand starts
    std::int32_t End = 0;    // where it ends (the position after it)
    // The signature's length when the operand was added: the index of its
    // "R" in the signature.
    std::int32_t SignatureLength = 0;
};

struct TClichePort {
    std::int32_t Index = -1; // I/O register number; -1 when unset
    std::int32_t Size = 0;   // 1, or 2 for a 16-bit pair
    bool FromBit = false;    // it came from a named I/O bit
};

struct TClicheVariable {
    std::uint32_t Address = 0;
    std::uint32_t Size = 0; // the declared element size in bytes
};

struct TClicheState {
    std::string Signature;

    std::array<TClicheRegister, 2> Registers{};
    std::int32_t RegisterCount = 0;

    std::array<std::int64_t, 2> Constants{};
    std::int32_t ConstantCount = 0;
    // Where the last constant starts; the statement's start while it has
    // none.
    std::int32_t ConstantPosition = 0;

    std::array<TClichePort, 2> Ports{};
    std::int32_t PortCount = 0;
    std::int32_t PortPosition = 0; // after the last I/O operand

    std::int32_t BitIndex = -1; // -1 when none
    std::int32_t BitPosition = 0;

    std::array<TClicheVariable, 2> SRAMVariables{};
    std::int32_t SRAMCount = 0;
    std::array<TClicheVariable, 2> EEPROMVariables{};
    std::int32_t EEPROMCount = 0;

    std::array<std::int32_t, 2> Formats{}; // 1 to 4 bytes
    std::int32_t FormatCount = 0;

    // Where the statement starts (after its leading blanks).
    std::int32_t Start = 0;

    // Every field back to its unset value; the signature keeps its storage.
    void Clear();
};

// ---------------------------------------------------------------------------

// Hears every statement the macro layer generates, just before it is
// compiled: its text, the list it is compiled from (empty: the operations),
// the program address it goes to and the default constant then in force.
// Tests record the texts through it.
class IMacroRecorder {
public:
    virtual ~IMacroRecorder() = default;
    virtual void Generated(const std::string& text, std::string_view kind, std::int32_t address,
        std::int32_t defaultConstant) = 0;
};

class TClicheMacro;

// ---------------------------------------------------------------------------

class TCliche : public IChipListener {
public:
    // The 31 reserved words, in their table order (the machine model's name
    // check refuses the same words).
    static constexpr const std::array<std::string_view, 31>& ReservedWords = TWComponents::ReservedWords;

    // The list kind texts; any other text selects the operations.
    static constexpr std::string_view ConditionsKind = "C";
    static constexpr std::string_view SkipsKind = "Skip";
    static constexpr std::string_view InvertedSkipsKind = "ISkip";

    // xstr: the shared scanner; expression: the evaluator on it, whose pass
    // number is the compiler's (0 first pass, 1 second); model: the machine
    // model, whose cursor's position links every word to its object.
    TCliche(IUserServices& ui, const TAVRMessages& avrMessages, const TAlgorithmMessages& messages, TXStr& xstr,
        TExpression& expression, TWComponents& model);
    TCliche(const TCliche&) = delete;
    TCliche& operator=(const TCliche&) = delete;

    // The chip loader hands over the four lists (operations, "C", "Skip",
    // "ISkip") at every load, the empty lists after a failed one.
    void SetTemplates(const TChipTemplates& templates) override;

    // The list a kind text selects (compared exactly).
    const TChipTemplateList& List(std::string_view kind) const;

    // Classifies the statement and emits the first template of the kind's
    // list whose pattern equals its signature: that template's answer (false
    // when it declines). False when no pattern equals the signature. Errors
    // in the statement raise EAVRMessage or ELineMessage with the scanner at
    // their place.
    bool CompileTemplate(std::string_view statement, std::string_view kind);
    // Puts the scanner on the statement and fills State.
    void ParseOperation(std::string_view statement);
    // Folds the parsed operands into the template's opcode and emits the
    // word or words; false, with nothing stored, when the template declines.
    bool EmitTemplate(const TChipTemplate& entry);

    // The signature equals the pattern, letter case ignored.
    static bool SamePattern(std::string_view pattern, std::string_view signature);

    // The macro layer (_ClicheMacro.cpp): an operation or a comparison on
    // operands of one to four bytes, rewritten into one-byte statements of
    // the notation and compiled through the templates. A condition branches
    // to the default constant; with longBranch over an RJMP, so that it
    // reaches the whole program. Errors raise EAVRMessage or ELineMessage
    // with the scanner on the statement.
    void CompileMacroOperation(std::string_view statement);
    void CompileMacroCondition(std::string_view statement, bool longBranch);
    // Null, or the seam that hears every generated statement.
    IMacroRecorder* Recorder = nullptr;

    // The instructions emitted so far, every one counted once (a macro
    // statement's each); the compiler tells by the difference how many an
    // object made.
    std::uint64_t Instructions = 0;

    // The four lists, indexed by TTemplateKind.
    const TChipTemplates& Templates() const { return TemplateLists; }
    TClicheState State;
    // Stands for constant 0 when a statement has no constant: the branch
    // target that conditions, jump vectors and the macro layer set before
    // compiling. Only overwritten, never cleared.
    std::int32_t DefaultConstant = -1;

private:
    friend class TClicheMacro;

    // The list of a kind text, and its patterns (letter case ignored) ->
    // the index of the first template with that pattern.
    TTemplateKind KindOf(std::string_view kind) const;
    TChipTemplates TemplateLists;
    std::array<TNameIndex, 4> PatternIndex;

    // No operand can start with the character, followed by next: it is
    // copied into the signature as it stands.
    bool PlainCharacter(char c, char next) const;
    bool ParseReservedWord();
    // "VAR" or "EEVAR" typed as a word, at start.
    [[noreturn]] void FailAtVariableCode(std::int32_t start, std::size_t length);
    bool ParseConstant();
    bool ParseRegister();
    bool ParseSRAMVariable();
    bool ParseEEPROMVariable();
    bool ParsePort();
    bool ParseIOBit();
    bool ParseBitIndex();
    bool ParseFormat();
    void CopyCharacters();
    void CheckLoneLetter();

    // An 8-bit immediate: -128 to 255.
    void CheckByte(std::int64_t value);
    [[noreturn]] void Fail(std::string text);
    [[noreturn]] void FailAt(std::int32_t position, std::string text);
    void Emit(std::uint32_t word);

    // The statement's last item was an operand (a bit index or format
    // included), blanks aside.
    bool OperandBefore = false;

    IUserServices& UI;
    const TAVRMessages& AVRMessages;
    const TAlgorithmMessages& Messages;
    TXStr& XStr;
    TExpression& Expression;
    TWComponents& Model;
};
