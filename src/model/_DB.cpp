#include "model/_DB.h"

#include "model/_Obj.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>

namespace {

std::int32_t ReadLE32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                                     (std::uint32_t(p[3]) << 24));
}

void AppendLE32(std::string& out, std::int32_t v)
{
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

std::string Trimmed(const std::string& s)
{
    std::size_t a = 0, b = s.size();
    while (a < b && IsBlankOrControl(s[a]))
        ++a;
    while (b > a && IsBlankOrControl(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

} // namespace

// ---------------------------------------------------------------- TPCustom

TPCustom::TPCustom(const TModelContext& ctx, std::int32_t size) : Ctx(ctx), StepSize(size > 0 ? size : 0)
{
    if (size > 0)
        Reallocate(size);
}

void TPCustom::Reallocate(std::int64_t n)
{
    if (n < 0)
        n = 0;
    try {
        if (n > INT32_MAX)
            throw std::bad_alloc();
        Mem.resize(static_cast<std::size_t>(n));
        if (Mem.capacity() > Mem.size() + static_cast<std::size_t>(StepSize) * 2)
            Mem.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        ShowErrorBox(Ctx.UI, Ctx.Messages[alCanNotGetMemory]);
        throw EOutOfMemory(Ctx.Messages[alCanNotGetMemory]);
    }
}

void TPCustom::SetCapacity(std::int32_t n)
{
    Reallocate(n);
    if (LastIndex > n - 1)
        LastIndex = n - 1;
}

void TPCustom::DeleteBytes(std::int32_t pos, std::int32_t n)
{
    if (pos < 0 || n <= 0 || pos > LastIndex)
        return;
    n = std::min(n, Size() - pos);
    std::memmove(Mem.data() + pos, Mem.data() + pos + n, static_cast<std::size_t>(Size() - pos - n));
    LastIndex -= n;
    if (StepSize + LastIndex < HighIndex())
        Reallocate(std::int64_t(Capacity()) - StepSize);
    Changed = 1;
}

void TPCustom::InsertGap(std::int32_t pos, std::int32_t n)
{
    if (n <= 0)
        return;
    pos = std::clamp(pos, 0, Size());
    if (std::int64_t(LastIndex) + n > HighIndex())
        Reallocate(std::int64_t(Capacity()) + n + StepSize);
    std::memmove(Mem.data() + pos + n, Mem.data() + pos, static_cast<std::size_t>(Size() - pos));
    LastIndex += n;
    Changed = 1;
}

void TPCustom::InsertBytes(const std::uint8_t* bytes, std::int32_t pos, std::int32_t n)
{
    if (n <= 0)
        return;
    pos = std::clamp(pos, 0, Size());
    InsertGap(pos, n);
    std::memcpy(Mem.data() + pos, bytes, static_cast<std::size_t>(n));
}

void TPCustom::Assign(const std::uint8_t* bytes, std::int32_t n)
{
    if (n < 0)
        n = 0;
    std::vector<std::uint8_t> copy(bytes, bytes + n);
    Reallocate(n);
    std::copy(copy.begin(), copy.end(), Mem.begin());
    LastIndex = n - 1;
}

void TPCustom::LoadFromBytes(const std::uint8_t* bytes, std::size_t n)
{
    if (n > static_cast<std::size_t>(INT32_MAX))
        throw EOutOfMemory(Ctx.Messages[alCanNotGetMemory]);
    Assign(bytes, static_cast<std::int32_t>(n));
}

void TPCustom::SaveToFile(std::string& out)
{
    out.append(reinterpret_cast<const char*>(Mem.data()), static_cast<std::size_t>(Size()));
}

// ---------------------------------------------------------------- TUndo

void TUndo::Push(const std::string& name, const std::uint8_t* bytes, std::int32_t length, std::int32_t viewColumn,
    std::int32_t viewRow, std::int32_t objectPosition, std::int32_t caret)
{
    if (!name.empty() && name == Last)
        return;
    Last = name;
    if (name == "//")
        return;
    TUndoSnapshot& s = Slots[static_cast<std::size_t>(Head)];
    s.Bytes.assign(bytes, bytes + std::max(length, 0));
    s.ViewColumn = viewColumn;
    s.ViewRow = viewRow;
    s.ObjectPosition = objectPosition;
    s.Caret = caret;
    if (Count < Capacity)
        ++Count;
    Head = (Head + 1) % Capacity;
}

bool TUndo::Pop(TUndoSnapshot& snapshot)
{
    if (Count == 0)
        return false;
    --Count;
    Head = (Head + Capacity - 1) % Capacity;
    snapshot = std::move(Slots[static_cast<std::size_t>(Head)]);
    Slots[static_cast<std::size_t>(Head)] = TUndoSnapshot();
    Last.clear();
    return true;
}

void TUndo::Clear()
{
    for (auto& s : Slots)
        s = TUndoSnapshot();
    Count = 0;
    Head = 0;
}

// ---------------------------------------------------------------- TP0

TP0::TP0(const TModelContext& ctx, std::int32_t size) : TPCustom(ctx, size) {}

void TP0::SaveUndo(const std::string& name, std::int32_t objectPosition, std::int32_t caret)
{
    UndoRing.Push(name, Memory(), Size(), ViewColumn, ViewRow, objectPosition, caret);
}

bool TP0::Undo(std::int32_t& objectPosition, std::int32_t& caret)
{
    if (UndoRing.IsEmpty())
        return false;
    TUndoSnapshot s;
    UndoRing.Pop(s);
    Assign(s.Bytes.data(), static_cast<std::int32_t>(s.Bytes.size()));
    ViewColumn = s.ViewColumn;
    ViewRow = s.ViewRow;
    objectPosition = s.ObjectPosition;
    caret = s.Caret;
    return true;
}

// ---------------------------------------------------------------- TPD

TPD::TPD(const TModelContext& ctx, std::int32_t size) : TP0(ctx, size)
{
    NewBlock();
}

std::string TPD::EmptyRow(std::int32_t section) const
{
    std::string row(4, '\0');
    row.append(static_cast<std::size_t>(DataSectionCells[static_cast<std::size_t>(section)]), '\0');
    return row;
}

void TPD::NewBlock()
{
    std::string block;
    AppendLE32(block, 0);
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        AppendLE32(block, 1);
        block += EmptyRow(s);
    }
    Assign(reinterpret_cast<const std::uint8_t*>(block.data()), static_cast<std::int32_t>(block.size()));
    SetWord(0, Size());
    SavedCaret = 1;
    First();
}

std::int32_t TPD::CheckBlock(const std::uint8_t* bytes, std::size_t available)
{
    if (available < 4)
        throw EDamagedFile("Damaged data block: it ends before its length");
    std::int32_t length = ReadLE32(bytes);
    if (length < 4 || static_cast<std::size_t>(length) > available)
        throw EDamagedFile("Damaged data block: its length runs past the file");
    std::int32_t pos = 4;
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        std::int32_t cells = DataSectionCells[static_cast<std::size_t>(s)];
        if (length - pos < 4)
            throw EDamagedFile("Damaged data block: a section is missing");
        std::int32_t rows = ReadLE32(bytes + pos);
        pos += 4;
        // A row takes at least its flags and one zero per cell.
        if (rows < 1 || rows > (length - pos) / (4 + cells))
            throw EDamagedFile("Damaged data block: bad row count");
        for (std::int32_t r = 0; r < rows; ++r) {
            if (length - pos < 4)
                throw EDamagedFile("Damaged data block: a row runs past its end");
            pos += 4;
            for (std::int32_t c = 0; c < cells; ++c) {
                const void* zero = std::memchr(bytes + pos, 0, static_cast<std::size_t>(length - pos));
                if (!zero)
                    throw EDamagedFile("Damaged data block: a cell runs past its end");
                pos = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - bytes) + 1;
            }
        }
    }
    if (pos != length)
        throw EDamagedFile("Damaged data block: bytes after its last section");
    return length;
}

