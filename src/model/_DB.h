#pragma once
// The document: the open pages of a project, each the contents of one page
// file, with one current page on which every editing, data-table, compiler
// and debugger operation works. A page holds two growable byte buffers, the
// algorithm (object records) and the data block (data-table rows), each
// with its own ring of named undo snapshots.

#include "model/_AlgorithmMessages.h"
#include "model/_XDim.h"
#include "platform/Files.h"
#include "platform/UserServices.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the document's parts need from outside: the user services for
// error boxes and the status text, and the message table.
struct TModelContext {
    IUserServices& UI;
    const TAlgorithmMessages& Messages;
};

// A growable byte buffer. Its content is bytes 0 to LastIndex.
class TPCustom {
public:
    TPCustom(const TModelContext& ctx, std::int32_t size);
    virtual ~TPCustom() = default;
    TPCustom(const TPCustom&) = delete;
    TPCustom& operator=(const TPCustom&) = delete;

    void SetCapacity(std::int32_t n);
    void DeleteBytes(std::int32_t pos, std::int32_t n);
    // Opens n bytes at pos; the gap's bytes are not cleared.
    void InsertGap(std::int32_t pos, std::int32_t n);
    void InsertBytes(const std::uint8_t* bytes, std::int32_t pos, std::int32_t n);
    void Assign(const std::uint8_t* bytes, std::int32_t n);
    // Takes bytes read from a file (the whole rest of it) as the content.
    void LoadFromBytes(const std::uint8_t* bytes, std::size_t n);
    // Appends the content to a file image being written.
    virtual void SaveToFile(std::string& out);

    std::uint8_t* Memory() { return Mem.data(); }
    const std::uint8_t* Memory() const { return Mem.data(); }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(Mem.size()); }
    std::int32_t HighIndex() const { return Capacity() - 1; }
    std::int32_t LastIndex = -1;
    std::int32_t Size() const { return LastIndex + 1; }
    std::int32_t Step() const { return StepSize; }
    std::uint8_t Changed = 0;

protected:
    // Resizes the block; on failure the error box "Can not get memory",
    // the old content kept, and EOutOfMemory to the caller.
    void Reallocate(std::int64_t n);

    const TModelContext& Ctx;
    std::vector<std::uint8_t> Mem;
    std::int32_t StepSize;
};

struct TUndoSnapshot {
    std::vector<std::uint8_t> Bytes;
    std::int32_t ViewColumn = 0;
    std::int32_t ViewRow = 0;
    std::int32_t ObjectPosition = 0;
    std::int32_t Caret = 0;
};

// A ring of 50 whole-buffer snapshots, each named after its action.
class TUndo {
public:
    static constexpr std::int32_t Capacity = 50;

    // A non-empty name equal to the last one adds nothing (a run of one
    // kind of action is one step); "//" only breaks such a run; an empty
    // name always takes a snapshot.
    void Push(const std::string& name, const std::uint8_t* bytes, std::int32_t length, std::int32_t viewColumn,
        std::int32_t viewRow, std::int32_t objectPosition, std::int32_t caret);
    bool Pop(TUndoSnapshot& snapshot);
    bool IsEmpty() const { return Count == 0; }
    void Clear();
    std::int32_t GetCount() const { return Count; }
    const std::string& LastName() const { return Last; }

private:
    std::array<TUndoSnapshot, Capacity> Slots;
    std::int32_t Count = 0;
    std::int32_t Head = 0;
    std::string Last;
};

// The algorithm buffer of a page, and the base of its data block.
class TP0 : public TPCustom {
public:
    TP0(const TModelContext& ctx, std::int32_t size);

    void SaveUndo(const std::string& name, std::int32_t objectPosition, std::int32_t caret);
    // False, and nothing changed, when the ring is empty.
    bool Undo(std::int32_t& objectPosition, std::int32_t& caret);

    TUndo UndoRing;
    std::int32_t ViewColumn = 0;
    std::int32_t ViewRow = 0;
    std::int32_t SavedObjectPosition = 0;
    std::int32_t SavedCaret = 0;
};

// Sections of the data table and the number of cells of their rows:
// "SRAM:", "Working registers:", "EEPROM:", "I/O registers:", "I/O bits:",
// "Constants:".
inline constexpr std::array<std::int32_t, 6> DataSectionCells = {5, 4, 6, 3, 3, 3};
inline constexpr std::int32_t DataSectionCount = 6;

// A page's data block: a length word, then per section a row count and
// its rows (a flag word and one zero-terminated text per cell). The block
// is kept exactly as it stands in the page file.
class TPD : public TP0 {
public:
    struct TSectionEntry {
        std::int32_t CountPosition = 0;
        std::int32_t NextRow = 0;
        std::int32_t CellsRead = 0;
        std::int32_t RowsDone = 0;
        std::int32_t RowCount = 0;
        std::uint8_t Deferred = 0;
    };

    TPD(const TModelContext& ctx, std::int32_t size);

    // Checks a block image (as read from a page file) and returns its
    // length; EDamagedFile when a length, count or text runs past the block.
    static std::int32_t CheckBlock(const std::uint8_t* bytes, std::size_t available);

