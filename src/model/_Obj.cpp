/*
 * Reads, walks, edits and repairs the packed binary records of a page's algorithm buffer.
 * HeadLength and RecordLayout test a record before its parts are used; the cursor's Read turns the
 * offsets found into views, and its steps use the front length word going forwards and the
 * trailing one going back. TEObj copies what its own cursor decoded, and EncodeTo lays the copy
 * out again. The field places and sizes in RecordLayout, MinLength, TEObj::Size and EncodeTo
 * therefore have to change together. ConvertVersion1Records sends old records through the same
 * encoder, and CheckRecords shares RepairEnd with the forward walk.
 */
#include "model/_Obj.h"

#include "model/_DB.h"
#include "platform/SysUtils.h"
#include "platform/UserServices.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Words are stored low byte first and put together byte by byte, so a record may start at an odd
// address and the host's byte order does not matter: bytes 34 12 (hex) give 0x1234.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t Get32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; p[3] << 24 as an int could run into the
    // sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
        (std::uint32_t(p[3]) << 24);
}

// Keeps only the low 16 bits of v. Put32 relies on this for its first half.
void Put16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

std::string Hex(std::int32_t v)
{
    static const char digits[] = "0123456789ABCDEF";
    // The unsigned copy makes the shifts end for a negative address too: PrevPos can report -1,
    // which prints as FFFFFFFF. The loop tests at its end so that 0 still gives one digit.
    auto u = static_cast<std::uint32_t>(v);
    std::string s;
    do {
        s.insert(s.begin(), digits[u & 15]);
        u >>= 4;
    } while (u != 0);
    return s;
}

[[noreturn]] void ThrowDamaged(std::int32_t p)
{
    throw EDamagedFile("Damaged page: bad record at address 0x" + Hex(p));
}

bool IsVertexType(std::uint8_t t) { return t == 'V' || t == 'Y'; }

// Length of a record of the type with every text, path and payload empty;
// 0 for a letter that is no type.
std::int32_t MinLength(std::uint8_t type)
{
    // Every type starts with 9 bytes (letter, length word, flag word, link) and ends with the
    // comment's zero and the trailing length word. For 'V' the row, column, comment word and
    // direction add 6 and the empty text its zero: 9 + 6 + 1 + 1 + 2 = 19. TEObj::Size starts from
    // the same numbers.
    switch (type) {
    case 'V': return 19;
    case 'Y': return 17;
    case 'F':
    case 'T': return 15;
    case 'L': return 16;
    case 'C': return 22;
    case 'J': return 19;
    case 'S': return 17;
    default: return 0;
    }
}

// The least value MinLength gives for a known type. PrevPos tests a trailing length against it,
// because going backwards the type is not known until the length has been used.
constexpr std::int32_t SmallestRecord = 15;

// The length word of the record at p when its head is sound: a known type
// letter, the length word inside the buffer, and at least the type's
// smallest layout (so every walk advances). -1 otherwise. Where the record
// ends is not checked here.
std::int32_t HeadLength(const std::uint8_t* m, std::int32_t size, std::int32_t p)
{
    // The letter and the length word, three bytes, must be there before they are read. The length
    // is not held against the buffer's end because RepairEnd's callers need it for a last record
    // that runs past that end.
    if (p < 0 || p > size - 3)
        return -1;
    const std::int32_t min = MinLength(m[p]);
    const std::int32_t len = Get16(m + p + 1);
    return min > 0 && len >= min ? len : -1;
}

// Where the parts of a sound record lie, as offsets from its first byte;
// -1 for parts its type does not have.
struct TLayout {
    std::int32_t Length = 0;
    std::int32_t Text = -1;
    std::int32_t TextLength = 0;
    std::int32_t Text2 = -1;
    std::int32_t Text2Length = 0;
    std::int32_t Comment = -1;
    std::int32_t CommentLength = 0;
    std::int32_t Path = -1; // the count byte
    std::int32_t Dir = -1;
    std::int32_t Payload = -1; // the count byte
};

