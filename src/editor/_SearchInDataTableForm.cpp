#include "editor/_SearchInDataTableForm.h"

#include "model/_XStr.h"

#include <algorithm>

bool TDataTableSearch::Execute()
{
    FormShow();
    if (ShowModal)
        ShowModal(*this);
    return !Cancelled && !Text.empty();
}

bool TDataTableSearch::FindNext(TXStr& xstr)
{
    const auto length = static_cast<std::int32_t>(Text.size());
    if (length == 0 || xstr.Length() == 0)
        return false;
    for (std::int32_t p = std::max(xstr.Position, 0); p + length <= xstr.Length(); ++p) {
        xstr.Position = p;
        // The box is labelled as the case-sensitive choice: checked, letter
        // case counts.
        const bool match = CaseSensitive ? xstr.MatchText(Text) : xstr.MatchTextCI(Text);
        if (match) {
            MatchPosition = p;
            xstr.Position = p;
            return true;
        }
    }
    return false;
}