    // Takes the block at the start of bytes (already checked), returns its
    // length and locates the first cell.
    std::int32_t LoadFromMemory(const std::uint8_t* bytes, std::size_t available);
    void SaveToFile(std::string& out) override;
    void NewBlock();

    void Rewind() { ReadPosition = 4; }
    std::int32_t ReadCount();
    std::int32_t ReadFlags() { return ReadCount(); }
    std::string ReadStr();
    // Puts the trimmed cell text in place of the current cell's text;
    // returns the change in length.
    std::int32_t WriteStr();

    void First();
    void LocatePos();
    void LocateCell();
    void AddCount(std::int32_t n);
    void InsertEmptyRow();
    void InsertRow();
    void InsertRowAfter();
    std::int32_t RowEnd() const;
    void DeleteRange(std::int32_t a, std::int32_t b);
    void IndexSections();
    void SectionFirst(std::int32_t s);
    void SectionNext(std::int32_t s);

    std::int32_t Word(std::int32_t pos) const;
    void SetWord(std::int32_t pos, std::int32_t value);
    // Position just past the zero ending the text at pos.
    std::int32_t SkipStr(std::int32_t pos) const;

    std::int32_t ReadPosition = 4;
    std::int32_t CellPosition = 0;
    std::int32_t Cell = 0;
    std::int32_t Row = 0;
    std::int32_t Section = 0;
    std::int32_t RowStart = 0;
    std::int32_t CountPosition = 0;
    std::int32_t RowCount = 0;
    std::int32_t DisplayLine = 0;
    std::string CellText;
    std::array<TSectionEntry, DataSectionCount> Sections{};

private:
    // Sets the locating state from a cell's coordinates and position.
    void SetCurrent(std::int32_t section, std::int32_t row, std::int32_t cell, std::int32_t countPos,
        std::int32_t rowStart, std::int32_t cellPos, std::int32_t displayLine);
    std::string EmptyRow(std::int32_t section) const;
    // Walks the cells in order and makes current the first one for which
    // stop(section, row, cell, position) holds, or the last cell.
    void LocateWhere(const std::function<bool(std::int32_t, std::int32_t, std::int32_t, std::int32_t)>& stop);
};

// One page, one file.
class TPg {
public:
    static constexpr std::int32_t AlgorithmSize = 32768;
    static constexpr std::int32_t DataSize = 16384;
    // The largest page file read: a page's buffers are addressed by 32-bit
    // positions and copied whole by every undo step, and 64 MiB holds far
    // more objects than any program memory takes. A larger file is no page
    // and is refused before it is read.
    static constexpr std::uint64_t MaxFileSize = std::uint64_t{64} << 20;

    explicit TPg(const TModelContext& ctx);

    // The page file image (version 3) for a signature.
    std::string FileImage(const std::string& signature);
    // Writes the page file atomically; clears the modified flag only when
    // the file was written. EInOutError to the caller otherwise.
    void SaveToFile(const std::string& signature);
    // True when the page's file is no longer what this page last read from
    // it or wrote to it: someone else has changed it since.
    bool ChangedOnDisk() const { return ChangedSince(Disk, FileName); }
    // Reads a page file; a page that reads is copied to its backup
    // (".al~"), except that a page read only with a repair of its end never
    // replaces a backup that exists. A backup that can not be written is
    // told in a box and the page opens. EInOutError for a file that can not
    // be read, is no plain file or is larger than MaxFileSize.
    void LoadFromFile(const std::string& name);
    // The same from an image already in memory (no file, no backup). True
    // when the page read only with a repair of its end.
    bool LoadFromImage(const std::uint8_t* bytes, std::size_t n);

    const TModelContext& Ctx;
    std::int32_t Version = 0;
    TP0 Algorithm;
    TPD Data;
    std::uint8_t Modified = 0;
    std::string FileName;
    std::int32_t TabIndex = -1;
    std::int32_t IncludePosition = 0;
    // What the file held when the page last read or wrote it.
    TFileStamp Disk;
};

class TDB {
public:
    explicit TDB(const TModelContext& ctx);
    ~TDB();
    TDB(const TDB&) = delete;
    TDB& operator=(const TDB&) = delete;

    void SetSignature(const std::string& text) { Signature = text; }
    std::int32_t LastIndex() const { return Pages.LastIndex(); }
    bool Modified() const;
    bool AnyModified() const;
    void SetModified(bool b);
    void SelectIndex(std::int32_t i);
    void SelectTab(std::int32_t t);
    void AddPage(std::int32_t tab);
    void OpenFile(const std::string& name);
    void DeletePage(std::int32_t i);
    void DeleteTab(std::int32_t t);
    void Clear();
    std::string PageFileName(std::int32_t i) const;
    // Converts a current page of version 1.
    void Upgrade();
    TPg* Page(std::int32_t i) const { return Pages[i].get(); }
    std::int32_t IndexOf(const TPg* page) const;

    const TModelContext& Ctx;
    std::string Signature;
    TXDim<std::unique_ptr<TPg>> Pages{16};
    // Cursors bind to this variable, so that they follow the current page.
    TPg* Current = nullptr;
    std::uint8_t Compiled = 0;
};