// The one check of a record, used by the cursor and by the page check.
// False unless the record at p lies inside the buffer with both length
// words equal, and every offset word, text, path and payload of its type
// lies inside it, before the trailing length word.
bool RecordLayout(const std::uint8_t* m, std::int32_t size, std::int32_t p, TLayout& l)
{
    const std::int32_t len = HeadLength(m, size, p);
    if (len < 0 || len > size - p)
        return false;
    const std::uint8_t* r = m + p;
    // The offset of the trailing length word, and so the end of the room for all other parts. The
    // fixed fields need no test of their own, as HeadLength has already required the type's
    // smallest length.
    const std::int32_t body = len - 2;
    if (Get16(r + body) != len)
        return false;
    // First offset after the type's fixed fields: where offset words may point.
    std::int32_t fixedEnd = 0;
    // Where the word with the comment's offset lies. The comment comes after parts of varying
    // length, so it has no fixed place itself.
    std::int32_t commentWord = 0;
    l = TLayout{};
    l.Length = len;
    switch (r[0]) {
    case 'V':
        commentWord = 12;
        l.Dir = 14;
        l.Text = fixedEnd = 15;
        break;
    case 'Y':
        commentWord = 11;
        l.Text = fixedEnd = 13;
        break;
    case 'F':
    case 'T':
        commentWord = 9;
        l.Text = fixedEnd = 11;
        break;
    case 'L':
        commentWord = 9;
        l.Dir = 11;
        l.Text = fixedEnd = 12;
        break;
    case 'C':
        // In a 'C' the path and the direction come after a text of varying length, so the words at
        // 9 and 11 place them. In a 'J' the path starts right at 13 and only the direction needs a
        // word.
        l.Path = Get16(r + 9);
        l.Dir = Get16(r + 11);
        commentWord = 13;
        l.Text = fixedEnd = 15;
        break;
    case 'J':
        l.Dir = Get16(r + 9);
        commentWord = 11;
        l.Path = fixedEnd = 13;
        break;
    case 'S':
        commentWord = 9;
        l.Payload = 13;
        fixedEnd = 14;
        break;
    }
    auto inBody = [&](std::int32_t ofs) { return ofs >= fixedEnd && ofs < body; };
    // Length of the zero-terminated text at ofs, -1 when its zero is not
    // inside the body.
    auto text = [&](std::int32_t ofs) -> std::int32_t {
        if (ofs < fixedEnd || ofs >= body)
            return -1;
        // Texts are short: a plain loop finds the zero sooner than a
        // library call.
        for (std::int32_t i = ofs; i < body; ++i)
            if (r[i] == 0)
                return i - ofs;
        return -1;
    };
    if (l.Text >= 0 && (l.TextLength = text(l.Text)) < 0)
        return false;
    // The order matters: the count byte must be known to lie in the body before it is read. The
    // limit of 127 also keeps a path within TEObj's Path array.
    if (l.Path >= 0 && (!inBody(l.Path) || r[l.Path] > 127 || l.Path + 1 + r[l.Path] > body))
        return false;
    if (l.Path >= 0) { // 'C' and 'J': an offset word places the direction byte, the second text follows it
        if (!inBody(l.Dir))
            return false;
        l.Text2 = l.Dir + 1;
        if ((l.Text2Length = text(l.Text2)) < 0)
            return false;
    }
    // The count byte is at 13 and the bytes start at 14: with a count of 3 they end before 17, so
    // the body must be at least 17 long.
    if (l.Payload >= 0 && l.Payload + 1 + r[l.Payload] > body)
        return false;
    l.Comment = Get16(r + commentWord);
    return (l.CommentLength = text(l.Comment)) >= 0;
}

std::string_view View(const std::uint8_t* p, std::int32_t n)
{
    return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)};
}

struct TExtents {
    std::int32_t EndColumn, EndRow, MinRow, MaxRow;
};

// Walks a path from (column, row): the 1st, 3rd, ... moves are columns,
// the 2nd, 4th, ... rows.
template <typename TMove>
TExtents PathExtents(std::int32_t column, std::int32_t row, std::int32_t count, TMove move)
{
    // Only row moves can change MinRow and MaxRow. From column 5, row 10 the moves 3, 2, -1, -4
    // pass rows 12 and 8 and end at column 7, row 8, with MinRow 8 and MaxRow 12.
    TExtents x{column, row, row, row};
    for (std::int32_t i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            x.EndColumn += move(i);
        } else {
            x.EndRow += move(i);
            x.MinRow = std::min(x.MinRow, x.EndRow);
            x.MaxRow = std::max(x.MaxRow, x.EndRow);
        }
    }
    return x;
}

// The last record at p, of length len, as the repair below would leave it.
std::vector<std::uint8_t> RepairedRecord(const std::uint8_t* m, std::int32_t size, std::int32_t p, std::int32_t len)
{
    std::vector<std::uint8_t> r(static_cast<std::size_t>(len), 0);
    // The bytes up to the buffer's final byte stay, opened bytes are zero;
    // the final byte and anything past the record's end give way to the
    // trailing length.
    const std::int32_t kept = std::min(size - 1, p + len - 2) - p;
    std::memcpy(r.data(), m + p, static_cast<std::size_t>(kept));
    Put16(r.data() + len - 2, static_cast<std::uint32_t>(len));
    return r;
}

