/*
 * Translates the characters of a string through a 256-entry table loaded from a file. Decode looks
 * for the file's path among the tables it keeps and, when it is missing, hands the contents to
 * ReadTable, which cuts them into lines for ParseLine and ParseCharacter. These share CurrentLine,
 * LineColumn and Character, so a failed parse leaves the bad line there for the error message.
 * Failures leave Decode by exception before text is touched.
 */
#include "model/_StringDecoder.h"

#include "model/_LineMessage.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/ProgramFolder.h"
#include "platform/SysUtils.h"

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

TStringDecoder::TStringDecoder(IUserServices& ui, const TAlgorithmMessages& msgs) : UI(ui), Messages(msgs) {}

TStringDecoder::TCodeTable TStringDecoder::Identity()
{
    TCodeTable codes;
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<std::uint8_t>(i);
    return codes;
}

void TStringDecoder::Decode(const std::string& name, std::string& text)
{
    // The name comes from the user's text (Windows-1251); the file system
    // speaks UTF-8.
    std::string fileName = Cp1251ToUtf8(name);
    if (ExtractFileExt(fileName).empty())
        fileName += ".dcd";
    std::string path = ProgramFile(fileName);
    // Reset before anything can throw, so a failed Decode leaves CurrentIndex() at -1 and not at
    // the previous table.
    Current = -1;
    // A path would reach files outside the program's own data. The message
    // names the file as the program would have read it.
    if (path.empty()) {
        LastFileName = ProgramFolder() + "/" + fileName;
        Fail(FileNameText(LastFileName), "");
    }
    LastFileName = path;

    for (std::size_t i = 0; i < Tables.size() && Current < 0; ++i)
        if (Tables[i].FileName == path)
            Current = static_cast<std::int32_t>(i);

    if (Current < 0) {
        // Read into a table of its own: a file that fails half-way must
        // not leave a half-filled table for the next use of the name.
        TTable table{Identity(), path};
        std::vector<std::uint8_t> bytes;
        try {
            bytes = ReadFileBytes(path);
        } catch (const EInOutError&) {
            Fail(FileNameText(path), "");
        }
        std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (!ReadTable(contents, table.Codes))
            Fail(FileNameText(path), CurrentLine);
        // May reallocate Tables, so a reference obtained earlier from Table() does not survive it;
        // codes below is bound afterwards.
        Tables.push_back(std::move(table));
        Current = static_cast<std::int32_t>(Tables.size() - 1);
    }

    const TCodeTable& codes = Tables[static_cast<std::size_t>(Current)].Codes;
    // The unsigned cast matters: where char is signed, codes from 128 up would give a negative
    // index.
    for (char& c : text)
        c = static_cast<char>(codes[static_cast<unsigned char>(c)]);
}

bool TStringDecoder::ReadTable(std::string_view contents, TCodeTable& codes)
{
    std::size_t start = 0;
    while (start < contents.size()) {
        // Lines end with CR LF, LF or a lone CR.
        std::size_t end = contents.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = contents.size();
        CurrentLine.assign(contents.substr(start, end - start));
        start = end;
        // CR LF counts as one line end, so 2 characters are skipped; a lone CR or LF skips 1.
        if (start < contents.size())
            start += contents[start] == '\r' && start + 1 < contents.size() && contents[start + 1] == '\n' ? 2 : 1;
        if (CurrentLine.empty())
            continue;
        if (!ParseLine(codes))
            return false;
    }
    CurrentLine.clear();
    return true;
}

// Walks the line by LineColumn. For "a"=41 the source moves it from 1 to 4, the equals sign to 5
// and the target to 7, past the 6 characters, and codes[0x61] becomes 0x41.
bool TStringDecoder::ParseLine(TCodeTable& codes)
{
    LineColumn = 1;
    if (!ParseCharacter())
        return false;
    // Saved because parsing the target overwrites Character.
    std::uint8_t source = Character;
    if (static_cast<std::size_t>(LineColumn) > CurrentLine.size() || CurrentLine[LineColumn - 1] != '=')
        return false;
    ++LineColumn;
    if (!ParseCharacter())
        return false;
    if (static_cast<std::size_t>(LineColumn) <= CurrentLine.size())
        return false; // something after the target
    codes[source] = Character;
    return true;
}

// Reads one side at LineColumn and advances past it only on success, so after a failure Column()
// still points at the start of the bad part.
bool TStringDecoder::ParseCharacter()
{
    std::size_t i = static_cast<std::size_t>(LineColumn - 1);
    if (i + 2 > CurrentLine.size())
        return false;
    if (CurrentLine[i] == '"') {
        // Only the third character must close the quotes, so three quotes in a row name the quote
        // character itself.
        if (i + 3 > CurrentLine.size() || CurrentLine[i + 2] != '"')
            return false;
        Character = static_cast<std::uint8_t>(CurrentLine[i + 1]);
        LineColumn += 3;
        return true;
    }
    int high = HexDigit(CurrentLine[i]);
    int low = HexDigit(CurrentLine[i + 1]);
    if (high < 0 || low < 0)
        return false;
    Character = static_cast<std::uint8_t>(high * 16 + low);
    LineColumn += 2;
    return true;
}

void TStringDecoder::Fail(const std::string& fileText, const std::string& line)
{
    throw ELineMessage(UI, Messages[alCanNotOpenFile] + " \"" + fileText + "\". (" + line + ")");
}