std::int32_t TPD::LoadFromMemory(const std::uint8_t* bytes, std::size_t available)
{
    std::int32_t length = CheckBlock(bytes, available);
    Assign(bytes, length);
    First();
    return length;
}

void TPD::SaveToFile(std::string& out)
{
    SetWord(0, Size());
    TPCustom::SaveToFile(out);
}

std::int32_t TPD::Word(std::int32_t pos) const
{
    if (pos < 0 || pos > Size() - 4)
        return 0;
    return ReadLE32(Memory() + pos);
}

void TPD::SetWord(std::int32_t pos, std::int32_t value)
{
    if (pos < 0 || pos > Size() - 4)
        return;
    auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        Memory()[pos + i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

std::int32_t TPD::SkipStr(std::int32_t pos) const
{
    if (pos < 0 || pos >= Size())
        return Size();
    const void* zero = std::memchr(Memory() + pos, 0, static_cast<std::size_t>(Size() - pos));
    return zero ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - Memory()) + 1 : Size();
}

std::int32_t TPD::ReadCount()
{
    std::int32_t v = Word(ReadPosition);
    ReadPosition += 4;
    return v;
}

std::string TPD::ReadStr()
{
    std::int32_t end = SkipStr(ReadPosition);
    std::string s;
    if (ReadPosition >= 0 && ReadPosition < end)
        s.assign(reinterpret_cast<const char*>(Memory()) + ReadPosition, static_cast<std::size_t>(end - ReadPosition));
    if (!s.empty() && s.back() == '\0')
        s.pop_back();
    ReadPosition = end;
    return s;
}

void TPD::SetCurrent(std::int32_t section, std::int32_t row, std::int32_t cell, std::int32_t countPos,
    std::int32_t rowStart, std::int32_t cellPos, std::int32_t displayLine)
{
    Section = section;
    Row = row;
    Cell = cell;
    CountPosition = countPos;
    RowCount = Word(countPos);
    RowStart = rowStart;
    CellPosition = cellPos;
    DisplayLine = displayLine;
    std::int32_t end = SkipStr(cellPos);
    CellText.assign(reinterpret_cast<const char*>(Memory()) + cellPos, static_cast<std::size_t>(std::max(end - cellPos - 1, 0)));
}

void TPD::First()
{
    Section = 0;
    Row = 0;
    Cell = 0;
    LocateCell();
}

void TPD::LocateWhere(const std::function<bool(std::int32_t, std::int32_t, std::int32_t, std::int32_t)>& stop)
{
    // The last cell visited stays current when nothing stops the walk.
    std::int32_t at[7] = {0, 0, 0, 4, 8, 8, 2};
    std::int32_t pos = 4;
    std::int32_t line = 0;
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        std::int32_t countPos = pos;
        std::int32_t rows = Word(pos);
        pos += 4;
        line += 2;
        for (std::int32_t r = 0; r < rows && pos < Size(); ++r, ++line) {
            std::int32_t rowStart = pos;
            pos += 4;
            for (std::int32_t c = 0; c < DataSectionCells[static_cast<std::size_t>(s)]; ++c) {
                std::int32_t here[7] = {s, r, c, countPos, rowStart, pos, line};
                std::copy(here, here + 7, at);
                if (stop(s, r, c, pos)) {
                    SetCurrent(at[0], at[1], at[2], at[3], at[4], at[5], at[6]);
                    return;
                }
                pos = SkipStr(pos);
            }
        }
    }
    SetCurrent(at[0], at[1], at[2], at[3], at[4], at[5], at[6]);
}

