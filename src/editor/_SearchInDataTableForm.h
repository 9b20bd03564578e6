#pragma once
// What the data table's search dialog holds and does without its window:
// the text to find, whether letter case counts, whether the last showing
// was cancelled, and the search within one cell. The window
// (editor/qt/_SearchInDataTableForm.h) shows and edits this state.
//
// Texts are Windows-1251.

#include <cstdint>
#include <functional>
#include <string>

class TXStr;

class TDataTableSearch {
public:
    // Shows the dialog modally; FormShow has run. Without a dialog (tests)
    // the state stands as it was set.
    std::function<void(TDataTableSearch&)> ShowModal;

    // The dialog's show: clears the cancelled flag.
    void FormShow() { Cancelled = false; }
    // The Search button: an empty text counts as cancelled.
    void SearchButtonClick()
    {
        if (Text.empty())
            Cancelled = true;
    }
    void CancelButtonClick() { Cancelled = true; }
    // FormShow, then the dialog; true when a search should run.
    bool Execute();

    // With xstr holding a cell text at a start position, tries every
    // position from there to the last one where the text still fits; true
    // at the first match, whose position it keeps in MatchPosition and
    // leaves in the scanner. Letter case counts when CaseSensitive is set;
    // otherwise Latin letters match in either case. An empty cell or an
    // empty text never matches.
    bool FindNext(TXStr& xstr);

    std::string Text;
    bool CaseSensitive = false;
    bool Cancelled = false;
    std::int32_t MatchPosition = -1;
};
