#pragma once
// What the search dialog of the flow chart holds and does without its
// window: the text to find, whether letter case counts, the kind of object
// searched, and the search through the object texts of the current page
// from the editor's caret onwards. The window (shell/qt/_SearchForm.h)
// shows and edits this state. It is the editor's search dialog.
//
// Texts are Windows-1251.

#include "editor/EditorShell.h"

#include <cstdint>
#include <functional>
#include <string>

class IUserServices;
class TAlgorithmMessages;
class TDB;
class TPg;
class TXStr;

class TPageSearch : public ISearchDialog {
public:
    // The kinds of object searched: "T" text blocks, "F" fields, "V"
    // vertices, "L" labels, "C" conditions, "c" condition vectors (their
    // second texts), "J" JMP vectors, "*" all.
    static constexpr const char* Kinds = "TFVLCcJ*";

    TPageSearch(TDB& db, TXStr& xstr, IUserServices& ui, const TAlgorithmMessages& messages);

    // The editor's Find (show) and Search Again.
    bool Find(std::int32_t& objectPosition, std::int32_t& charPosition, bool& inSecondText, bool show) override;

    // Shows the dialog modally; FormShow has run, and the dialog's Search
    // button runs SearchButtonClick. Without a dialog (tests) the state
    // stands as it was set.
    std::function<void(TPageSearch&)> ShowModal;

    // The dialog's show: not cancelled.
    void FormShow() { Cancelled = false; }
    // The Search button: with an empty text the beep, and the dialog stays
    // (false); otherwise the search, and the dialog closes (true).
    bool SearchButtonClick();
    // Cancel, Esc and the window's close box.
    void CancelButtonClick() { Cancelled = true; }
    // With a text the search at once (repeating); with none the dialog.
    void SearchAgain();
    // The search from the position in and out; the "not Found" box when the
    // page holds no further match, the position then unchanged. It starts
    // at the caret's character, so that a match at the caret is found;
    // repeating, it starts one character further when the caret stands on
    // the last match, so that it finds the next one.
    void DoSearch(bool repeat = false);

    std::string Text;
    bool CaseSensitive = false; // checked: letter case counts
    char Kind = '*';

    // The search position in and out: an object record's position in the
    // page buffer, the caret in its text (1 in front of its first
    // character), and whether that text is a condition's second text.
    std::int32_t ObjectPosition = 0;
    std::int32_t CharPosition = 1;
    bool InSecondText = false;
    bool Found = false;
    bool Cancelled = false;

private:
    TDB& DB;
    TXStr& XStr;
    IUserServices& UI;
    const TAlgorithmMessages& Messages;

    // The last match, so that repeating moves past it.
    struct TMatch {
        const TPg* Page = nullptr;
        std::int32_t Object = -1;
        std::int32_t Char = -1;
        bool Second = false;
    } Last;
};