void TPD::LocatePos()
{
    std::int32_t target = CellPosition;
    LocateWhere([target](std::int32_t, std::int32_t, std::int32_t, std::int32_t pos) { return pos >= target; });
}

void TPD::LocateCell()
{
    std::int32_t section = std::clamp(Section, 0, DataSectionCount - 1);
    std::int32_t cell = std::clamp(Cell, 0, DataSectionCells[static_cast<std::size_t>(section)] - 1);
    std::int32_t row = Row;
    // Row -1, or a row past the end, means the section's last row.
    std::int32_t pos = 4;
    for (std::int32_t s = 0; s < section; ++s) {
        std::int32_t rows = Word(pos);
        pos += 4;
        for (std::int32_t r = 0; r < rows && pos < Size(); ++r) {
            pos += 4;
            for (std::int32_t c = 0; c < DataSectionCells[static_cast<std::size_t>(s)]; ++c)
                pos = SkipStr(pos);
        }
    }
    std::int32_t rows = Word(pos);
    if (row < 0 || row >= rows)
        row = rows - 1;
    LocateWhere([&](std::int32_t s, std::int32_t r, std::int32_t c, std::int32_t) {
        return s == section && r == row && c == cell;
    });
}

std::int32_t TPD::WriteStr()
{
    CellText = Trimmed(CellText);
    std::int32_t oldEnd = SkipStr(CellPosition);
    std::int32_t oldLength = oldEnd - CellPosition;
    std::int32_t newLength = static_cast<std::int32_t>(CellText.size()) + 1;
    std::int32_t delta = newLength - oldLength;
    if (delta > 0)
        InsertGap(CellPosition, delta);
    else if (delta < 0)
        DeleteBytes(CellPosition, -delta);
    std::memcpy(Memory() + CellPosition, CellText.c_str(), static_cast<std::size_t>(newLength));
    SetWord(0, Size());
    Changed = 1;
    return delta;
}

