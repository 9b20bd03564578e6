/*
 * Checks, down to the byte, how pages are read from disk, edited in memory and written back. The
 * helpers assemble expected images by hand from little-endian words, zero-terminated cells and a
 * header, so results are compared with bytes built apart from the loading and saving code. The
 * first tests work on a TPD in memory; the later ones mostly put a file into a temporary folder,
 * open it through a TDB and look at the page list, the recorded message boxes, the file itself and
 * its .al~ backup. Saves and opens that must meet a failing write run as job functions through a
 * runner, and their outcome comes back as a number.
 */
#include "model/_DB.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "support/ModelFixture.h"
#include "support/PageBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the bytes as given. The stream is closed by its destructor on return, so
    // the content is in the file before a caller opens it.
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

std::string ReadFile(const std::string& path)
{
    auto b = ReadFileBytes(path);
    // The iterator pair sets the length, so zero bytes inside the file are kept and whole images
    // can be compared with ==.
    return std::string(b.begin(), b.end());
}

// Lowest byte first: 18 gives 18, 0, 0, 0. The cast to unsigned before the shift gives negative
// values their two's complement bytes, so -5 becomes FB FF FF FF.
std::string LE32(std::int32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

std::string DataContent(const TPD& d)
{
    // The size is passed explicitly because the block is full of zero bytes, and a plain C string
    // would end at the first of them.
    return std::string(reinterpret_cast<const char*>(d.Memory()), static_cast<std::size_t>(d.Size()));
}

// A data block image from its rows: per section a list of rows, each a
// flag word and its cells.
struct TRow {
    std::int32_t flags;
    std::vector<std::string> cells;
};
std::string Block(const std::vector<std::vector<TRow>>& sections)
{
    std::string body;
    for (const auto& rows : sections) {
        body += LE32(static_cast<std::int32_t>(rows.size()));
        for (const auto& r : rows) {
            body += LE32(r.flags);
            for (const auto& c : r.cells)
                body += c + std::string(1, '\0');
        }
    }
    // The length word counts itself, hence the + 4. A section with one row of three empty cells
    // adds 4 bytes of row count, 4 of flags and 3 zeros, 11 in all.
    return LE32(static_cast<std::int32_t>(body.size() + 4)) + body;
}

// The content of a fresh block. Tests replace single sections of the result, and their rows must
// keep the number of cells that DataSectionCells gives the section: the image stores no cell
// count, so a row with one cell too few would shift everything behind it.
std::vector<std::vector<TRow>> EmptySections()
{
    std::vector<std::vector<TRow>> s;
    for (auto n : DataSectionCells)
        s.push_back({TRow{0, std::vector<std::string>(static_cast<std::size_t>(n))}});
    return s;
}

// GoogleTest builds a new fixture object for each test, so each has its own folder and may reuse
// file names such as cut.alp or old.alp.
class PageFile : public ::testing::Test, public TModelFixture {
protected:
    const std::string Signature = "Varkoda for AVR. Version 3.2";
    // Versions 2 and 3 start this way: '#', four bytes of version, the signature and its closing
    // zero. A version 1 file has neither '#' nor version word and begins with the signature.
    std::string Header(std::int32_t version) { return "#" + LE32(version) + Signature + std::string(1, '\0'); }
    TTempDir Dir;
};

} // namespace

// ------------------------------------------------------------ data block

TEST_F(PageFile, NewBlockHasOneEmptyRowPerSection)
{
    TPD d(Ctx, TPg::DataSize);
    EXPECT_EQ(DataContent(d), Block(EmptySections()));
    EXPECT_EQ(d.SavedCaret, 1);
    EXPECT_EQ(d.Section, 0);
    EXPECT_EQ(d.Row, 0);
    EXPECT_EQ(d.Cell, 0);
    EXPECT_EQ(d.DisplayLine, 2);
}

