#pragma once
// What the flow-chart editor asks of the rest of the environment, as small
// interfaces: the view that shows the page (repaint requests, scroll-bar
// ranges, the mouse cursor's shape, the hint), the command controller and
// main window (the controller's state, the view shown, whether text may be
// edited and the view scrolled, the chip check, the command states, the
// page tabs), the setter dialog and the search dialog. Beeps and message
// boxes go through the user services (platform/UserServices.h).
//
// The editor paints retained: an edit changes the page and asks for a
// repaint; the view then paints the visible page from the model, with the
// caret and the rubber band over it (TEditor::PaintView).

#include <cstdint>
#include <string>

class TEObj;
class T_PObj;
class TPg;

// The command controller's state.
enum class TControllerState : std::uint8_t {
    Editing = 0,
    Simulating = 1,
    Floating = 2, // pasted chains follow the mouse until dropped
    NoProject = 3,
};

// The mouse cursor over the page: the arrow, or the four-arrow sizing
// cursor while the page is panned.
enum class TViewCursor : std::uint8_t { crDefault, crSizeAll };

// The widget that shows the page.
class IEditorView {
public:
    virtual ~IEditorView() = default;
    // The page changed: paint it again (the view calls TEditor::PaintView).
    virtual void RequestRepaint() = 0;
    // The scroll bars: their maximum and position, in grid cells.
    virtual void SetScrollRanges(std::int32_t hMax, std::int32_t hPos, std::int32_t vMax, std::int32_t vPos) = 0;
    virtual void SetCursorShape(TViewCursor shape) = 0;
    // The hint over the page; an empty text switches hints off.
    virtual void ShowHint(const std::string& text) = 0;
};

// The command controller and the main window, as far as the editor needs
// them.
class IEditorController {
public:
    virtual ~IEditorController() = default;
    virtual TControllerState State() const = 0;
    virtual void SetState(TControllerState state) = 0;
    // The flow chart is shown (not the data table).
    virtual bool AlgorithmView() const = 0;
    // A project is open and the state is editing: the line editor may show
    // its caret.
    virtual bool CanEditText() const = 0;
    // A project is open and the state is not "no project".
    virtual bool CanScroll() const = 0;
    // The main window's chip check: asks for a chip when none is set;
    // false when none is chosen.
    virtual bool CheckChipDefined() = 0;
    // Recompute the enabled state of every command.
    virtual void UpdateCommands() = 0;
    // Everything but moving, dropping and removing a floating fragment.
    virtual void DisableAllCommands() = 0;
    // Selects the page's tab (adding one when it has none).
    virtual void SelectPage(TPg* page) = 0;
};

// The setter dialog. It works on the editor's cursor copy, which holds the
// setter kind and payload of the object being inserted or edited.
class ISetterDialog {
public:
    virtual ~ISetterDialog() = default;
    // The selected chip has the peripheral of the setter's kind.
    virtual bool ComponentExists(const TEObj& setter) = 0;
    // Shown modally; true on OK, when the setter now holds the chosen kind
    // and payload; false on Cancel, the setter as it was.
    virtual bool Edit(TEObj& setter, bool isNew) = 0;
    // The description shown as the object's hint.
    virtual std::string GetCommentary(const T_PObj& setter) = 0;
    // The name on the setter's box; "Unknown" for a kind the dialog lacks.
    virtual std::string GetSetterName(std::uint16_t kind) = 0;
};

// The search dialog. It is given the search position (an object record,
// the caret in its text, and whether that text is a condition's target)
// and gives the place found back in the same three values.
class ISearchDialog {
public:
    virtual ~ISearchDialog() = default;
    // Find shows the dialog modally; Search Again (show false) repeats the
    // last search (showing the dialog when it has no text). False when
    // cancelled or nothing was found: the position is then as it was.
    virtual bool Find(std::int32_t& objectPosition, std::int32_t& charPosition, bool& inSecondText, bool show) = 0;
};