// The last record at p, of length len, runs past the buffer's end or
// leaves a stray byte after it: the buffer is made to end with the record
// (bytes opened, zeroed, or removed before its final byte) and the
// record's trailing length rewritten. A repair whose record would still not
// be readable is not made: the page is damaged (EDamagedFile), and no box
// tells of a repair.
void RepairEnd(TP0& b, IUserServices& ui, std::int32_t p, std::int32_t len)
{
    const std::int32_t end = p + len;
    const std::int32_t size = b.Size();
    const std::vector<std::uint8_t> record = RepairedRecord(b.Memory(), size, p, len);
    TLayout layout;
    // The copy holds nothing but this record, so it is checked at position 0 with its own length
    // as the buffer size.
    if (!RecordLayout(record.data(), len, 0, layout))
        ThrowDamaged(p);
    ShowErrorBox(ui, "Error of End!");
    if (end > size) {
        // The gap goes in before the final byte. With size 40, p 20 and len 24 the record should
        // end at 44: four bytes open at 39 and are zeroed, the old final byte moves to 43, and the
        // length word then overwrites 42 and 43.
        const std::int32_t at = b.LastIndex;
        b.InsertGap(at, end - size);
        std::memset(b.Memory() + at, 0, static_cast<std::size_t>(end - size));
    } else if (end < size) {
        b.DeleteBytes(b.LastIndex - (size - end), size - end);
    }
    // Memory() is asked again because the insertion or deletion may have moved the buffer.
    Put16(b.Memory() + end - 2, static_cast<std::uint32_t>(len));
}

} // namespace

// ---------------------------------------------------------------- T_PObj

T_PObj::T_PObj(TPg* const* pageVar) : PageVar(pageVar) {}

// Looks the page up anew on every call, so a change of the page variable takes effect at once. A
// missing page is an error in the calling code, not in the file, hence logic_error rather than
// EDamagedFile.
TP0& T_PObj::Buffer() const
{
    if (!PageVar || !*PageVar)
        throw std::logic_error("T_PObj: no page");
    return (*PageVar)->Algorithm;
}

std::uint8_t* T_PObj::Memory() const { return Buffer().Memory(); }

std::int32_t T_PObj::BufferSize() const { return Buffer().Size(); }

std::uint8_t* T_PObj::At(std::int32_t p, std::int32_t n) const
{
    TP0& b = Buffer();
    // Written with a subtraction so that a large p cannot overflow. When the buffer is shorter
    // than n the right side is negative and every p is refused.
    if (p < 0 || p > b.Size() - n)
        ThrowDamaged(p);
    return b.Memory() + p;
}

std::uint16_t T_PObj::WordAt(std::int32_t p) const { return Get16(At(p, 2)); }

std::int32_t T_PObj::RecSizeAt(std::int32_t p) const { return WordAt(p + 1); }

void T_PObj::ClearDecoded()
{
    // An empty view made this way has a null data(), while an empty text found in a record points
    // at its zero byte. SetJump depends on that difference.
    Text = Text2 = Comment = {};
    Path = {};
    SetterKind = 0;
    Payload = {};
}

void T_PObj::Read()
{
    const std::int32_t size = BufferSize();
    ClearDecoded();
    // Returns before the extents are worked out, so Column, Row, Dir, the extents and the row
    // range keep their former values here.
    if (Pos == size) {
        ObjType = 0;
        return;
    }
    TLayout l;
    if (!RecordLayout(Memory(), size, Pos, l))
        ThrowDamaged(Pos);
    const std::uint8_t* r = Memory() + Pos;
    ObjType = static_cast<char>(r[0]);
    // Only vertices store a row. For other types Row and Column must already be right when Read is
    // called, which the step methods and RowFromVertex see to.
    if (ObjType == 'V') {
        Row = Get16(r + 9);
        Column = r[11];
    } else if (ObjType == 'Y') {
        Row = Get16(r + 9);
        Column = 1;
    }
    if (l.Dir >= 0)
        Dir = static_cast<std::int8_t>(r[l.Dir]);
    if (l.Text >= 0)
        Text = View(r + l.Text, l.TextLength);
    if (l.Text2 >= 0)
        Text2 = View(r + l.Text2, l.Text2Length);
    Comment = View(r + l.Comment, l.CommentLength);
    if (l.Path >= 0)
        Path.Data = r + l.Path;
    if (l.Payload >= 0) {
        SetterKind = Get16(r + 11);
        Payload = {r + l.Payload + 1, r[l.Payload]};
    }

    const TPathView path = Path;
    const TExtents x = PathExtents(Column, Row, path.Count(), [path](std::int32_t i) { return path[i]; });
    EndColumn = x.EndColumn;
    EndRow = x.EndRow;
    MinRow = x.MinRow;
    MaxRow = x.MaxRow;
    if (ObjType == 'C' || ObjType == 'J') {
        // A 'C' without a path ends beside itself, one width away on the side Dir gives: a text of
        // 5 characters has width (5 + 3) / 4 + 1 = 3, so with Dir -1 the end is 3 columns to the
        // left.
        if (ObjType == 'C' && path.Count() == 0)
            EndColumn += ObjWidth(static_cast<std::int32_t>(Text.size())) * Dir;
        RangeMin = std::min(RangeMin, MinRow);
        RangeMax = std::max(RangeMax, MaxRow);
    } else {
        RangeMin = RangeMax = Row;
    }
}

bool T_PObj::Next()
{
    if (!StepForward())
        return false;
    Read();
    return true;
}