TEST_F(PageFile, LocatingCellsAndDisplayLines)
{
    auto sections = EmptySections();
    sections[0] = {TRow{0, {"a", "b", "c", "d", "e"}}, TRow{1, {"f", "", "", "", "g"}}};
    sections[4] = {TRow{0, {"x", "y", "z"}}, TRow{0, {"u", "v", "w"}}, TRow{0, {"last", "", ""}}};
    std::string img = Block(sections);
    TPD d(Ctx, TPg::DataSize);
    // The return value is the number of bytes taken, here the whole image. Loading also selects
    // the first cell, so CellText is filled without a call of LocateCell.
    ASSERT_EQ(d.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(img.data()), img.size()),
        static_cast<std::int32_t>(img.size()));
    EXPECT_EQ(d.CellText, "a");

    // Rows -1 and 99 both land on the section's last row. The expected line is 2, plus the row
    // count and 2 more for each earlier section, plus the row: section 1 gives 2 + (2 + 2) + 0 =
    // 6, and row 2 of section 4 gives 2 + 4 + 3 * 3 + 2 = 17.
    struct Case {
        std::int32_t section, row, cell;
        std::string text;
        std::int32_t gotRow, line;
    } cases[] = {
        {0, 1, 4, "g", 1, 3},
        {4, -1, 0, "last", 2, 2 + 2 + 2 + 1 + 2 + 1 + 2 + 1 + 2 + 2},
        {4, 99, 0, "last", 2, 17},
        {1, 0, 0, "", 0, 6},
    };
    for (const auto& c : cases) {
        d.Section = c.section;
        d.Row = c.row;
        d.Cell = c.cell;
        d.LocateCell();
        EXPECT_EQ(d.CellText, c.text) << c.section << "/" << c.row;
        EXPECT_EQ(d.Row, c.gotRow);
        EXPECT_EQ(d.DisplayLine, c.line);
    }

    // A position finds the first cell that starts at or after it.
    d.Section = 0;
    d.Row = 1;
    d.Cell = 0;
    d.LocateCell();
    // LocateCell goes from section, row and cell to a position, LocatePos the other way. The text
    // "f" and its zero take two bytes, so f + 1 lies inside cell 0 and the next cell start is f +
    // 2, which is cell 1 of the same row.
    std::int32_t f = d.CellPosition;
    d.CellPosition = f + 1;
    d.LocatePos();
    EXPECT_EQ(d.Cell, 1);
    EXPECT_EQ(d.Row, 1);
    EXPECT_EQ(d.RowCount, 2);
}

TEST_F(PageFile, EditingCellsAndRows)
{
    TPD d(Ctx, TPg::DataSize);
    d.Section = 2;
    d.Row = 0;
    d.Cell = 1;
    d.LocateCell();
    d.CellText = "  \tvalue \r\n";
    // White space around the text is dropped before it is stored. The cell was empty, so 5 is both
    // the length of the stored text and the growth of the block.
    EXPECT_EQ(d.WriteStr(), 5);
    EXPECT_EQ(d.CellText, "value");
    // The length word at offset 0 has to follow every change of size, since CheckBlock refuses a
    // block whose length word reaches past its bytes.
    EXPECT_EQ(d.Word(0), d.Size());

    // The new row comes below the current one and its first cell becomes current, so the write
    // that follows goes there without a call of LocateCell.
    d.InsertRowAfter();
    EXPECT_EQ(d.Row, 1);
    EXPECT_EQ(d.Cell, 0);
    EXPECT_EQ(d.RowCount, 2);
    d.CellText = "second";
    d.WriteStr();
    // The new empty row takes number 1 and becomes current, while "second" moves down to row 2.
    d.InsertRow(); // before the current row
    EXPECT_EQ(d.Row, 1);
    EXPECT_EQ(d.CellText, "");

    auto sections = EmptySections();
    sections[2] = {TRow{0, {"", "value", "", "", "", ""}}, TRow{0, std::vector<std::string>(6)},
        TRow{0, {"second", "", "", "", "", ""}}};
    EXPECT_EQ(DataContent(d), Block(sections));

    // Removing the only row of a section leaves one empty row.
    d.Section = 3;
    d.Row = 0;
    d.Cell = 0;
    d.LocateCell();
    d.DeleteRange(d.RowStart, d.RowEnd() - 1);
    // This would take the count from 1 to 0, and CheckBlock refuses a section of no rows. So the
    // count must read 1 again, and the whole block must equal the one before the deletion.
    d.AddCount(-1);
    EXPECT_EQ(d.Word(d.CountPosition), 1);
    EXPECT_EQ(DataContent(d), Block(sections));
}

