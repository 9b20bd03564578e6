#pragma once
// The document, scanner, expression, data-table and shell messages in
// English and Russian, quoted by the names of their entries, and the two
// caption pairs of the menu commands that toggle an object's disabled and
// macro flags.

#include <array>
#include <string>

// The entries of the numbered table, by what they say. Entries 39 and 40
// are empty and have no name.
enum TAlgorithmMessage : int {
    alObjectTooLong = 0,
    alCanNotGetMemory = 1,
    alCanNotSaveFile = 2,
    alCanNotOpenFile = 3,
    alCanNotReadFile = 4,
    alAlgorithmModified = 5,
    alSearchText = 6,
    alSearchNotFound = 7,
    alBadFileVersion = 8,
    alCompiled = 9,
    alProgramRunning = 10,
    alValueOutOfRange = 11,
    alClosingParenthesisExpected = 12,
    alFile = 13,
    alNotFound = 14,
    alErrorInFile = 15,
    alDataExpected = 16,
    alOutOfMemory = 17,
    alParenthesesExpected = 18,
    alCompileCanceled = 19,
    alRedundantParenthesis = 20,
    alByteNumberExpected = 21,
    alByteNumberRange = 22,
    alCloseProject = 23,
    alIntSizeExpected = 24,
    alCanNotDefineConstant = 25,
    alOneByteFormatExpected = 26,
    alValueExpected = 27,
    alNameExpected = 28,
    alBadSetterType = 29,
    alNoComponent = 30,
    alUninstallQuestion = 31,
    alCancelUninstall = 32,
    alUninstallNow = 33,
    alUninstalled = 34,
    alExpected = 35,
    alFormatDeclarationExpected = 36,
    alTooManyFormatDeclarations = 37,
    alOperationNotCreated = 38,
};

// Texts of this system that the numbered table has no entry for, in the
// same two languages.
enum TAlgorithmExtra : int {
    // A page was read but its backup copy could not be written; the
    // backup's quoted name follows, then amBackupNotWrittenEnd.
    amBackupNotWritten,
    amBackupNotWrittenEnd,
    // The question before a file that someone else has changed since it
    // was read is overwritten: the quoted name between the two.
    amChangedOnDisk,
    amChangedOnDiskEnd,
    // The box of writes that failed at exit: the layout file's quoted
    // name between the two, then why; the settings, then why.
    amLayoutNotWritten,
    amLayoutNotWrittenEnd,
    amSettingsNotWritten,
    amCount
};

class TAlgorithmMessages {
public:
    static constexpr int Count = 41;
    using TTable = std::array<std::string, Count>;
    using TPair = std::array<std::string, 2>;
    using TExtraTable = std::array<std::string, amCount>;

    TAlgorithmMessages(); // English

    // "E" selects English, "R" Russian; any other letter changes nothing.
    void SetLanguage(char letter);
    char Language() const { return Letter; }

    // Texts are Windows-1251.
    const std::string& operator[](TAlgorithmMessage id) const { return (*Messages)[static_cast<std::size_t>(id)]; }
    // The whole table, index 0 to Count - 1.
    const TTable& Table() const { return *Messages; }
    const TPair& EnableCaptions() const { return *Enable; }
    const TPair& MacroCaptions() const { return *Macro; }
    // A text beyond the numbered ones, in the current language.
    const std::string& Extra(TAlgorithmExtra id) const { return (*Extras)[static_cast<std::size_t>(id)]; }

private:
    const TTable* Messages;
    const TPair* Enable;
    const TPair* Macro;
    const TExtraTable* Extras;
    char Letter = 'E';
};
