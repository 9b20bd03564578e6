#pragma once
// Object records: the variable-length binary records that make up a page's
// algorithm, packed back to back in its algorithm buffer. Each record starts
// with a type letter, its length, a flag word and a link number, and ends
// with a comment and its length again, so a walk can go either way.
//
// The cursor T_PObj decodes the record under it in place (views into the
// buffer, nothing copied), so painting and searching walk a page without
// allocating; TEObj holds an editable copy and encodes it back; TXPObj reads
// the records of version-1 pages for their conversion.
//
// A record's grid position follows from the walk: a chain starts with a
// vertex ('V', or 'Y' for a text block) that carries its row (and, for 'V',
// its column); every further record of the chain lies one row below the one
// before, in the vertex's column. A 'Y' record's column is always 1.

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

class TP0;
class TPg;

// Flag word bits (the high byte is reserved and 0).
inline constexpr std::uint16_t ofBreakPoint = 0x80; // stop point
inline constexpr std::uint16_t ofDisabled = 0x40;   // the compiler skips the object
inline constexpr std::uint16_t ofMacro = 0x20;      // macro-operator/-condition; interrupt label on 'V'/'L'
inline constexpr std::uint16_t ofLongBranch = 0x10; // conditions; implies ofMacro

// The longest record: an object whose encoding needs more is refused.
inline constexpr std::int32_t MaxRecordLength = 65534;

// Width in grid cells of an object whose text has n characters.
constexpr std::int32_t ObjWidth(std::int32_t n)
{
    const std::int32_t w = (n + 3) / 4 + 1;
    return w > 2 ? w : 2;
}

// A drawn path inside a buffer: a count byte (0 to 127) and that many signed
// moves, alternately columns (1st, 3rd, ...) and rows (2nd, 4th, ...).
// A default-made view means the record has no path at all.
struct TPathView {
    const std::uint8_t* Data = nullptr; // the count byte, then the moves

    explicit operator bool() const { return Data != nullptr; }
    std::int32_t Count() const { return Data ? Data[0] : 0; }
    // Move i, 0-based.
    std::int8_t operator[](std::int32_t i) const { return static_cast<std::int8_t>(Data[1 + i]); }
};

// The cursor. It is bound to a variable that holds a page, so it follows
// whichever page that variable holds, and it keeps the position of the
// record under it and that record decoded. The views and the path point into
// the algorithm buffer: any insertion or deletion may move the buffer, so
// they are valid only until the next change, and every user re-reads after
// one. Every read checks the record first: a damaged record raises
// EDamagedFile, never a read outside the buffer, and a walk always ends.
class T_PObj {
public:
    explicit T_PObj(TPg* const* pageVar);

    void SetPageRef(TPg* const* pageVar) { PageVar = pageVar; }
    TPg* const* PageRef() const { return PageVar; }

    std::int32_t RecSize() const { return RecSizeAt(Pos); }
    std::int32_t RecSizeAt(std::int32_t p) const;

    // Decodes the record at Pos; column and row are the walk's, except for
    // 'V' (both from the record) and 'Y' (row from the record, column 1).
    // At the end of the buffer (Pos = its size, an empty page) the type is 0
    // and every item empty.
    void Read();
    // Puts the cursor on the buffer's first record, at the start of a walk
    // (column 0, row 0, forwards), and reads it.
    void ReadFirst()
    {
        Pos = 0;
        Column = 0;
        Row = 0;
        Dir = 1;
        Read();
    }
    // StepForward, then Read; False at the end of the buffer.
    bool Next();
    // StepBack, then Read; False at position 0.
    bool Prev();
    // RowFromVertex, then Read.
    void Resync();
    // Moves past the record under the cursor. False on the last record. A
    // last record that runs past the buffer's end, or leaves a stray byte
    // after it, is repaired ("Error of End!" box, the buffer made to end
    // with the record) and False is returned; when the repaired record
    // would still not be readable, EDamagedFile instead, with no box.
    bool StepForward();
    bool StepBack();
    // Row and column from the chain's vertex and the records after it.
    void RowFromVertex();

    bool IsVertexAt(std::int32_t p) const;
    bool IsBreakPointAt(std::int32_t p) const;
    std::int32_t NextPos(std::int32_t p) const;
    std::int32_t PrevPos(std::int32_t p) const; // 0 for p = 0
    // False, p unchanged, when the next position is at or past the buffer's
    // last index.
    bool StepNext(std::int32_t& p) const;
    bool StepPrev(std::int32_t& p) const; // False at 0
    void DeleteAt(std::int32_t p);
    std::int32_t ChainStart(std::int32_t p) const;
    bool FindChainStart(std::int32_t& p) const;
    // First vertex at or after p; the last record's position when none.
    std::int32_t VertexFrom(std::int32_t p) const;
    bool FindVertexFrom(std::int32_t& p) const;
    // First vertex after p; the last record's position when none.
    std::int32_t NextChainStart(std::int32_t p) const;
    // Last record of the chain that starts at p.
    std::int32_t ChainEnd(std::int32_t p) const;
    // Moves a 'V' or 'Y' under the cursor; the row must stay 0 to 65535 and
    // a 'V''s column 0 to 255. False when a check fails (a failed column
    // check leaves the row moved) or for other types.
    bool MoveBy(std::int32_t columns, std::int32_t rows);
    char PrevType(std::int32_t p) const; // 0 at the start
    char NextType(std::int32_t p) const; // 0 at the end