TEST_F(PageFile, SectionIndexForTheCompiler)
{
    auto sections = EmptySections();
    sections[5] = {TRow{0, {"A", "1", ""}}, TRow{1, {"B", "2", ""}}};
    std::string img = Block(sections);
    TPD d(Ctx, TPg::DataSize);
    d.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(img.data()), img.size());
    // Needed after the load and before the row-by-row reading: it fills Sections, whose entries
    // hold each section's row count and how many of its rows are done.
    d.IndexSections();
    EXPECT_EQ(d.Sections[5].RowCount, 2);
    d.SectionFirst(5);
    // Reading follows the stored order: the flag word, then one ReadStr per cell. The empty third
    // cell is read too, which leaves the reading at the next row's flag word when SectionNext is
    // called.
    EXPECT_EQ(d.ReadFlags(), 0);
    EXPECT_EQ(d.ReadStr(), "A");
    EXPECT_EQ(d.ReadStr(), "1");
    EXPECT_EQ(d.ReadStr(), "");
    d.SectionNext(5);
    EXPECT_EQ(d.Sections[5].RowsDone, 1);
    // Goes to the first row not yet done, not back to row 0: with RowsDone at 1 it finds row "B".
    d.SectionFirst(5);
    EXPECT_EQ(d.ReadFlags(), 1);
    EXPECT_EQ(d.ReadStr(), "B");
}

TEST_F(PageFile, DamagedDataBlocksAreRefused)
{
    // The images derived from this one are damaged in one place each. Offset 0 holds the length
    // word and offset 4 the row count of the first section.
    std::string good = Block(EmptySections());
    auto tooManyRows = EmptySections();
    std::string bigCount = Block(tooManyRows);
    bigCount.replace(4, 4, LE32(0x7FFFFFFF));
    std::string zeroRows = good;
    zeroRows.replace(4, 4, LE32(0));
    std::string longer = good;
    longer.replace(0, 4, LE32(static_cast<std::int32_t>(good.size() + 1)));
    std::string unterminated = good.substr(0, good.size() - 1);
    // The length word is set to the shortened size, so the missing zero is the only damage and a
    // length check alone can not account for the refusal.
    unterminated.replace(0, 4, LE32(static_cast<std::int32_t>(unterminated.size())));
    std::string extra = good + "x";
    // The length word covers the added byte, so the block has to be refused because its sections
    // end one byte before it does.
    extra.replace(0, 4, LE32(static_cast<std::int32_t>(extra.size())));
    std::string negative = good;
    negative.replace(0, 4, LE32(-5));

    struct Case {
        const char* what;
        std::string block;
    } cases[] = {
        {"short", "\x08\x00"}, {"row count past the block", bigCount}, {"section of no rows", zeroRows},
        {"length past the file", longer}, {"cell without its zero", unterminated}, {"bytes after the sections", extra},
        {"negative length", negative},
    };
    for (const auto& c : cases) {
        // Each block is tried twice, first by CheckBlock alone and then inside a file. The second
        // pass shows that the error gets through OpenFile and that no half-read page stays in the
        // list.
        EXPECT_THROW(TPD::CheckBlock(reinterpret_cast<const std::uint8_t*>(c.block.data()), c.block.size()),
            EDamagedFile)
            << c.what;
        std::string file = Dir.File("damaged.alp");
        std::string image = Header(3) + "#" + c.block;
        WriteFile(file, image);
        TDB db(Ctx);
        db.SetSignature(Signature);
        EXPECT_THROW(db.OpenFile(file), EDamagedFile) << c.what;
        EXPECT_EQ(db.LastIndex(), -1);
        EXPECT_EQ(ReadFile(file), image); // nothing lost
    }
}

// ------------------------------------------------------------ page files