void TPD::AddCount(std::int32_t n)
{
    std::int32_t count = Word(CountPosition) + n;
    if (count <= 0) {
        // A section keeps one row.
        std::string row = EmptyRow(Section);
        InsertBytes(reinterpret_cast<const std::uint8_t*>(row.data()), RowStart, static_cast<std::int32_t>(row.size()));
        count = 1;
    }
    SetWord(CountPosition, count);
    RowCount = count;
    SetWord(0, Size());
}

void TPD::InsertEmptyRow()
{
    std::string row = EmptyRow(Section);
    std::int32_t at = std::clamp(ReadPosition, 0, Size());
    InsertBytes(reinterpret_cast<const std::uint8_t*>(row.data()), at, static_cast<std::int32_t>(row.size()));
    SetWord(CountPosition, Word(CountPosition) + 1);
    SetWord(0, Size());
    CellPosition = at + 4;
    LocatePos();
}

void TPD::InsertRow()
{
    ReadPosition = RowStart;
    InsertEmptyRow();
}

void TPD::InsertRowAfter()
{
    ReadPosition = RowEnd();
    InsertEmptyRow();
}

std::int32_t TPD::RowEnd() const
{
    std::int32_t pos = RowStart + 4;
    for (std::int32_t c = 0; c < DataSectionCells[static_cast<std::size_t>(Section)]; ++c)
        pos = SkipStr(pos);
    return pos;
}

void TPD::DeleteRange(std::int32_t a, std::int32_t b)
{
    if (b < a)
        return;
    DeleteBytes(a, b - a + 1);
    SetWord(0, Size());
}

void TPD::IndexSections()
{
    std::int32_t pos = 4;
    for (std::int32_t s = 0; s < DataSectionCount; ++s) {
        TSectionEntry& e = Sections[static_cast<std::size_t>(s)];
        e.CountPosition = pos;
        e.RowCount = Word(pos);
        pos += 4;
        e.NextRow = pos;
        e.RowsDone = 0;
        e.CellsRead = 0;
        e.Deferred = 0;
        for (std::int32_t r = 0; r < e.RowCount && pos < Size(); ++r) {
            pos += 4;
            for (std::int32_t c = 0; c < DataSectionCells[static_cast<std::size_t>(s)]; ++c)
                pos = SkipStr(pos);
        }
    }
}