    // The flag word and link number of the record under the cursor, read
    // and written in place.
    std::uint16_t Flags() const;
    void SetFlags(std::uint16_t flags);
    std::uint32_t Link() const;
    void SetLink(std::uint32_t link);
    void ClearLink() { SetLink(0); }

    std::int32_t Pos = 0;
    char ObjType = 0;
    std::int32_t Column = 0;
    std::int32_t Row = 0;
    std::int8_t Dir = 1; // kept from the last record that has one
    // Views into the buffer; data() is null when the type has no such text.
    std::string_view Text;
    std::string_view Text2;
    std::string_view Comment;
    TPathView Path;
    // Setter ('S') only.
    std::uint16_t SetterKind = 0;
    std::span<const std::uint8_t> Payload;
    // Extents: the end of the path, the lowest and highest row it passes
    // (its start row included), and a running row range: a record other
    // than 'C' and 'J' sets it to its row, a 'C' or 'J' widens it by the
    // rows its path covers.
    std::int32_t EndColumn = 0;
    std::int32_t EndRow = 0;
    std::int32_t MinRow = 0;
    std::int32_t MaxRow = 0;
    std::int32_t RangeMin = 0;
    std::int32_t RangeMax = 0;

private:
    TP0& Buffer() const;
    std::uint8_t* Memory() const;
    std::int32_t BufferSize() const;
    // The n bytes at p; EDamagedFile when they are not all inside the buffer.
    std::uint8_t* At(std::int32_t p, std::int32_t n) const;
    std::uint16_t WordAt(std::int32_t p) const;
    void ClearDecoded();

    TPg* const* PageVar;
};

class TPObj : public T_PObj {
public:
    using T_PObj::T_PObj;
};

// An editable decoded copy of a record, encoded back with Write, Replace or
// Insert.
class TEObj {
public:
    explicit TEObj(TPg* const* pageVar);

    // Copies what the cursor Obj decoded.
    void FromCursor();
    // Decodes the record at Pos (with this object's column and row as the
    // walk's) and copies it.
    void Load();
    // Step from Pos, Column and Row; False at the end / start.
    bool LoadNext();
    bool LoadPrev();
    void Reload();

    // The record length of the object as now filled in.
    std::int32_t Size() const;
    // length := Size; False, after the "Object too long" box, when the
    // object cannot be encoded (65535 bytes or more).
    bool CheckSize(std::int32_t& length) const;
    void CalcExtents();
    void ResetRange(); // empties the running row range
    // Encodes the object at Pos into space the caller has made.
    void Write();
    // Resizes the record at Pos to the object's length, writes it and
    // returns new length - old length; 0 and nothing changed when too long.
    std::int32_t Replace();
    // Opens room at Pos and writes the object there; returns its length, 0
    // and nothing changed when too long.
    std::int32_t Insert();
    // Takes a second text and a path from a decoded record; nothing when
    // either is missing (text2.data() null, or no path).
    void SetJump(std::string_view text2, TPathView path);

    // Writes the record, Size() bytes, at dest; the size has been checked.
    void EncodeTo(std::uint8_t* dest) const;

    TPObj Obj;
    std::int32_t Pos = 0;
    char ObjType = 0;
    std::uint8_t Column = 0;
    std::uint16_t Row = 0;
    std::string Text;
    std::int8_t Dir = 1;
    std::string Text2;
    std::uint8_t PathCount = 0;
    std::array<std::int8_t, 127> Path{};
    std::int32_t EndColumn = 0;
    std::int32_t EndRow = 0;
    std::int32_t MinRow = 0;
    std::int32_t MaxRow = 0;
    std::int32_t Width = 2;
    std::uint16_t Flags = 0;
    std::string Comment;
    std::uint32_t Link = 0;
    // Widened by every CalcExtents since ResetRange; empty at first.
    std::int32_t RangeMin = std::numeric_limits<std::int32_t>::max();
    std::int32_t RangeMax = std::numeric_limits<std::int32_t>::min();
    std::uint16_t SetterKind = 0;
    std::uint8_t PayloadCount = 0;
    std::array<std::uint8_t, 255> Payload{};
};

// A reader of version-1 records: no length word, no link number, a flag
// byte, and one spare byte after the comment.
class TXPObj {
public:
    // Decodes the record at pos. False for an unknown type letter or a
    // record that runs past the end of bytes; nothing outside is read.
    bool Read(std::span<const std::uint8_t> bytes, std::int32_t pos);

    std::int32_t Pos = 0;
    std::int32_t Length = 0; // of the version-1 record
    char ObjType = 0;
    std::int32_t Column = 0;
    std::int32_t Row = 0;
    std::int8_t Dir = 1;
    std::string_view Text;
    std::string_view Text2;
    std::string_view Comment;
    TPathView Path;
    std::uint8_t Flag = 0;
};

// Converts a version-1 page's algorithm buffer, record by record, into the
// current layout (flag byte as flag word, link number 0, comment dropped).
// The page changes only when every record converts: an unknown or cut
// record shows "Error in Database at address " and its position in
// hexadecimal, a record too long to encode shows "Object too long", and
// either ends in EAbort with the buffer as it was. Setting the page's
// version is the caller's part.
void ConvertVersion1Records(TPg* const* pageVar);

// Checks every record of a page just read. A last record that runs past the
// buffer's end or leaves a stray byte is repaired as the walk repairs it,
// and the result is true; any other damage, or a repair that would still
// leave no readable record, raises EDamagedFile naming the record's
// address (and shows no repair box).
bool CheckRecords(TPg* const* pageVar);