TEST_F(PageFile, VersionTwoWithoutDataBlockGetsAnEmptyOne)
{
    std::string file = Dir.File("old.alg");
    // The file ends with its header. A data block is announced by a second '#' behind the header,
    // and without it the page gets a fresh block.
    WriteFile(file, Header(2));
    TDB db(Ctx);
    db.OpenFile(file);
    ASSERT_NE(db.Current, nullptr);
    EXPECT_EQ(db.Current->Version, 2);
    EXPECT_EQ(DataContent(db.Current->Data), Block(EmptySections()));
    EXPECT_EQ(db.Current->Algorithm.Size(), 0);
    EXPECT_EQ(db.Current->TabIndex, -1);
}

TEST_F(PageFile, BadVersionsShowTheBoxAndOpenNothing)
{
    // One version above and two below those that open; -1 also shows that the word is read as a
    // signed number or at least not taken for a small one.
    for (std::int32_t version : {4, 0, -1}) {
        std::string file = Dir.File("new.alp");
        WriteFile(file, Header(version));
        TDB db(Ctx);
        // With a page already open, a failed attempt that added a page or changed Current would
        // show.
        db.AddPage(0);
        TPg* before = db.Current;
        // UI outlives the rounds of the loop, so the boxes of the round before must go or the
        // count of one box would be wrong.
        UI.Reset();
        EXPECT_THROW(db.OpenFile(file), EAbort);
        EXPECT_EQ(db.LastIndex(), 0);
        EXPECT_EQ(db.Current, before);
        ASSERT_EQ(UI.Boxes.size(), 1u);
        EXPECT_EQ(UI.Boxes[0].Text, "Bad version of file \"" + file + "\"");
        EXPECT_EQ(UI.Boxes[0].Type, TMsgDlgType::mtError);
    }
}

TEST_F(PageFile, MissingOrDamagedFilesLeaveTheDocumentAsItWas)
{
    // Each image stops inside the header: before its first byte, after one of the four version
    // bytes, and before the zero that ends the signature.
    struct Case {
        const char* what;
        std::string image;
    } cases[] = {
        {"empty file", ""},
        {"cut in the version", "#\x03"},
        {"signature without its end", "#" + LE32(3) + "Varkoda"},
    };
    for (const auto& c : cases) {
        std::string file = Dir.File("cut.alp");
        WriteFile(file, c.image);
        TDB db(Ctx);
        EXPECT_THROW(db.OpenFile(file), EDamagedFile) << c.what;
        EXPECT_EQ(db.LastIndex(), -1);
        EXPECT_EQ(db.Current, nullptr);
    }
    TDB db(Ctx);
    // An absent file raises a different exception from a damaged one, so a caller can tell the two
    // apart.
    EXPECT_THROW(db.OpenFile(Dir.File("absent.alp")), EInOutError);
    EXPECT_EQ(db.LastIndex(), -1);
}

TEST_F(PageFile, OpeningANameThatIsOpenSelectsThatPage)
{
    std::filesystem::create_directory(Dir.File("a"));
    std::filesystem::create_directory(Dir.File("b"));
    WriteFile(Dir.File("a/MAIN.ALG"), Header(3));
    // The name matches the open page except for letter case and folder, and that is enough for
    // OpenFile to select the open page instead of reading this file.
    WriteFile(Dir.File("b/Main.alg"), Header(3) + "junk that would not read");
    TDB db(Ctx);
    db.OpenFile(Dir.File("a/MAIN.ALG"));
    TPg* first = db.Current;
    // With a second page in the list, a LastIndex that stays at 1 shows that the next OpenFile
    // added nothing.
    db.AddPage(1);
    db.OpenFile(Dir.File("b/Main.alg"));
    EXPECT_EQ(db.Current, first);
    EXPECT_EQ(db.LastIndex(), 1);
    EXPECT_FALSE(std::filesystem::exists(Dir.File("b/Main.al~"))); // nothing was read
}