void TPD::SectionFirst(std::int32_t s)
{
    if (s < 0 || s >= DataSectionCount)
        return;
    ReadPosition = Sections[static_cast<std::size_t>(s)].NextRow;
    Sections[static_cast<std::size_t>(s)].CellsRead = 0;
}

void TPD::SectionNext(std::int32_t s)
{
    if (s < 0 || s >= DataSectionCount)
        return;
    TSectionEntry& e = Sections[static_cast<std::size_t>(s)];
    e.NextRow = ReadPosition;
    ++e.RowsDone;
    e.CellsRead = 0;
}

// ---------------------------------------------------------------- TPg

TPg::TPg(const TModelContext& ctx)
    : Ctx(ctx), Algorithm(ctx, AlgorithmSize), Data(ctx, DataSize)
{
}

std::string TPg::FileImage(const std::string& signature)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(Algorithm.Size() + Data.Size()) + signature.size() + 8);
    out += '#';
    AppendLE32(out, 3);
    out += signature.c_str(); // a signature never holds a zero byte
    out += '\0';
    out += '#';
    Data.SaveToFile(out);
    Algorithm.SaveToFile(out);
    return out;
}

void TPg::SaveToFile(const std::string& signature)
{
    const std::string image = FileImage(signature);
    WriteFileAtomic(FileName, image);
    Disk = TFileStamp::Of(FileName, image);
    Modified = 0;
}

