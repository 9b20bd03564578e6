#include "support/FakeEditorShell.h"

#include "model/_Obj.h"

#include <algorithm>

// ---------------------------------------------------------------- fake shell

bool TFakeEditorShell::Edit(TEObj& setter, bool isNew)
{
    ++SetterShows;
    SetterNew = isNew;
    if (!SetterOk)
        return false;
    setter.SetterKind = NextKind;
    setter.PayloadCount = static_cast<std::uint8_t>(NextPayload.size());
    std::copy(NextPayload.begin(), NextPayload.end(), setter.Payload.begin());
    return true;
}

std::string TFakeEditorShell::GetCommentary(const T_PObj& setter)
{
    return "Setter of kind " + std::to_string(setter.SetterKind) + " with " + std::to_string(setter.Payload.size()) +
        " bytes";
}

bool TFakeEditorShell::Find(std::int32_t& objectPosition, std::int32_t& charPosition, bool& inSecondText, bool show)
{
    Searches.push_back(show);
    SearchedPosition = objectPosition;
    SearchedChar = charPosition;
    SearchedInSecondText = inSecondText;
    if (SearchDialog)
        return SearchDialog->Find(objectPosition, charPosition, inSecondText, show);
    if (!Found)
        return false;
    objectPosition = FoundPosition;
    charPosition = FoundChar;
    inSecondText = FoundInSecondText;
    return true;
}