TEST_F(PageFile, SaveWritesVersionThreeAndClearsModified)
{
    TPg page(Ctx);
    page.FileName = Dir.File("p.alp");
    page.Modified = 1;
    // A complete record of 18 bytes. Its length stands in it twice, as the word at offset 1 and as
    // the last two bytes.
    const std::uint8_t rec[] = {'F', 18, 0, 0, 0, 0, 0, 0, 0, 14, 0, 'N', 'O', 'P', 0, 0, 18, 0};
    page.Algorithm.InsertBytes(rec, 0, sizeof rec);
    page.SaveToFile(Signature);
    EXPECT_EQ(page.Modified, 0);
    // The records follow the data block directly, with no count or mark between them.
    std::string expected = Header(3) + "#" + Block(EmptySections()) + std::string(reinterpret_cast<const char*>(rec), sizeof rec);
    EXPECT_EQ(ReadFile(page.FileName), expected);
}

TEST_F(PageFile, BackupIsTheFileAsRead)
{
    std::string file = Dir.File("proj.alp");
    std::string image = Header(3) + "#" + Block(EmptySections());
    WriteFile(file, image);
    // This content differs from the image, so the check below passes only if OpenFile replaces an
    // existing backup.
    WriteFile(Dir.File("proj.al~"), "an older copy");
    TDB db(Ctx);
    db.OpenFile(file);
    EXPECT_EQ(ReadFile(Dir.File("proj.al~")), image);
}

namespace {

struct TSaveJob {
    TPg* Page;
    std::string Signature;
};

// Returns 0 for a save without error, 1 for a reported error that left Modified set, and 2 for a
// reported error that cleared it. The tests expect 1, so a save that wrongly succeeds fails them
// as well.
int SaveInChild(void* arg)
{
    auto* job = static_cast<TSaveJob*>(arg);
    try {
        job->Page->SaveToFile(job->Signature);
    } catch (const EInOutError&) {
        return job->Page->Modified ? 1 : 2; // reported, still modified
    }
    return 0;
}

} // namespace

TEST_F(PageFile, FailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    std::string oldImage = Header(3) + "#" + Block(EmptySections());
    TPg page(Ctx);
    // Far more than the limit of 4096 bytes set below, so the write has to fail after it has
    // begun.
    std::string big(100000, 'x');
    const std::uint8_t* b = reinterpret_cast<const std::uint8_t*>(big.data());

    // A write error half-way (the disk is full).
    std::string file = Dir.File("full.alp");
    WriteFile(file, oldImage);
    page.FileName = file;
    page.Modified = 1;
    page.Algorithm.InsertBytes(b, 0, static_cast<std::int32_t>(big.size()));
    TSaveJob job{&page, Signature};
    EXPECT_EQ(RunWithFileSizeLimit(SaveInChild, &job, 4096), 1);
    EXPECT_EQ(ReadFile(file), oldImage);

    // A folder that cannot be written to.
    std::filesystem::create_directory(Dir.File("ro"));
    std::string roFile = Dir.File("ro/locked.alp");
    // The file must be written before the folder loses its write permission. The temporary folder
    // itself is opened to other users, so that the unprivileged run can reach the path.
    WriteFile(roFile, oldImage);
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod(Dir.File("ro").c_str(), 0555);
    // The job holds a pointer to the page, so it picks up the new name without being rebuilt.
    page.FileName = roFile;
    // Permission bits do not stop root, so the save has to run without privileges for the folder
    // to refuse it.
    EXPECT_EQ(RunUnprivileged(SaveInChild, &job), 1);
    EXPECT_EQ(ReadFile(roFile), oldImage);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.File("ro")), {}), 1); // no temporary left
}

namespace {

struct TOpenJob {
    TModelContext* Ctx;
    TRecordingUserServices* UI;
    std::string File;
    std::string Box; // the one box expected, Windows-1251
};

// Each way to fail has its own number, so a failed test tells which it was: 3 for an exception, 4
// for no current page, 5 for a missing, extra or different box. 0 means that the page opened with
// just the expected box.
int OpenInChild(void* arg)
{
    auto* job = static_cast<TOpenJob*>(arg);
    TDB db(*job->Ctx);
    try {
        db.OpenFile(job->File);
    } catch (...) {
        return 3;
    }
    if (db.Current == nullptr)
        return 4;
    if (job->UI->Boxes.size() != 1 || job->UI->Boxes[0].Text != job->Box)
        return 5;
    return 0;
}

} // namespace