bool T_PObj::Prev()
{
    if (!StepBack())
        return false;
    Read();
    return true;
}

void T_PObj::Resync()
{
    RowFromVertex();
    Read();
}

bool T_PObj::StepForward()
{
    TP0& b = Buffer();
    if (Pos >= b.Size())
        return false;
    const std::int32_t len = HeadLength(b.Memory(), b.Size(), Pos);
    if (len < 0)
        ThrowDamaged(Pos);
    const std::int32_t end = Pos + len;
    // At least two bytes follow, which are taken for another record; whether they are one is found
    // out by the Read in Next.
    if (end < b.LastIndex) {
        Pos = end;
        // A vertex brings its own row, which Read takes, so only a record further down the same
        // chain counts up.
        if (!IsVertexAt(Pos))
            ++Row;
        return true;
    }
    // Here the record either ends one byte early or runs past the end; one that ends exactly at
    // the buffer's end needs no repair. Pos stays on the last record in each case.
    if (end != b.LastIndex + 1) {
        RepairEnd(b, (*PageVar)->Ctx.UI, Pos, len);
        Read(); // the buffer may have moved
    }
    return false;
}

bool T_PObj::StepBack()
{
    if (Pos <= 0)
        return false;
    // Asked before Pos moves. Going back from a vertex enters the chain before it, whose rows have
    // nothing to do with the current Row, so counting down by one would be wrong and the row is
    // worked out from that chain's own vertex.
    const bool leftVertex = IsVertexAt(Pos);
    Pos = PrevPos(Pos);
    if (!IsVertexAt(Pos)) {
        --Row;
        if (leftVertex)
            RowFromVertex();
    }
    return true;
}

void T_PObj::RowFromVertex()
{
    // Walks back on a local position, so Pos stays. With a vertex at row 7 and Pos three records
    // after it, count is 3 and Row becomes 10. The cost grows with the distance to the vertex,
    // which is why plain steps adjust Row by one instead.
    std::int32_t p = Pos;
    std::int32_t count = 0;
    while (p > 0 && !IsVertexAt(p)) {
        p = PrevPos(p);
        ++count;
    }
    if (IsVertexAt(p)) {
        const std::uint8_t* r = At(p, 12);
        Row = Get16(r + 9) + count;
        Column = r[0] == 'V' ? r[11] : 1;
    } else { // no vertex heads the page: rows count from 0
        Row = count;
        Column = 0;
    }
}

bool T_PObj::IsVertexAt(std::int32_t p) const { return p >= 0 && p < BufferSize() && IsVertexType(Memory()[p]); }

bool T_PObj::IsBreakPointAt(std::int32_t p) const { return (WordAt(p + 3) & ofBreakPoint) != 0; }

// The result may lie past the buffer's end, as only the head is checked; DeleteAt and Replace test
// the end before they change anything.
std::int32_t T_PObj::NextPos(std::int32_t p) const
{
    const std::int32_t len = HeadLength(Memory(), BufferSize(), p);
    if (len < 0)
        ThrowDamaged(p);
    return p + len;
}

std::int32_t T_PObj::PrevPos(std::int32_t p) const
{
    if (p <= 0)
        return 0;
    // The word just before p is the trailing length of the record that ends there. A value above p
    // would lead to before the buffer's start, and one below the smallest record could keep a
    // backward walk from advancing.
    const std::int32_t len = WordAt(p - 2);
    if (len < SmallestRecord || len > p)
        ThrowDamaged(p - 2);
    return p - len;
}

bool T_PObj::StepNext(std::int32_t& p) const
{
    if (p >= Buffer().LastIndex)
        return false;
    const std::int32_t next = NextPos(p);
    if (next >= Buffer().LastIndex)
        return false;
    p = next;
    return true;
}

bool T_PObj::StepPrev(std::int32_t& p) const
{
    if (p <= 0)
        return false;
    p = PrevPos(p);
    return true;
}

void T_PObj::DeleteAt(std::int32_t p)
{
    const std::int32_t end = NextPos(p);
    // Without this test a last record that runs past the end would ask for more bytes to be
    // deleted than there are.
    if (end > BufferSize())
        ThrowDamaged(p);
    Buffer().DeleteBytes(p, end - p);
}

std::int32_t T_PObj::ChainStart(std::int32_t p) const
{
    // Also stops at 0 when the page has no vertex before p, so the result need not be a vertex.
    while (p > 0 && !IsVertexAt(p))
        p = PrevPos(p);
    return p;
}

bool T_PObj::FindChainStart(std::int32_t& p) const
{
    // False means only that p was 0 already. From any other p the result is True, even if p was
    // itself a vertex or no vertex was found and p becomes 0.
    if (p == 0)
        return false;
    p = ChainStart(p);
    return true;
}

std::int32_t T_PObj::VertexFrom(std::int32_t p) const
{
    // The work is in the condition: StepNext moves p, and its False leaves p on the last record.
    while (!IsVertexAt(p) && StepNext(p)) {
    }
    return p;
}

