#include "model/_DataTableReader.h"

#include "model/_DataLine.h"
#include "model/_Expression.h"
#include "model/_LineMessage.h"
#include "model/_XStr.h"

#include <algorithm>

TDataTableReader::TDataTableReader(const TModelContext& ctx, TDB& db, TXStr& xstr, TExpression& expression,
    TDataLine& dataLine)
    : Ctx(ctx), DB(db), XStr(xstr), Expression(expression), DataLine(dataLine)
{
}

TPD::TSectionEntry& TDataTableReader::Entry(TPD& d) const
{
    return d.Sections[static_cast<std::size_t>(std::clamp(CurrentSection, 0, DataSectionCount - 1))];
}

void TDataTableReader::ClearSourcePages()
{
    SourcePages.Clear();
}

void TDataTableReader::AddSourcePage()
{
    if (DB.Current)
        SourcePages.Add(DB.Current);
}

std::string TDataTableReader::NextCell()
{
    TPD* d = Data();
    if (!d)
        return {};
    ++Entry(*d).CellsRead;
    return d->ReadStr();
}

bool TDataTableReader::ParseValueCell()
{
    NotAValue = 0;
    const std::string text = NextCell();
    if (!XStr.SetText(text))
        return false;
    if (!Expression.Evaluate() || XStr.SkipBlanks())
        NotAValue = 1;
    return true;
}

bool TDataTableReader::ParseDataCell(std::span<std::uint8_t> buffer, std::int32_t elementSize)
{
    NotAValue = 0;
    const std::string text = NextCell();
    if (!XStr.SetText(text))
        return false;
    if (!DataLine.ReadItems(buffer, elementSize, false))
        NotAValue = 1;
    return true;
}

bool TDataTableReader::CheckCellValue()
{
    TPD* d = Data();
    if (!d)
        return false;
    TPD::TSectionEntry& e = Entry(*d);
    if (NotAValue) {
        if (e.Deferred)
            throw ELineMessage(Ctx.UI, Ctx.Messages[alCanNotDefineConstant]);
        e.Deferred = 1;
        RepeatFlag = 1;
        return false;
    }
    e.Deferred = 0;
    return true;
}
