#include "editor/_SearchInDataTableForm.h"

#include "model/_XStr.h"


bool TDataTableSearch::Execute()
{
    FormShow();
    if (ShowModal)
        ShowModal(*this);
    return !Cancelled && !Text.empty();
}

bool TDataTableSearch::FindNext(TXStr& xstr)
{
    if (Text.empty() || xstr.Length() == 0)
        return false;
    // The box is labelled as the case-sensitive choice: checked, letter
    // case counts.
    if (!xstr.FindText(Text, !CaseSensitive))
        return false;
    MatchPosition = xstr.Position;
    return true;
}
