#pragma once
// What the flow-chart editor asks of its view, its setter dialog and its
// search dialog, as a fake that records what it was asked and answers as
// told.

#include "editor/EditorShell.h"

#include <cstdint>
#include <string>
#include <vector>

class TFakeEditorShell : public IEditorView, public ISetterDialog, public ISearchDialog {
public:
    // The view.
    void RequestRepaint() override { ++Repaints; }
    void SetScrollRanges(std::int32_t hMax, std::int32_t hPos, std::int32_t vMax, std::int32_t vPos) override
    {
        HMax = hMax;
        HPos = hPos;
        VMax = vMax;
        VPos = vPos;
    }
    void SetCursorShape(TViewCursor shape) override { Cursor = shape; }
    void ShowHint(const std::string& text) override { Hint = text; }

    // The setter dialog: OK stores NextKind and NextPayload.
    bool ComponentExists(const TEObj&) override { return HasComponent; }
    bool Edit(TEObj& setter, bool isNew) override;
    std::string GetCommentary(const T_PObj& setter) override;
    std::string GetSetterName(std::uint16_t kind) override { return "Kind" + std::to_string(kind); }

    // The search dialog: answers with Found* when Found is set, or hands
    // the search to SearchDialog when one is given.
    bool Find(std::int32_t& objectPosition, std::int32_t& charPosition, bool& inSecondText, bool show) override;

    int Repaints = 0;
    std::int32_t HMax = 0, HPos = 0, VMax = 0, VPos = 0;
    TViewCursor Cursor = TViewCursor::crDefault;
    std::string Hint;

    bool HasComponent = true;
    bool SetterOk = true;
    std::uint16_t NextKind = 1;
    std::vector<std::uint8_t> NextPayload{0x10, 0x20};
    int SetterShows = 0;
    bool SetterNew = false;

    bool Found = false;
    std::int32_t FoundPosition = 0, FoundChar = 1;
    bool FoundInSecondText = false;
    std::vector<bool> Searches; // show, one entry a search
    std::int32_t SearchedPosition = -1, SearchedChar = -1;
    bool SearchedInSecondText = false;
    ISearchDialog* SearchDialog = nullptr;
};