bool T_PObj::FindVertexFrom(std::int32_t& p) const
{
    p = VertexFrom(p);
    // VertexFrom gives the last record both when that is a vertex and when none was found, so the
    // type has to be looked at again.
    return IsVertexAt(p);
}

std::int32_t T_PObj::NextChainStart(std::int32_t p) const
{
    // One step first, otherwise a vertex at p itself would be the answer.
    if (!StepNext(p))
        return p;
    return VertexFrom(p);
}

std::int32_t T_PObj::ChainEnd(std::int32_t p) const
{
    // Stays one record behind p, because StepNext has already moved p onto the next chain's vertex
    // when the loop ends.
    std::int32_t last = p;
    while (StepNext(p) && !IsVertexAt(p))
        last = p;
    return last;
}

// Writes the new place into the buffer and into Row and Column, but leaves the extents and the row
// range as the last Read made them. For a 'Y' the columns argument has no effect.
bool T_PObj::MoveBy(std::int32_t columns, std::int32_t rows)
{
    TLayout l;
    if (Pos < 0 || Pos >= BufferSize() || !IsVertexType(Memory()[Pos]))
        return false;
    if (!RecordLayout(Memory(), BufferSize(), Pos, l))
        ThrowDamaged(Pos);
    std::uint8_t* r = Memory() + Pos;
    // Added in 64 bits, so no value of rows can overflow before the range test.
    const std::int64_t row = std::int64_t(Get16(r + 9)) + rows;
    if (row < 0 || row > 65535)
        return false;
    Put16(r + 9, static_cast<std::uint32_t>(row));
    Row = static_cast<std::int32_t>(row);
    if (r[0] == 'V') {
        const std::int64_t column = std::int64_t(r[11]) + columns;
        if (column < 0 || column > 255)
            return false;
        r[11] = static_cast<std::uint8_t>(column);
        Column = static_cast<std::int32_t>(column);
    }
    return true;
}

char T_PObj::PrevType(std::int32_t p) const
{
    // Moves only this method's own copy of p.
    if (!StepPrev(p))
        return 0;
    return static_cast<char>(Memory()[p]);
}

char T_PObj::NextType(std::int32_t p) const
{
    if (!StepNext(p))
        return 0;
    return static_cast<char>(Memory()[p]);
}

std::uint16_t T_PObj::Flags() const { return WordAt(Pos + 3); }

// The flag word at 3 and the link at 5 have the same place in every type and a fixed size, so
// writing them moves nothing and the cursor's views stay valid.
void T_PObj::SetFlags(std::uint16_t flags) { Put16(At(Pos + 3, 2), flags); }

std::uint32_t T_PObj::Link() const { return Get32(At(Pos + 5, 4)); }

void T_PObj::SetLink(std::uint32_t link) { Put32(At(Pos + 5, 4), link); }

// ---------------------------------------------------------------- TEObj

TEObj::TEObj(TPg* const* pageVar) : Obj(pageVar) {}

// Copies the texts into strings of its own, so the object outlives changes to the buffer that make
// the cursor's views invalid. The running row range is left out: this object widens its own in
// CalcExtents.
void TEObj::FromCursor()
{
    const TPObj& c = Obj;
    Pos = c.Pos;
    ObjType = c.ObjType;
    Column = static_cast<std::uint8_t>(c.Column);
    Row = static_cast<std::uint16_t>(c.Row);
    Text = c.Text;
    Dir = c.Dir;
    Text2 = c.Text2;
    PathCount = static_cast<std::uint8_t>(c.Path.Count());
    for (std::int32_t i = 0; i < PathCount; ++i)
        Path[static_cast<std::size_t>(i)] = c.Path[i];
    EndColumn = c.EndColumn;
    EndRow = c.EndRow;
    MinRow = c.MinRow;
    MaxRow = c.MaxRow;
    Width = ObjWidth(static_cast<std::int32_t>(Text.size()));
    // With type 0 the cursor stands at the buffer's end, where there is no flag word or link to
    // read and asking for them would raise EDamagedFile.
    Flags = c.ObjType ? c.Flags() : 0;
    Link = c.ObjType ? c.Link() : 0;
    Comment = c.Comment;
    // For other types the setter fields keep what they held before.
    if (ObjType == 'S') {
        SetterKind = c.SetterKind;
        PayloadCount = static_cast<std::uint8_t>(c.Payload.size());
        std::copy(c.Payload.begin(), c.Payload.end(), Payload.begin());
    }
}

void TEObj::Load()
{
    // The column and row are handed over because most types do not store them. They have to be
    // those of the record at Pos.
    Obj.Pos = Pos;
    Obj.Column = Column;
    Obj.Row = Row;
    Obj.Read();
    FromCursor();
}

bool TEObj::LoadNext()
{
    Obj.Pos = Pos;
    Obj.Column = Column;
    Obj.Row = Row;
    // On False this copy stays as it was, although the cursor may have repaired the end of the
    // buffer.
    if (!Obj.Next())
        return false;
    FromCursor();
    return true;
}

