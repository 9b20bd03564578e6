#pragma once
// The link web of a page. Conditions and jump vectors (the sources) lead to
// vertices and labels (the targets) by name (their second text) or by a
// drawn arrow whose end lies on the target's cell, or on the arrow of
// another source that leads on. The web numbers the targets and sources of
// the current page (the numbers are written into the records' link words,
// so that after an edit each one is found again), follows every arrow to
// the target it reaches and, after an edit has moved objects, pushes the
// blocks that moved arrows lead to and re-routes the arrows so that they
// still reach their targets.
//
// The compiler fills the same two lists itself with the labels and links
// of every compiled page and uses them as its label and link tables: it
// calls ResolveLinks on them and writes each target's Address.

#include "model/_Obj.h"
#include "model/_XDim.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TPg;

// A copy of a drawn path: a count (0 to 127) and the moves, alternately
// columns (1st, 3rd, ...) and rows (2nd, 4th, ...). The web keeps copies,
// not views into the page, so that an arrow re-routed with a new number of
// moves (written back only at the end) is still seen as it now runs.
struct TWebPath {
    std::uint8_t Count = 0;
    std::array<std::int8_t, 127> Moves{};

    static TWebPath From(TPathView path);
    bool operator==(const TWebPath& other) const;
};

// A vertex ('V') or label ('L').
struct TWebTarget {
    TPg* Page = nullptr;
    std::int32_t Position = 0;    // of its record
    std::int32_t ChainVertex = -1; // position of the last 'V' at or before it; -1 when none
    std::string Text;              // the label name (the compiler stores it from the name on)
    std::int32_t Column = 0;
    std::int32_t Row = 0;
    std::int32_t ColumnShift = 0; // displacement found by Compare
    std::int32_t RowShift = 0;
    std::int32_t Address = -1; // program address the compiler gives it
    bool Gone = false;         // not found again after an edit
    bool Moved = false;        // shift not (0, 0)
    bool Followed = false;     // moved along by FollowVertices
    std::int32_t LinkNumber = 0; // 1, 2, 3 ... in page order
};

// A condition ('C') or jump vector ('J').
struct TWebSource {
    TPg* Page = nullptr;
    std::int32_t Position = 0;
    std::int32_t ChainVertex = -1;
    std::int32_t ChainVertexTarget = -1; // index of that vertex in the target list; -1 when unknown
    std::int32_t Column = 0;
    std::int32_t Row = 0;
    std::int32_t ColumnShift = 0;
    std::int32_t RowShift = 0;
    std::int32_t EndColumn = 0; // the end of its path
    std::int32_t EndRow = 0;
    TWebPath Path;
    std::string Text2;           // the target's name
    std::int32_t Target = -1;    // index of the target reached
    std::int32_t Next = -1;      // source on whose arrow its arrow ends
    std::int32_t Final = -1;     // source whose arrow finally reaches the target
    bool Resolved = false;
    bool Visited = false;
    bool Gone = false;
    std::int32_t LinkNumber = 0; // 1, 2, 3 ... in page order, apart from the targets'
};

// A re-routed path whose number of moves changed, to be written back.
struct TWebChange {
    std::int32_t Position = 0;
    TWebPath Path;
};

class TWeb {
public:
    // The editable object walks whatever page the variable holds (the
    // document's TDB::Current).
    explicit TWeb(TPg* const* pageVar);

    // Fills both lists from the current page, numbering the records.
    void Collect();
    // Follows every source to the target its arrow reaches.
    void ResolveLinks();
    // Collect, ResolveLinks, and remembers the buffer's last index.
    void Build();
    // After an edit of the page the web was built on: Compare,
    // FollowVertices, re-routing, ApplyChanges.
    void AdjustPaths();
    // Finds every target and source again by its link number and records
    // its displacement.
    void Compare();
    // Adds the editable object's position and path to the change list.
    void QueueChange();
    // Moves the vertices that moved arrows lead to along with them.
    void FollowVertices();
    // Writes the queued paths back.
    void ApplyChanges();

    // Moves the end of a path of a 'C' (width: ObjWidth of its text) or
    // 'J' by (columns, rows), bending it as little as the rules allow.
    // False when the path stays as it was.
    static bool MoveEnd(TWebPath& path, char type, std::int32_t width, std::int32_t columns, std::int32_t rows);

    TXDim<TWebTarget> Targets{256};
    TXDim<TWebSource> Sources{256};
    TXDim<TWebChange> Changes{16};
    TEObj EObj;
    // The algorithm buffer's last index when the web was built.
    std::int32_t LastIndex = -1;
    // Told (position, change in length) whenever ApplyChanges resizes a
    // record: every position greater than position moves by the change.
    // The editor shifts its cursor and the selector its ranges.
    std::function<void(std::int32_t, std::int32_t)> ShiftPositions;

private:
    TPg* CurrentPage() const;
    void Reroute();
    void ReachTarget(std::int32_t s);
    void Reattach(std::int32_t s, std::int32_t onto);
    void MoveSourceEnd(std::int32_t s, std::int32_t columns, std::int32_t rows);
    void ShiftEntries(std::int32_t position, std::int32_t delta);

    TPg* const* PageVar;
    TPg* BuiltPage = nullptr; // the page the lists were collected from
};