// A read-only folder (an example as installed) opens its pages; the box
// says that the backup copy was not written, not that the page was not
// saved.
TEST_F(PageFile, UnwritableBackupIsReportedButThePageOpens)
{
    std::filesystem::create_directory(Dir.File("ro"));
    std::string file = Dir.File("ro/proj.alp");
    // Written while the folder still allows it. Afterwards the file stays readable for everyone
    // and only the folder is closed, so reading works and creating the backup does not.
    WriteFile(file, Header(3) + "#" + Block(EmptySections()));
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod(file.c_str(), 0644);
    ::chmod(Dir.File("ro").c_str(), 0555);
    const std::string backup = Dir.File("ro/proj.al~");
    const struct {
        char Language;
        std::string Box;
    } cases[] = {
        {'E', "Can not write the backup copy \"" + backup + "\". The page is opened without a new backup."},
        {'R', "Невозможно записать резервную копию \"" + backup + "\". Страница открыта без новой резервной копии."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Language);
        Messages.SetLanguage(c.Language);
        UI.Reset();
        // The literals here are UTF-8 while the box text is Windows-1251, so the expected text is
        // converted before it is compared byte by byte.
        TOpenJob job{&Ctx, &UI, file, Utf8ToCp1251(c.Box)};
        EXPECT_EQ(RunUnprivileged(OpenInChild, &job), 0);
    }
}

// ------------------------------------------------------------ with records

namespace {

// One record per line, starting with its type letter. The name after to= is the quoted text of a V
// or L record, and both directions occur: C points forward to "Loop", J back to "Start".
const char* const EveryType = R"(
V 10 5 "Start" flags=0x20
F "r16 -> PORTB" flags=0x80
C "SREG.Z = 1" path=3,0,0,2 dir=-1 to="Loop" flags=0x10
J path=2,1 to="Start" link=7
L "Loop" dir=-1
S kind=3 payload=01,02,FF
F "Текст"
Y 7 "first line"
T "next line" flags=0x40
)";

} // namespace

