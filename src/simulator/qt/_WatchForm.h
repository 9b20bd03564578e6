#pragma once
// The watch windows: the program's named data by name. The SRAM watch
// shows the SRAM variables, the EEPROM watch the EEPROM variables and the
// program watch ("Labels" in the View menu) the program's labels with the
// program word at each. The window keeps one watch per name the program
// declares; the user chooses which are shown in the Add Watch dialog, sets
// a watch's radix and sign by editing one of its elements, and edits
// single elements. An array takes as many lines as its elements need. The
// element the last instruction wrote is red, an earlier one blue.
//
// The shown watches with their display settings live in the window's
// layout block: every change is copied there at once, and each start of
// debugging binds the block's names to the program's (letter case
// ignored); names the program no longer declares are dropped. Elements
// are read and written through the machine, by index, never beyond the
// end of the memory.

#include "simulator/_Debug.h"
#include "simulator/qt/_BaseForm.h"

#include <string>
#include <vector>

class QAction;
class QMenu;
class QScrollBar;
class TAddWatchForm;
class IValueEditor;
class TWatchLayout;
class TWeb;

enum class TWatchKind : std::uint8_t { SRAM, EEPROM, Program };

struct TWatch {
    std::string Name;
    std::int32_t Address = -1; // byte offset of the first element
    std::int32_t Count = 1;
    std::int32_t ElementSize = 1; // 1 to 4
    std::uint8_t Base = 3;
    bool Signed = false;
    bool Shown = false;
    bool Found = false;
};

// Elements per display line for a radix (0 to 3) and an element size (1
// to 4 bytes).
int WatchElementsPerLine(int base, int elementSize);

class TWatchForm : public TBaseForm {
    Q_OBJECT
public:
    TWatchForm(TWatchKind kind, TDebug& debug, TWatchLayout& block, IValueEditor& editor, TAddWatchForm& addWatch,
        IUserServices& ui, QWidget* parent = nullptr);
    ~TWatchForm() override;

    // The program's labels for the program watch.
    void SetLabels(const TWeb* web) { Web = web; }

    // ---- IDebugView
    // Binds the watches to the program's names (the start of debugging).
    void SetupForChip() override;
    void ResetView() override;
    void RefreshView() override;
    void EnableControls(bool enabled) override;
    void AfterStep() override;
    void ShowAtStart() override;

    // ---- the pop-up menu
    void AddWatch();
    void EditWatch();
    // The Add Watch dialog under the title; the chosen watch shown.
    void ChooseWatch(const char* title);
    void DeleteWatch();
    void ShowAllWatches();
    void DeleteAllWatches();

    // Edits the selected element.
    void Edit();
    void MouseDown(QPoint point, bool doubleClick);
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void SetTopLine(int line);

    // The display lines of the shown watches, as drawn from the first.
    std::vector<std::string> Lines() const;
    // An element's value and its font colour as drawn.
    std::int64_t ElementValue(const TWatch& w, std::int32_t offset) const;
    std::uint32_t ElementColour(const TWatch& w, std::int32_t offset) const;
    int Find(const std::string& name) const;

    const TWatchKind Kind;
    std::vector<TWatch> Watches;
    std::int32_t MemoryTop = -1;
    int SelectedWatch = -1;
    std::int32_t SelectedElement = -1;
    int TopLine = 0;
    int LinesDrawn = 0;
    std::int32_t MaxAddress = -1;
    std::int32_t MarkAddress = -1;
    bool Fresh = false;
    const bool SignLocked;

    QWidget* PaintBox;
    QScrollBar* VScrollBar;
    QMenu* PopupMenu;
    QAction* EditItem;
    QAction* DeleteItem;

protected:
    void FormShow() override { Redraw(); }
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TLine {
        int Watch;
        std::int32_t FirstElement; // index
        bool First;
    };
    struct TPlace {
        int Column, Width;
        std::int32_t Offset; // element byte offset; -1 for the name
    };
    std::vector<TLine> AllLines() const;
    std::string LineText(const TLine& line, std::vector<TPlace>* places) const;
    std::uint8_t ReadByte(std::int32_t i) const;
    void WriteByte(std::int32_t i, std::uint8_t value);
    std::size_t NameWidth() const;
    // The shown watches with their display into the block. Every change
    // of the list or of a display calls it; the block is not taken from
    // the watches when it is written, so that a layout read before the
    // watches are bound, or emptied for a new project, is kept.
    void KeepDisplay();
    // A full redraw: the scroll range follows the lines.
    void Redraw();
    void Paint();

    TDebug& Debug;
    TWatchLayout& Settings;
    IValueEditor& Editor;
    TAddWatchForm& AddWatchForm;
    IUserServices& UI;
    const TWeb* Web = nullptr;
};