void TPg::LoadFromFile(const std::string& name)
{
    Algorithm.UndoRing.Clear();
    FileName = name;
    std::vector<std::uint8_t> bytes = ReadFileBytes(name, MaxFileSize);
    bool repaired = false;
    try {
        repaired = LoadFromImage(bytes.data(), bytes.size());
    } catch (const EDamagedFile& e) {
        throw EDamagedFile(Ctx.Messages[alErrorInFile] + " " + FileNameText(name) + ": " + e.Message);
    }
    Disk = TFileStamp::Of(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The backup keeps the last page that read: a page that is refused
    // writes none, and a page that read only with a repair keeps the file
    // as it was only where no backup exists yet, never over a sound one.
    std::string backup = ChangeFileExt(name, ".al~");
    std::error_code ec;
    if (repaired && (std::filesystem::exists(backup, ec) || ec))
        return;
    try {
        WriteFileAtomic(backup, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const EInOutError&) {
        // A folder that takes no backup (a read-only example folder) does
        // not stop the page from opening; the box says what was not done.
        ShowErrorBox(Ctx.UI, Ctx.Messages.Extra(amBackupNotWritten) + "\"" + FileNameText(backup) + "\"" +
                                 Ctx.Messages.Extra(amBackupNotWrittenEnd));
    }
}

bool TPg::LoadFromImage(const std::uint8_t* bytes, std::size_t n)
{
    std::int32_t version;
    std::size_t pos;
    if (n > 0 && bytes[0] == '#') {
        if (n < 5)
            throw EDamagedFile("Damaged page: it ends inside its version");
        version = ReadLE32(bytes + 1);
        pos = 5;
    } else {
        version = 1;
        pos = 0;
    }
    if (version > 3 || version < 1) {
        ShowErrorBox(Ctx.UI, Ctx.Messages[alBadFileVersion] + FileNameText(FileName) + "\"");
        throw EAbort();
    }
    const void* zero = pos < n ? std::memchr(bytes + pos, 0, n - pos) : nullptr;
    if (!zero)
        throw EDamagedFile("Damaged page: its signature has no end");
    pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes) + 1;

    // Everything is checked before the page takes any of it.
    std::size_t blockStart = 0, blockLength = 0;
    if (pos < n && bytes[pos] == '#') {
        blockStart = pos + 1;
        blockLength = static_cast<std::size_t>(TPD::CheckBlock(bytes + blockStart, n - blockStart));
        pos = blockStart + blockLength;
    }
    TPg scratch(Ctx);
    scratch.Version = version;
    scratch.FileName = FileName;
    scratch.Algorithm.LoadFromBytes(bytes + pos, n - pos);
    bool repaired = false;
    if (version >= 2) {
        TPg* page = &scratch;
        repaired = CheckRecords(&page);
    } else {
        // A version-1 page reads when its records convert; the conversion
        // itself is the upgrade's, on the page's own bytes.
        TPg trial(Ctx);
        trial.FileName = FileName;
        trial.Algorithm.LoadFromBytes(bytes + pos, n - pos);
        TPg* page = &trial;
        ConvertVersion1Records(&page);
    }

    Version = version;
    Algorithm.Assign(scratch.Algorithm.Memory(), scratch.Algorithm.Size());
    if (blockLength > 0)
        Data.LoadFromMemory(bytes + blockStart, blockLength);
    else
        Data.NewBlock();
    Algorithm.SavedObjectPosition = 0;
    Data.First();
    return repaired;
}

// ---------------------------------------------------------------- TDB

TDB::TDB(const TModelContext& ctx) : Ctx(ctx) {}

TDB::~TDB()
{
    Clear();
}

bool TDB::Modified() const
{
    return Current != nullptr && Current->Modified != 0;
}

bool TDB::AnyModified() const
{
    for (const auto& p : Pages)
        if (p && p->Modified)
            return true;
    return false;
}

void TDB::SetModified(bool b)
{
    if (!Current)
        return;
    Current->Modified = b ? 1 : 0;
    if (b) {
        Compiled = 0;
        Ctx.UI.SetStatusText("");
    }
}

void TDB::SelectIndex(std::int32_t i)
{
    Current = (i >= 0 && i < Pages.GetCount()) ? Pages[i].get() : nullptr;
}

void TDB::SelectTab(std::int32_t t)
{
    for (const auto& p : Pages)
        if (p->TabIndex == t) {
            Current = p.get();
            return;
        }
}

void TDB::AddPage(std::int32_t tab)
{
    auto page = std::make_unique<TPg>(Ctx);
    page->TabIndex = tab;
    TPg* raw = page.get();
    Pages.Add(std::move(page));
    Current = raw;
}

std::int32_t TDB::IndexOf(const TPg* page) const
{
    for (std::int32_t i = 0; i < Pages.GetCount(); ++i)
        if (Pages[i].get() == page)
            return i;
    return -1;
}

void TDB::OpenFile(const std::string& name)
{
    std::string base = ExtractFileName(name);
    for (const auto& p : Pages)
        if (SameTextAscii(ExtractFileName(p->FileName), base)) {
            Current = p.get();
            return;
        }
    TPg* remembered = Current;
    AddPage(-1);
    TPg* added = Current;
    try {
        added->LoadFromFile(name);
        Upgrade();
    } catch (...) {
        DeletePage(IndexOf(added));
        Current = remembered;
        throw;
    }
}

void TDB::DeletePage(std::int32_t i)
{
    if (i < 0 || i >= Pages.GetCount())
        return;
    if (Pages[i].get() == Current)
        Current = nullptr;
    Pages.Delete(i);
    if (Pages.GetCount() == 0)
        Current = nullptr;
}

void TDB::DeleteTab(std::int32_t t)
{
    for (std::int32_t i = 0; i < Pages.GetCount(); ++i)
        if (Pages[i]->TabIndex == t) {
            DeletePage(i);
            for (const auto& p : Pages)
                if (p->TabIndex > t)
                    --p->TabIndex;
            return;
        }
}

void TDB::Clear()
{
    for (std::int32_t i = Pages.LastIndex(); i >= 0; --i)
        DeletePage(i);
}

std::string TDB::PageFileName(std::int32_t i) const
{
    return (i >= 0 && i < Pages.GetCount()) ? Pages[i]->FileName : std::string();
}

void TDB::Upgrade()
{
    if (!Current || Current->Version != 1)
        return;
    // The conversion changes nothing when it fails; the page then stays
    // at version 1 and the failure goes on to the caller.
    ConvertVersion1Records(&Current);
    Current->Version = 2;
}