TEST_F(PageFile, EveryRecordTypeAndTheDataBlockReadBackEqual)
{
    auto sections = EmptySections();
    sections[0] = {TRow{0, {"Counter", "Int8", "", "", ""}}, TRow{1, {"Buf", "Byte", "16", "", "x"}}};
    sections[5] = {TRow{0, {"Max", "100", "limit"}}};
    std::string block = Block(sections);
    auto records = BuildRecords(EveryType);

    TPg page(Ctx);
    page.FileName = Dir.File("all.alp");
    page.Algorithm.Assign(records.data(), static_cast<std::int32_t>(records.size()));
    page.Data.LoadFromMemory(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
    page.SaveToFile(Signature);
    std::string file = ReadFile(page.FileName);

    // The page was saved outside any TDB, so this one has to read it from the file.
    TDB db(Ctx);
    db.OpenFile(page.FileName);
    ASSERT_NE(db.Current, nullptr);
    EXPECT_EQ(db.Current->Version, 3);
    // Records are compared as text lines, so a mismatch shows which record and field differ. The
    // data block is compared as raw bytes below.
    EXPECT_EQ(DumpRecords(std::vector<std::uint8_t>(db.Current->Algorithm.Memory(),
                  db.Current->Algorithm.Memory() + db.Current->Algorithm.Size())),
        RecordLines(EveryType));
    EXPECT_EQ(DataContent(db.Current->Data), block);
    EXPECT_EQ(db.Current->Algorithm.SavedObjectPosition, 0);
    EXPECT_EQ(db.Current->Data.Section, 0);
    EXPECT_EQ(db.Current->Data.CellText, "Counter");
    EXPECT_EQ(ReadFile(Dir.File("all.al~")), file);
    EXPECT_TRUE(UI.Boxes.empty());
}

TEST_F(PageFile, VersionOnePagesConvertAndSaveAsVersionThree)
{
    // The same text is built in the version 1 layout here and expected again after the conversion,
    // so nothing may be lost, names in to= included.
    const char* v1 = R"(
V 4 2 "Main" flags=0x80
F "NOP"
C "A" path=1,1 dir=-1 to="Main"
J path=0,3 to="Main"
L "Here"
Y 9 "text"
T "more"
)";
    // Version 1: the signature at the very start, no data block.
    std::string image = Signature + std::string(1, '\0');
    auto recs = BuildVersion1Records(v1);
    image.append(recs.begin(), recs.end());
    std::string file = Dir.File("old.alp");
    WriteFile(file, image);

    TDB db(Ctx);
    db.OpenFile(file);
    ASSERT_NE(db.Current, nullptr);
    // A converted page counts as version 2 in memory. The 3 appears only when the saved file is
    // read again.
    EXPECT_EQ(db.Current->Version, 2);
    EXPECT_EQ(DataContent(db.Current->Data), Block(EmptySections()));
    std::vector<std::string> converted = DumpRecords(std::vector<std::uint8_t>(
        db.Current->Algorithm.Memory(), db.Current->Algorithm.Memory() + db.Current->Algorithm.Size()));
    EXPECT_EQ(converted, RecordLines(R"(
V 4 2 "Main" flags=0x80
F "NOP"
C "A" path=1,1 dir=-1 to="Main"
J path=0,3 to="Main"
L "Here"
Y 9 "text"
T "more"
)"));

    db.Current->SaveToFile(Signature);
    // A new TDB is needed: the first one has this name open and would select its page without
    // reading the saved file.
    TDB again(Ctx);
    again.OpenFile(file);
    EXPECT_EQ(again.Current->Version, 3);
    EXPECT_EQ(DumpRecords(std::vector<std::uint8_t>(again.Current->Algorithm.Memory(),
                  again.Current->Algorithm.Memory() + again.Current->Algorithm.Size())),
        converted);
}

TEST_F(PageFile, DamagedRecordsRefuseThePage)
{
    auto records = BuildRecords("F \"NOP\"\nF \"NOP\"");
    // The first record takes 18 bytes, so the second has its letter at 18 and its length word from
    // 19. The high byte is already 0, which makes the word exactly 3.
    records[18 + 1] = 3; // the second record's length word: shorter than any layout
    std::string image = Header(3) + "#" + Block(EmptySections()) + std::string(records.begin(), records.end());
    std::string file = Dir.File("bad.alp");
    WriteFile(file, image);
    TDB db(Ctx);
    try {
        db.OpenFile(file);
        FAIL() << "a damaged record was taken";
    } catch (const EDamagedFile& e) {
        // The message has to name the file, so that the user knows which page was refused.
        EXPECT_NE(e.Message.find("bad.alp"), std::string::npos) << e.Message;
    }
    EXPECT_EQ(db.LastIndex(), -1);
    EXPECT_EQ(ReadFile(file), image);
    // A page that does not read leaves no backup of itself.
    EXPECT_FALSE(std::filesystem::exists(Dir.File("bad.al~")));
}

// Opening a damaged file never costs the last good backup: only a page that
// reads is copied to the backup, and one that reads only with a repair of
// its end is copied only where there is no backup yet.
TEST_F(PageFile, ADamagedFileNeverReplacesTheBackup)
{
    auto records = BuildRecords("V 0 0 \"A\"\nF \"NOP\"");
    // Also serves as the existing backup. It differs from every image in the table, so a replaced
    // backup can not go unnoticed.
    const std::string sound = Header(3) + "#" + Block(EmptySections()) + std::string(records.begin(), records.end());
    auto badLength = records;
    // The V record named "A" takes 20 bytes, so the second record starts at offset 20.
    badLength[20 + 1] = 3; // the second record's length word
    std::string badBlock = Block(EmptySections());
    badBlock.replace(4, 4, LE32(0));
    const auto unknown = BuildVersion1Records("V 1 2 \"A\"");
    std::string unknownType(unknown.begin(), unknown.end());
    unknownType += "Q";
    struct Case {
        const char* What;
        std::string Image;
        bool Opens;
    } cases[] = {
        {"bad version", Header(4), false},
        {"cut in its version", "#\x03", false},
        {"damaged data block", Header(3) + "#" + badBlock, false},
        {"damaged record", Header(3) + std::string(badLength.begin(), badLength.end()), false},
        {"version 1 with an unknown record", Signature + std::string(1, '\0') + unknownType, false},
        {"last record repaired", sound.substr(0, sound.size() - 1), true},
        {"stray byte repaired", sound + "x", true},
    };
    const std::string file = Dir.File("page.alp");
    const std::string backup = Dir.File("page.al~");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        for (bool hadBackup : {true, false}) {
            SCOPED_TRACE(hadBackup ? "with a backup" : "without a backup");
            // A round that opens its page without a backup leaves one behind, so each round starts
            // by removing it.
            std::filesystem::remove(backup);
            if (hadBackup)
                WriteFile(backup, sound);
            WriteFile(file, c.Image);
            TDB db(Ctx);
            bool opened = true;
            try {
                db.OpenFile(file);
            } catch (const Exception&) {
                opened = false;
            }
            EXPECT_EQ(opened, c.Opens);
            EXPECT_EQ(ReadFile(file), c.Image);
            if (hadBackup)
                EXPECT_EQ(ReadFile(backup), sound);
            else if (c.Opens) // the file as it was, before it is saved repaired
                EXPECT_EQ(ReadFile(backup), c.Image);
            else
                EXPECT_FALSE(std::filesystem::exists(backup));
        }
    }
}

