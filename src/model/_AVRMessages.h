#pragma once
// The numbered texts that the compiler, the machine model, the simulator
// and the programmer show about the user's AVR program, the chip and the
// programming run, in English and Russian, and the exception that carries
// one of them to the user. An entry is quoted by its name.
//
// Callers join an entry with values and further entries themselves; the
// entries carry their own blanks, colons and line breaks for that.

#include "platform/SysUtils.h"
#include "platform/UserServices.h"

#include <array>
#include <string>
#include <utility>

// The entries of the numbered table, by what they say. Entries 0, 2, 10
// and 138 to 141 are empty and have no name.
enum TAVRMessage : int {
    avObjectTextExpected = 1,
    avNameOrArrayExpected = 3,
    avRedundantParameter = 4,
    avMustBeFilled = 5,
    avUndeclaredSection = 6,
    avNameExpected = 7,
    avNegativeResult = 8,
    avErrorInExpression = 9,
    avIndexIs = 11,
    avCanBeFromZeroTo = 12,
    avClosingParenthesisExpected = 13,
    avReservedWord = 14,
    avAlreadyDeclaredAs = 15,
    avSRAMAddress = 16,
    avStandardRegisterName = 17,
    avStandardPortName = 18,
    avLengthExpected = 19,
    avEEPROMAddress = 20,
    avOutOfLimit = 21,
    avCanNotLoadInSection = 22,
    avFileNameExpected = 23,
    avFileSizeOutOfLimit = 24,
    avFileNotFound = 25,
    avDataExpected = 26,
    avExpressionOrValueExpected = 27,
    avProgramAddress = 28,
    avValue = 29,
    avAddress = 30,
    avAlreadyOccupied = 31,
    avPreviousMacroNotClosed = 32,
    avLabelAddressInMacro = 33,
    avMacroAlreadyDeclared = 34,
    avRegisterName = 35,
    avPortName = 36,
    avSRAMName = 37,
    avEEPROMName = 38,
    avConstantName = 39,
    avLabelName = 40,
    avLabelBelongsToMacro = 41,
    avLabelNotInCurrentMacro = 42,
    avEndMacroExpected = 43,
    avMacroNotDeclared = 44,
    avByteNumberExpected = 45,
    avByteNumberRange = 46,
    avTooManyImmediates = 47,
    avTooManyRegisters = 48,
    avTooManyPorts = 49,
    avBitIndexExpected = 50,
    avBitIndexRange = 51,
    avTooManyBitIndexes = 52,
    avTemplateNotFound = 53,
    avRegisterIndexIs = 54,
    avConstantIs = 55,
    avAtMost255 = 56,
    avAtMost63 = 57,
    avPortIndexIs = 58,
    avAtMost31Here = 59,
    avZeroOrOne = 60,
    avProgramAddressToo = 61,
    avCanNotSaveFile = 62,
    avFrom16To31Here = 63,
    avVectorTooLong = 64,
    avSkipConditionExpected = 65,
    avUnknownCondition = 66,
    avVectorWithoutAddress = 67,
    avVectorInOtherMacro = 68,
    avCanNotCallMacroHere = 69,
    avTooManyParameters = 70,
    avParameterNumberExpected = 71,
    avParameterInMacroOnly = 72,
    avParameterNumberTooGreat = 73,
    avCanNotLoadFile = 74,
    avFileQuoteOpen = 75,
    avQuoteCloseNotFound = 76,
    avChipTypeUndefined = 77,
    avCanNotEnableProgramming = 78,
    avCanNotWriteByte = 79,
    avToProgramMemoryAt = 80,
    avReadValue = 81,
    avToEEPROMAt = 82,
    avOtherMaker = 83,
    avUnknownChipConnected = 84,
    avConnectedChip = 85,
    avNotSelectedType = 86,
    avCanNotWriteProgramAt = 87,
    avWordToWrite = 88,
    avReadWord = 89,
    avProgramSize = 90,
    avWordsFree = 91,
    avWords = 92,
    avCancelProcess = 93,
    avWritingEEPROM = 94,
    avWritingProgram = 95,
    avCanNotWriteLockBits = 96,
    avIOBitName = 97,
    avBitRegisterNameExpected = 98,
    avDotExpected = 99,
    avIOBitIndexExpected = 100,
    avProgramCounter = 101,
    avStackPointer = 102,
    avBelowStackLimit = 103,
    avOutOfSRAM = 104,
    avOutOfProgram = 105,
    avHardwareStackFull = 106,
    avHardwareStackEmpty = 107,
    avConflictAtPin = 108,
    avTooManyMonitorStopPoints = 109,
    avStandardInterruptName = 110,
    avInterruptLabelInMacro = 111,
    avInterruptNameExpected = 112,
    avUnknownInterruptName = 113,
    avBadFileName = 114,
    avUndeclaredName = 115,
    avUnknownMacroCondition = 116,
    avInt16RegisterExpected = 117,
    avRegisterTypesDiffer = 118,
    avMacroConditionOneByteOnly = 119,
    avTooManySRAMVariables = 120,
    avTooManyEEPROMVariables = 121,
    avOneByteRegisterExpected = 122,
    avDoubleIORegisterAsResult = 123,
    avUnknownMacroOperation = 124,
    avOperandFormatsDiffer = 125,
    avConstantAsResult = 126,
    avCanNotWriteFuseBit = 127,
    avIORegisterNameExpected = 128,
    avStringExpected = 129,
    avQuoteParenthesisExpected = 130,
    avEEPROMDataSize = 131,
    avBytesFree = 132,
    avBytes = 133,
    avSRAMDataSize = 134,
    avRegister16To31Only = 135,
    avRegister16To23Only = 136,
    avEvenRegisterOnly = 137,
};