bool TEObj::LoadPrev()
{
    Obj.Pos = Pos;
    Obj.Column = Column;
    Obj.Row = Row;
    if (!Obj.Prev())
        return false;
    FromCursor();
    return true;
}

void TEObj::Reload()
{
    // Needs only Pos, since Resync works out row and column from the chain's vertex. It fits when
    // Column and Row may be out of date.
    Obj.Pos = Pos;
    Obj.Resync();
    FromCursor();
}

std::int32_t TEObj::Size() const
{
    const std::size_t t = Text.size(), s = Text2.size(), c = Comment.size();
    std::size_t n = 0;
    // Must agree byte for byte with what EncodeTo writes, since callers make exactly this much
    // room. A 'C' with a text of 2, a second text of 1, two moves and no comment takes 2 + 1 + 0 +
    // 2 + 22 = 27.
    switch (ObjType) {
    case 'V': n = t + c + 19; break;
    case 'Y': n = t + c + 17; break;
    case 'F':
    case 'T': n = t + c + 15; break;
    case 'L': n = t + c + 16; break;
    case 'C': n = t + s + c + PathCount + 22; break;
    case 'J': n = s + c + PathCount + 19; break;
    case 'S': n = c + PayloadCount + 17; break;
    default: throw std::logic_error("TEObj: unknown object type");
    }
    // Held at INT32_MAX so that a huge text gives a length CheckSize refuses instead of one that
    // wraps round.
    return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
}

bool TEObj::CheckSize(std::int32_t& length) const
{
    length = Size();
    // The limit also keeps every offset inside the record small enough for its 16-bit word. The
    // box is shown here, so callers just give up on False.
    if (length > MaxRecordLength) {
        const TModelContext& ctx = (*Obj.PageRef())->Ctx;
        ShowErrorBox(ctx.UI, ctx.Messages[alObjectTooLong]);
        return false;
    }
    return true;
}

void TEObj::CalcExtents()
{
    Width = ObjWidth(static_cast<std::int32_t>(Text.size()));
    // The path counts only for the two types that have one, so a PathCount still set in an object
    // of another type does not shift its extents.
    const std::int32_t count = ObjType == 'C' || ObjType == 'J' ? PathCount : 0;
    TExtents x = PathExtents(Column, Row, count, [this](std::int32_t i) { return Path[static_cast<std::size_t>(i)]; });
    if (ObjType == 'C' && PathCount == 0)
        x.EndColumn += Width * Dir;
    EndColumn = x.EndColumn;
    EndRow = x.EndRow;
    MinRow = x.MinRow;
    MaxRow = x.MaxRow;
    // Unlike the cursor's Read, this widens the range for every type and never starts it afresh;
    // ResetRange does that.
    RangeMin = std::min(RangeMin, MinRow);
    RangeMax = std::max(RangeMax, MaxRow);
}

void TEObj::ResetRange()
{
    // The limits are swapped so that the first CalcExtents sets both: rows 4 to 9 give exactly the
    // range 4 to 9.
    RangeMin = std::numeric_limits<std::int32_t>::max();
    RangeMax = std::numeric_limits<std::int32_t>::min();
}

void TEObj::EncodeTo(std::uint8_t* d) const
{
    // Also raises logic_error for an unknown type before a byte is written.
    const std::int32_t len = Size();
    // The next byte to write, starting after the letter, length, flags and link. Each helper below
    // moves it on, so their calls must follow the order of the bytes in the record.
    std::int32_t o = 9;
    // Reserves an offset word and gives its place; here() fills it in once the writing has reached
    // the part it points to.
    auto slot = [&] {
        o += 2;
        return o - 2;
    };
    auto byte = [&](std::uint8_t v) { d[o++] = v; };
    auto text = [&](const std::string& s) {
        std::memcpy(d + o, s.data(), s.size());
        o += static_cast<std::int32_t>(s.size());
        byte(0);
    };
    auto path = [&] {
        byte(PathCount);
        for (std::int32_t i = 0; i < PathCount; ++i)
            byte(static_cast<std::uint8_t>(Path[static_cast<std::size_t>(i)]));
    };
    auto here = [&](std::int32_t placeholder) { Put16(d + placeholder, static_cast<std::uint32_t>(o)); };

    d[0] = static_cast<std::uint8_t>(ObjType);
    Put16(d + 1, static_cast<std::uint32_t>(len));
    Put16(d + 3, Flags);
    Put32(d + 5, Link);
    std::int32_t comment = 0;
    switch (ObjType) {
    // For text "AB", two moves, second text "X" and no comment: the words take 9 to 14, the text
    // 15 to 17, the path 18 to 20, the direction 21, the second text 22 and 23, the comment's zero
    // 24 and the trailing length 25 and 26.
    case 'C': {
        const std::int32_t pathOfs = slot(), dirOfs = slot();
        comment = slot();
        text(Text);
        here(pathOfs);
        path();
        here(dirOfs);
        byte(static_cast<std::uint8_t>(Dir));
        text(Text2);
        break;
    }
    case 'F':
    case 'T':
        comment = slot();
        text(Text);
        break;
    case 'J': {
        const std::int32_t dirOfs = slot();
        comment = slot();
        path();
        here(dirOfs);
        byte(static_cast<std::uint8_t>(Dir));
        text(Text2);
        break;
    }
    case 'L':
        comment = slot();
        byte(static_cast<std::uint8_t>(Dir));
        text(Text);
        break;
    case 'S':
        comment = slot();
        // slot() has moved past the word by the time its place is used, so the count byte that
        // follows lands behind it.
        Put16(d + slot(), SetterKind);
        byte(PayloadCount);
        std::memcpy(d + o, Payload.data(), PayloadCount);
        o += PayloadCount;
        break;
    case 'V':
        Put16(d + slot(), Row);
        byte(Column);
        comment = slot();
        byte(static_cast<std::uint8_t>(Dir));
        text(Text);
        break;
    case 'Y':
        Put16(d + slot(), Row);
        comment = slot();
        text(Text);
        break;
    }
    // Common to all types: the comment's place is known only now that everything before it is
    // written.
    here(comment);
    text(Comment);
    Put16(d + o, static_cast<std::uint32_t>(len));
}

