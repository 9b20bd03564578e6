#pragma once
// The document, scanner, expression, data-table and shell messages in
// English and Russian, quoted by index, and the two caption pairs of the
// menu commands that toggle an object's disabled and macro flags.

#include <array>
#include <string>

// Texts of this system that the numbered table has no entry for, in the
// same two languages.
enum TAlgorithmExtra : int {
    // A page was read but its backup copy could not be written; the
    // backup's quoted name follows, then amBackupNotWrittenEnd.
    amBackupNotWritten,
    amBackupNotWrittenEnd,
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

    // Texts are Windows-1251.
    const std::string& operator[](int index) const { return (*Messages)[static_cast<std::size_t>(index)]; }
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
};
