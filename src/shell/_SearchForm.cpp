#include "shell/_SearchForm.h"

#include "model/_AlgorithmMessages.h"
#include "model/_DB.h"
#include "model/_Obj.h"
#include "model/_XStr.h"
#include "platform/UserServices.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// One text of an object that a search looks at.
struct TSearchedText {
    std::string_view Text;
    bool Second = false; // a condition's second text
    int Index = 0; // its order in the object: a condition's text 0, its second text 1
};

// The texts of the record under the cursor that a kind searches, in order.
int TextsOf(const T_PObj& o, char kind, std::array<TSearchedText, 2>& texts)
{
    int n = 0;
    auto add = [&](std::string_view text, bool second, int index) {
        texts[static_cast<std::size_t>(n++)] = {text, second, index};
    };
    switch (o.ObjType) {
    case 'T':
    case 'Y':
        if (kind == 'T' || kind == '*')
            add(o.Text, false, 0);
        break;
    case 'F':
    case 'V':
    case 'L':
        if (kind == o.ObjType || kind == '*')
            add(o.Text, false, 0);
        break;
    case 'C':
        if (kind == 'C' || kind == '*')
            add(o.Text, false, 0);
        if (kind == 'c' || kind == '*')
            add(o.Text2, true, 1);
        break;
    case 'J':
        if (kind == 'J' || kind == '*')
            add(o.Text2, false, 0);
        break;
    default: // setters are never searched
        break;
    }
    return n;
}

} // namespace

TPageSearch::TPageSearch(TDB& db, TXStr& xstr, IUserServices& ui, const TAlgorithmMessages& messages)
    : DB(db), XStr(xstr), UI(ui), Messages(messages)
{
}

bool TPageSearch::Find(std::int32_t& objectPosition, std::int32_t& charPosition, bool& inSecondText, bool show)
{
    ObjectPosition = objectPosition;
    CharPosition = charPosition;
    InSecondText = inSecondText;
    Found = false;
    Cancelled = false;
    if (show) {
        FormShow();
        if (ShowModal)
            ShowModal(*this);
    } else {
        SearchAgain();
    }
    if (Cancelled || !Found)
        return false;
    objectPosition = ObjectPosition;
    charPosition = CharPosition;
    inSecondText = InSecondText;
    return true;
}

bool TPageSearch::SearchButtonClick()
{
    if (Text.empty()) {
        UI.Beep();
        return false;
    }
    DoSearch(false);
    return true;
}

void TPageSearch::SearchAgain()
{
    if (!Text.empty()) {
        DoSearch(true);
        return;
    }
    FormShow();
    if (ShowModal)
        ShowModal(*this);
}

void TPageSearch::DoSearch(bool repeat)
{
    Found = false;
    Cancelled = false;
    TPg* page = DB.Current;
    if (!page || Text.empty())
        return;

    // The caret stands in front of character CharPosition (counted from 1):
    // the search starts at that character, or at the next one when it
    // repeats from the match it found last.
    std::int32_t start = std::max(CharPosition - 1, 0);
    if (repeat && Last.Page == page && Last.Object == ObjectPosition && Last.Char == CharPosition
        && Last.Second == InSecondText)
        start = CharPosition;

    T_PObj o(&DB.Current);
    const std::int32_t size = page->Algorithm.Size();
    bool walking = ObjectPosition >= 0 && ObjectPosition < size;
    if (walking) {
        o.Pos = ObjectPosition;
        o.Read();
    }
    // In the object where the search begins, the texts before the caret's
    // are passed over and the caret's text is searched from the caret on;
    // every later text from its start.
    bool first = true;
    while (walking) {
        std::array<TSearchedText, 2> texts;
        const int n = TextsOf(o, Kind, texts);
        const int caretText = o.ObjType == 'C' && InSecondText ? 1 : 0;
        for (int i = 0; i < n; ++i) {
            const TSearchedText& t = texts[static_cast<std::size_t>(i)];
            std::int32_t from = 0;
            if (first) {
                if (t.Index < caretText)
                    continue;
                if (t.Index == caretText)
                    from = start;
            }
            XStr.SetText(t.Text);
            if (from > XStr.Length())
                continue;
            XStr.Position = from;
            if (!XStr.FindText(Text, !CaseSensitive))
                continue;
            Found = true;
            InSecondText = t.Second;
            CharPosition = XStr.Position + 1;
            ObjectPosition = o.Pos;
            Last = {page, ObjectPosition, CharPosition, InSecondText};
            return;
        }
        first = false;
        walking = o.Next();
    }
    UI.MessageDlg(Messages[alSearchText] + Text + Messages[alSearchNotFound], TMsgDlgType::mtInformation, mbOK);
}