void TEObj::Write()
{
    std::int32_t len;
    if (!CheckSize(len))
        return;
    TP0& b = (*Obj.PageRef())->Algorithm;
    // Checks only that the record fits inside the buffer. What lies at Pos is overwritten unseen,
    // so the caller must have opened exactly Size() bytes there.
    if (Pos < 0 || Pos > b.Size() - len)
        throw std::out_of_range("TEObj::Write: no room made for the record");
    EncodeTo(b.Memory() + Pos);
}

std::int32_t TEObj::Replace()
{
    std::int32_t len;
    if (!CheckSize(len))
        return 0;
    TP0& b = (*Obj.PageRef())->Algorithm;
    // The old length comes from the record's own head, so Pos must be the start of a record.
    const std::int32_t old = Obj.NextPos(Pos) - Pos;
    if (old > b.Size() - Pos)
        ThrowDamaged(Pos);
    // The whole record is written again afterwards, so it does not matter that bytes are added or
    // removed at its front. Going from 20 to 23 bytes returns 3, the distance by which all later
    // records have moved; 0 is also the result for an unchanged length.
    if (len > old)
        b.InsertGap(Pos, len - old);
    else if (len < old)
        b.DeleteBytes(Pos, old - len);
    EncodeTo(b.Memory() + Pos);
    return len - old;
}

std::int32_t TEObj::Insert()
{
    std::int32_t len;
    if (!CheckSize(len))
        return 0;
    TP0& b = (*Obj.PageRef())->Algorithm;
    // Pos equal to the size is allowed and appends the record.
    if (Pos < 0 || Pos > b.Size())
        throw std::out_of_range("TEObj::Insert: position outside the buffer");
    b.InsertGap(Pos, len);
    EncodeTo(b.Memory() + Pos);
    return len;
}

void TEObj::SetJump(std::string_view text2, TPathView path)
{
    // Tests data() and not the length: an empty second text is a real one and is taken over.
    if (!text2.data() || !path)
        return;
    Text2 = text2;
    PathCount = static_cast<std::uint8_t>(path.Count());
    for (std::int32_t i = 0; i < PathCount; ++i)
        Path[static_cast<std::size_t>(i)] = path[i];
}

// ---------------------------------------------------------------- TXPObj

namespace {

// Reads a version-1 record's items one after another; any item that would
// run past the end of the bytes sets Ok false and reads nothing.
struct TV1Reader {
    const std::uint8_t* M;
    std::int32_t Size;
    std::int32_t At;
    // Never set back to true, so a caller can read all items in a row and test once at the end.
    bool Ok = true;

    std::uint8_t Byte()
    {
        if (At >= Size) {
            Ok = false;
            return 0;
        }
        return M[At++];
    }
    std::uint16_t Word()
    {
        // Read in a statement of its own, because the order in which the two sides of | are
        // evaluated is not fixed and the low byte must come first.
        const std::uint8_t lo = Byte();
        return static_cast<std::uint16_t>(lo | (Byte() << 8));
    }
    std::string_view Text()
    {
        const void* zero = At < Size ? std::memchr(M + At, 0, static_cast<std::size_t>(Size - At)) : nullptr;
        if (!zero) {
            Ok = false;
            return {};
        }
        const auto n = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - (M + At));
        const std::string_view s = View(M + At, n);
        // Steps over the zero as well, to the first byte of the next item.
        At += n + 1;
        return s;
    }
    TPathView Path()
    {
        if (At >= Size || M[At] > 127 || M[At] + 1 > Size - At) {
            Ok = false;
            return {};
        }
        const TPathView p{M + At};
        At += M[At] + 1;
        return p;
    }
};

} // namespace