// Texts of this system that the numbered table has no entry for, in the
// same two languages.
enum TAVRExtra : int {
    // A macro statement whose operand lies in a go-between register that
    // the statement overwrites.
    axGoBetweenOperand,
    // A program word that the simulated core does not decode: the word,
    // then its address, follow each text.
    axUnknownInstruction,
    axAtAddress,
    // A label whose address in the second pass differs from the first; the
    // label's name follows.
    axLabelMoved,
    // The monitor is linked only into chips with SRAM for its stack.
    axMonitorNeedsSRAM,
    // ... and a stack pointer at SPL, through which it reports the stack.
    axMonitorNeedsSPL,
    // A stack pointer edited on a halted chip that leaves the monitor's
    // register frame no room inside the data space: the data space's size
    // follows.
    axMonitorNoFrameRoom,
    // The monitor's link to the PC runs over PB4 to PB7.
    axMonitorNeedsLinkPins,
    // A clock frequency of 0 Hz or below entered in the processor window.
    axClockNotAboveZero,
    // A byte the UART's terminal cannot read as hexadecimal; the text
    // follows.
    axNotHexByte,
    // The monitor link's port can not be opened or claimed: the port's
    // reason follows.
    axMonitorPortUnusable,
    // An object of more than one instruction after a condition that skips
    // the next instruction (no arrow, no target).
    axSkipOverSeveral,
    // The range of a constant that an instruction takes negated (an
    // addition is a subtraction of the negation); follows entry 55 and the
    // value as written.
    axNegatedConstantRange,
    // A chip that has not reported at a stop point within a few seconds of
    // its reset: the first text, the seconds, the second text with the
    // likely causes.
    axMonitorNoReport,
    axMonitorNoReportCauses,
    // A halted chip that has not answered a command of the debugger within
    // a few seconds: the first text, the seconds, the second text with the
    // likely causes.
    axMonitorNoAnswer,
    axMonitorNoAnswerCauses,
    // The status bar while the chip runs to its next stop point.
    axMonitorChipRuns,
    // A stop number the program has no stop point for: the number follows
    // the first text, the second follows it.
    axMonitorUnknownStop,
    axMonitorUnknownStopTail,
    // The state read back after a write differs from what was written: the
    // address follows.
    axMonitorWriteDiffers,
    axCount
};

class TAVRMessages {
public:
    static constexpr int Count = 142;
    using TTable = std::array<std::string, Count>;
    using TExtraTable = std::array<std::string, axCount>;

    TAVRMessages(); // English

    // "E" selects English, "R" Russian; any other letter changes nothing.
    void SetLanguage(char letter);
    // The letter of the current language, for texts kept elsewhere.
    char Language() const { return Letter; }

    // Texts are Windows-1251.
    const std::string& operator[](TAVRMessage id) const { return (*Messages)[static_cast<std::size_t>(id)]; }
    // The whole table, index 0 to Count - 1.
    const TTable& Table() const { return *Messages; }
    // A text beyond the numbered ones, in the current language.
    const std::string& Extra(TAVRExtra id) const { return (*Extras)[static_cast<std::size_t>(id)]; }

private:
    const TTable* Messages;
    const TExtraTable* Extras;
    char Letter = 'E';
};

// An error in the user's program, the chip or the programming run. Creating
// one already beeps and shows its text in the status bar: some callers make
// one only for that and then raise something else.
class EAVRMessage : public Exception {
public:
    EAVRMessage(IUserServices& ui, std::string text) : Exception(std::move(text))
    {
        ui.Beep();
        ui.SetStatusText(Message);
    }
};