// A cut last record gives one outcome, told once: the page opens repaired
// after one "Error of End!" box, or it is refused as damaged with no box.
TEST_F(PageFile, ACutPageOpensRepairedOrIsRefusedWithoutARepairBox)
{
    const auto records = BuildRecords("V 0 0 \"A\"\nF \"r16 -> PORTB\" comment=\"c\"");
    const std::string whole = Header(3) + "#" + Block(EmptySections()) + std::string(records.begin(), records.end());
    // Offset of the F record in the file: all record bytes but the 20 of the V record lie behind
    // it.
    const std::size_t lastRecord = whole.size() - (records.size() - 20);
    int opened = 0, refused = 0;
    // The first cut keeps the type letter and the two bytes of the length word, the last one lacks
    // a single byte. Cuts inside those first three bytes are not covered here.
    for (std::size_t cut = lastRecord + 3; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string file = Dir.File("cut.alp");
        WriteFile(file, whole.substr(0, cut));
        UI.Reset();
        TDB db(Ctx);
        try {
            db.OpenFile(file);
            ++opened;
            ASSERT_EQ(UI.Boxes.size(), 1u);
            EXPECT_EQ(UI.Boxes[0].Text, "Error of End!");
            // The repair must bring the record back to its full length, not drop it.
            EXPECT_EQ(db.Current->Algorithm.Size(), static_cast<std::int32_t>(records.size()));
        } catch (const EDamagedFile&) {
            ++refused;
            EXPECT_TRUE(UI.Boxes.empty());
            EXPECT_EQ(db.LastIndex(), -1);
        }
    }
    // Both outcomes have to occur, otherwise one branch of the loop would never have been checked.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(PageFile, ADamagedEndIsRepairedOnReading)
{
    auto records = BuildRecords("F \"NOP\"");
    records.push_back('x'); // a stray byte after the last record
    std::string file = Dir.File("end.alp");
    // No data block here: the records may follow the header directly, even in version 3.
    WriteFile(file, Header(3) + std::string(records.begin(), records.end()));
    TDB db(Ctx);
    db.OpenFile(file);
    ASSERT_NE(db.Current, nullptr);
    // Of the 19 bytes the stray one is dropped, which leaves the 18 of the sound record.
    EXPECT_EQ(db.Current->Algorithm.Size(), 18);
    ASSERT_EQ(UI.Boxes.size(), 1u);
    EXPECT_EQ(UI.Boxes[0].Text, "Error of End!");
}