bool TXPObj::Read(std::span<const std::uint8_t> bytes, std::int32_t pos)
{
    const auto size = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    Text = Text2 = Comment = {};
    Path = {};
    Pos = pos;
    // Stays 0 unless the whole record is read, so only a successful Read gives a length to step
    // by.
    Length = 0;
    if (pos < 0 || pos >= size)
        return false;
    TV1Reader r{bytes.data(), size, pos + 1};
    ObjType = static_cast<char>(bytes[static_cast<std::size_t>(pos)]);
    switch (ObjType) {
    case 'V':
        Column = r.Byte();
        Row = r.Word();
        Dir = static_cast<std::int8_t>(r.Byte());
        Text = r.Text();
        break;
    case 'Y':
        Row = r.Word();
        // Serves the decoded object only: EncodeTo stores no column for a 'Y', and the cursor
        // gives such a record column 1.
        Column = 5;
        Text = r.Text();
        break;
    case 'F':
    case 'T':
        Text = r.Text();
        break;
    case 'L':
        Dir = static_cast<std::int8_t>(r.Byte());
        Text = r.Text();
        break;
    case 'C':
        Path = r.Path();
        Text = r.Text();
        Dir = static_cast<std::int8_t>(r.Byte());
        Text2 = r.Text();
        break;
    case 'J':
        Path = r.Path();
        Dir = static_cast<std::int8_t>(r.Byte());
        Text2 = r.Text();
        break;
    default:
        return false;
    }
    // The flag byte, the comment and one more byte end every type, so they are read after the
    // switch.
    Flag = r.Byte();
    Comment = r.Text();
    r.Byte(); // a spare byte
    if (!r.Ok)
        return false;
    Length = r.At - pos;
    return true;
}

// ---------------------------------------------------------------- pages

void ConvertVersion1Records(TPg* const* pageVar)
{
    TPg& page = **pageVar;
    TP0& b = page.Algorithm;
    if (b.Size() == 0)
        return;
    // The span and the views x takes from it point into the page's buffer. That holds because the
    // buffer is not touched before Assign, after the last record.
    const std::span<const std::uint8_t> old(b.Memory(), static_cast<std::size_t>(b.Size()));
    std::vector<std::uint8_t> converted;
    converted.reserve(old.size() + old.size() / 2);
    TXPObj x;
    TEObj e(pageVar);
    // x.Length is at least 1 after a successful Read, and a failed one leaves the loop by EAbort,
    // so p always advances.
    for (std::int32_t p = 0; p < b.Size(); p += x.Length) {
        if (!x.Read(old, p)) {
            ShowErrorBox(page.Ctx.UI, "Error in Database at address " + Hex(p));
            throw EAbort();
        }
        e.ObjType = x.ObjType;
        e.Column = static_cast<std::uint8_t>(x.Column);
        e.Row = static_cast<std::uint16_t>(x.Row);
        e.Dir = x.Dir;
        e.Text = x.Text;
        e.Text2 = x.Text2;
        e.PathCount = static_cast<std::uint8_t>(x.Path.Count());
        for (std::int32_t i = 0; i < e.PathCount; ++i)
            e.Path[static_cast<std::size_t>(i)] = x.Path[i];
        e.Flags = x.Flag;
        e.Link = 0;
        e.Comment.clear();
        std::int32_t len;
        if (!e.CheckSize(len))
            throw EAbort();
        const std::size_t at = converted.size();
        converted.resize(at + static_cast<std::size_t>(len));
        // The address is taken after resize, which may have moved the vector's memory.
        e.EncodeTo(converted.data() + at);
    }
    if (converted.size() > static_cast<std::size_t>(INT32_MAX))
        throw EOutOfMemory(page.Ctx.Messages[alCanNotGetMemory]);
    b.Assign(converted.data(), static_cast<std::int32_t>(converted.size()));
}

bool CheckRecords(TPg* const* pageVar)
{
    TPg& page = **pageVar;
    TP0& b = page.Algorithm;
    bool repaired = false;
    std::int32_t p = 0;
    // The size is asked for on each round because a repair changes it.
    while (p < b.Size()) {
        const std::int32_t len = HeadLength(b.Memory(), b.Size(), p);
        if (len < 0)
            ThrowDamaged(p);
        // Comes before RecordLayout, which would refuse a record running past the end. Only a
        // single stray byte is repaired: two or more are taken for a next record, and two are too
        // few for a head, so they raise EDamagedFile.
        if (p + len > b.Size() || p + len == b.LastIndex) {
            RepairEnd(b, page.Ctx.UI, p, len);
            repaired = true;
        }
        TLayout l;
        if (!RecordLayout(b.Memory(), b.Size(), p, l))
            ThrowDamaged(p);
        // After a repair this is exactly the new size, so the loop ends there.
        p += len;
    }
    return repaired;
}
