#include "model/_Web.h"

#include "model/_DB.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

bool FitsMove(std::int32_t v) { return v >= -127 && v <= 127; }

// Signed distance from x to the span lo..hi; 0 inside it.
std::int32_t SpanDistance(std::int32_t x, std::int32_t lo, std::int32_t hi)
{
    if (x < lo)
        return x - lo;
    if (x > hi)
        return x - hi;
    return 0;
}

// Calls seg(vertical, fixed, from, to) for every move of a path walked from
// (column, row): a column move is a horizontal segment on row fixed from
// column from to column to, a row move a vertical one on column fixed.
template <typename TSegment>
void ForEachSegment(const TWebPath& path, std::int32_t column, std::int32_t row, TSegment seg)
{
    for (std::int32_t i = 0; i < path.Count; ++i) {
        const std::int32_t m = path.Moves[static_cast<std::size_t>(i)];
        if (i % 2 == 0) {
            if (seg(false, row, column, column + m))
                return;
            column += m;
        } else {
            if (seg(true, column, row, row + m))
                return;
            row += m;
        }
    }
}

// A move k (0-based) has become 0: it is taken out, and a move after it
// joins the move before it (both run the same way). False, the path left
// to the caller to discard, when the joined move would not fit.
bool RemoveZeroMove(TWebPath& p, std::int32_t k, char type)
{
    if (k == 0) {
        // A jump's first move of two keeps its place (the arrow starts
        // straight down); a single one leaves a jump without moves.
        if (type == 'J' && p.Count == 1)
            p.Count = 0;
        return true;
    }
    if (k + 1 < p.Count) {
        const std::int32_t joined = p.Moves[static_cast<std::size_t>(k - 1)] + p.Moves[static_cast<std::size_t>(k + 1)];
        if (!FitsMove(joined))
            return false;
        p.Moves[static_cast<std::size_t>(k - 1)] = static_cast<std::int8_t>(joined);
    }
    p.Count = static_cast<std::uint8_t>(k);
    if (type == 'J' && p.Count == 1 && p.Moves[0] == 0)
        p.Count = 0;
    return true;
}

void MoveEndColumns(TWebPath& path, char type, std::int32_t width, std::int32_t dc)
{
    TWebPath p = path;
    if (p.Count == 0) { // only a jump gets here
        if (!FitsMove(dc))
            return;
        p.Moves[0] = static_cast<std::int8_t>(dc);
        p.Count = 1;
        path = p;
        return;
    }
    const std::int32_t k = p.Count % 2 == 1 ? p.Count - 1 : p.Count - 2;
    const std::int32_t v = p.Moves[static_cast<std::size_t>(k)] + dc;
    if (!FitsMove(v))
        return;
    if (type == 'C' && k == 0 && std::abs(v) <= width) {
        // The arrow would turn back into its own text: it leaves the text
        // as before and turns back on a row of its own.
        if (p.Count == 1 || !FitsMove(dc))
            return;
        p.Moves[2] = static_cast<std::int8_t>(dc);
        p.Count = 3;
        path = p;
        return;
    }
    p.Moves[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(v);
    if (v == 0 && !RemoveZeroMove(p, k, type))
        return;
    path = p;
}

void MoveEndRows(TWebPath& path, char type, std::int32_t width, std::int32_t dr)
{
    TWebPath p = path;
    if (p.Count == 0) { // a jump: it can only be bent downwards
        if (dr < 0 || !FitsMove(dr))
            return;
        p.Moves[0] = 0;
        p.Moves[1] = static_cast<std::int8_t>(dr);
        p.Count = 2;
        path = p;
        return;
    }
    if (p.Count == 1) {
        if (!FitsMove(dr))
            return;
        const std::int32_t m = p.Moves[0];
        if (std::abs(m) - width <= 1 || dr > 0) {
            p.Moves[1] = static_cast<std::int8_t>(dr);
            p.Count = 2;
        } else {
            // Going up past a longer run: turn half way between the text
            // and the end, not at the end, so the arrow does not run back
            // along itself.
            const std::int32_t first = (m - width) / 2 + width;
            p.Moves[0] = static_cast<std::int8_t>(first);
            p.Moves[1] = static_cast<std::int8_t>(dr);
            p.Moves[2] = static_cast<std::int8_t>(m - first);
            p.Count = 3;
        }
        path = p;
        return;
    }
    const std::int32_t k = p.Count % 2 == 0 ? p.Count - 1 : p.Count - 2;
    const std::int32_t v = p.Moves[static_cast<std::size_t>(k)] + dr;
    if (!FitsMove(v))
        return;
    p.Moves[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(v);
    if (v == 0 && !RemoveZeroMove(p, k, type))
        return;
    path = p;
}

// End of a path walked from (column, row).
void PathEnd(const TWebPath& p, std::int32_t& column, std::int32_t& row)
{
    for (std::int32_t i = 0; i < p.Count; ++i)
        (i % 2 == 0 ? column : row) += p.Moves[static_cast<std::size_t>(i)];
}

struct TCellKey {
    const TPg* Page;
    std::int32_t Column;
    std::int32_t Row;
    bool operator==(const TCellKey&) const = default;
};

struct TCellHash {
    std::size_t operator()(const TCellKey& k) const
    {
        const std::uint64_t cell = (std::uint64_t(std::uint32_t(k.Column)) << 32) | std::uint32_t(k.Row);
        return std::hash<const void*>()(k.Page) ^ std::hash<std::uint64_t>()(cell * 0x9E3779B97F4A7C15ull);
    }
};

} // namespace

// ---------------------------------------------------------------- TWebPath

TWebPath TWebPath::From(TPathView path)
{
    TWebPath p;
    p.Count = static_cast<std::uint8_t>(path.Count());
    for (std::int32_t i = 0; i < p.Count; ++i)
        p.Moves[static_cast<std::size_t>(i)] = path[i];
    return p;
}

bool TWebPath::operator==(const TWebPath& other) const
{
    if (Count != other.Count)
        return false;
    for (std::int32_t i = 0; i < Count; ++i)
        if (Moves[static_cast<std::size_t>(i)] != other.Moves[static_cast<std::size_t>(i)])
            return false;
    return true;
}

// ---------------------------------------------------------------- TWeb

bool TWeb::MoveEnd(TWebPath& path, char type, std::int32_t width, std::int32_t columns, std::int32_t rows)
{
    // A condition's straight arrow (no moves) is part of its shape and is
    // never bent.
    if ((type != 'C' && type != 'J') || (type == 'C' && path.Count == 0))
        return false;
    const TWebPath before = path;
    if (columns != 0)
        MoveEndColumns(path, type, width, columns);
    if (rows != 0)
        MoveEndRows(path, type, type == 'C' ? width : 0, rows);
    return !(path == before);
}

TWeb::TWeb(TPg* const* pageVar) : EObj(pageVar), PageVar(pageVar) {}

TPg* TWeb::CurrentPage() const { return PageVar ? *PageVar : nullptr; }

void TWeb::Collect()
{
    Targets.Clear();
    Sources.Clear();
    BuiltPage = CurrentPage();
    if (!BuiltPage || BuiltPage->Algorithm.Size() == 0)
        return;
    T_PObj& c = EObj.Obj;
    c.ReadFirst();
    std::int32_t chainVertex = -1;
    std::int32_t chainTarget = -1;
    do {
        switch (c.ObjType) {
        case 'V':
        case 'L': {
            if (c.ObjType == 'V') {
                chainVertex = c.Pos;
                chainTarget = Targets.GetCount();
            }
            TWebTarget t;
            t.Page = BuiltPage;
            t.Position = c.Pos;
            t.ChainVertex = chainVertex;
            t.Text = c.Text;
            t.Column = c.Column;
            t.Row = c.Row;
            t.LinkNumber = Targets.GetCount() + 1;
            c.SetLink(static_cast<std::uint32_t>(t.LinkNumber));
            Targets.Add(std::move(t));
            break;
        }
        case 'C':
        case 'J': {
            TWebSource s;
            s.Page = BuiltPage;
            s.Position = c.Pos;
            s.ChainVertex = chainVertex;
            s.ChainVertexTarget = chainTarget;
            s.Column = c.Column;
            s.Row = c.Row;
            s.EndColumn = c.EndColumn;
            s.EndRow = c.EndRow;
            s.Path = TWebPath::From(c.Path);
            s.Text2 = c.Text2;
            s.LinkNumber = Sources.GetCount() + 1;
            c.SetLink(static_cast<std::uint32_t>(s.LinkNumber));
            Sources.Add(std::move(s));
            break;
        }
        default:
            break;
        }
    } while (c.Next());
}

void TWeb::ResolveLinks()
{
    const std::int32_t n = Sources.GetCount();
    for (TWebSource& s : Sources) {
        s.Target = s.Next = s.Final = -1;
        s.Resolved = false;
        s.Visited = false;
    }
    // The first target on each cell of each page.
    std::unordered_map<TCellKey, std::int32_t, TCellHash> cells;
    cells.reserve(static_cast<std::size_t>(Targets.GetCount()));
    for (std::int32_t i = 0; i < Targets.GetCount(); ++i)
        cells.emplace(TCellKey{Targets[i].Page, Targets[i].Column, Targets[i].Row}, i);

    // Only the walk of one source sets visited flags, so clearing those it
    // set is clearing them all.
    std::vector<std::int32_t> visited;
    for (std::int32_t start = 0; start < n; ++start) {
        if (Sources[start].Resolved)
            continue;
        for (std::int32_t v : visited)
            Sources[v].Visited = false;
        visited.clear();
        std::int32_t c = start;
        // Each step visits a source not visited before, so the walk ends
        // within n steps even where arrows lead onto each other in a ring.
        while (!Sources[c].Resolved) {
            TWebSource& s = Sources[c];
            const auto hit = cells.find(TCellKey{s.Page, s.EndColumn, s.EndRow});
            if (hit != cells.end()) {
                s.Target = hit->second;
                s.Resolved = true;
                break;
            }
            if (!s.Text2.empty() || s.Path.Count == 0) { // by name, or no arrow to follow
                s.Resolved = true;
                break;
            }
            s.Visited = true;
            visited.push_back(c);
            // An arrow that arrives vertically (even number of moves) ends
            // on a horizontal segment, one arriving horizontally on a
            // vertical one.
            const bool onVertical = s.Path.Count % 2 == 1;
            std::int32_t found = -1;
            for (std::int32_t j = 0; j < n && found < 0; ++j) {
                const TWebSource& o = Sources[j];
                if (o.Visited || o.Page != s.Page)
                    continue;
                ForEachSegment(o.Path, o.Column, o.Row,
                    [&](bool vertical, std::int32_t fixed, std::int32_t from, std::int32_t to) {
                        if (vertical != onVertical)
                            return false;
                        const std::int32_t across = vertical ? s.EndColumn : s.EndRow;
                        const std::int32_t along = vertical ? s.EndRow : s.EndColumn;
                        if (fixed == across && SpanDistance(along, std::min(from, to), std::max(from, to)) == 0) {
                            found = j;
                            return true;
                        }
                        return false;
                    });
            }
            if (found < 0) {
                s.Resolved = true;
                break;
            }
            s.Next = found;
            c = found;
        }
        // Everything on the way leads where the last source leads.
        const TWebSource& last = Sources[c];
        const std::int32_t target = last.Target;
        const std::int32_t final = last.Final >= 0 ? last.Final : c;
        std::int32_t k = start;
        for (std::int32_t steps = 0; k != c && k >= 0 && steps < n; ++steps) {
            TWebSource& s = Sources[k];
            s.Target = target;
            s.Final = final;
            s.Resolved = true;
            k = s.Next;
        }
    }
    for (std::int32_t v : visited)
        Sources[v].Visited = false;
}

void TWeb::Build()
{
    Collect();
    ResolveLinks();
    const TPg* page = CurrentPage();
    LastIndex = page ? page->Algorithm.LastIndex : -1;
}

void TWeb::Compare()
{
    for (TWebTarget& t : Targets)
        t.Gone = true;
    for (TWebSource& s : Sources)
        s.Gone = true;
    TPg* page = CurrentPage();
    if (!page || page->Algorithm.Size() == 0)
        return;
    T_PObj& c = EObj.Obj;
    c.ReadFirst();
    std::int32_t chainVertex = -1;
    std::int32_t chainTarget = -1;
    std::int32_t lastTarget = -1;
    std::int32_t lastSource = -1;
    // The lists are in page order with rising numbers, so the search for a
    // number goes on from the last match and gives up at a higher number:
    // a record out of order, or a second record with the same number (a
    // copy), is not matched.
    auto find = [](auto& list, std::int32_t from, std::uint32_t link, const TPg* pg) -> std::int32_t {
        if (link == 0)
            return -1;
        for (std::int32_t i = from + 1; i < list.GetCount(); ++i) {
            const auto n = static_cast<std::uint32_t>(list[i].LinkNumber);
            if (n == link && list[i].Page == pg)
                return i;
            if (n > link)
                break;
        }
        return -1;
    };
    do {
        switch (c.ObjType) {
        case 'V':
        case 'L': {
            const std::int32_t i = find(Targets, lastTarget, c.Link(), page);
            if (c.ObjType == 'V') {
                chainVertex = c.Pos;
                chainTarget = i;
            }
            if (i < 0)
                break;
            lastTarget = i;
            TWebTarget& t = Targets[i];
            t.Position = c.Pos;
            t.ChainVertex = chainVertex;
            t.ColumnShift = c.Column - t.Column;
            t.RowShift = c.Row - t.Row;
            t.Column = c.Column;
            t.Row = c.Row;
            t.Gone = false;
            t.Moved = t.ColumnShift != 0 || t.RowShift != 0;
            break;
        }
        case 'C':
        case 'J': {
            const std::int32_t i = find(Sources, lastSource, c.Link(), page);
            if (i < 0)
                break;
            lastSource = i;
            TWebSource& s = Sources[i];
            s.Position = c.Pos;
            s.ChainVertex = chainVertex;
            s.ChainVertexTarget = chainTarget;
            s.ColumnShift = c.Column - s.Column;
            s.RowShift = c.Row - s.Row;
            s.Column = c.Column;
            s.Row = c.Row;
            s.Path = TWebPath::From(c.Path);
            s.EndColumn = c.EndColumn;
            s.EndRow = c.EndRow;
            s.Gone = false;
            break;
        }
        default:
            break;
        }
    } while (c.Next());
}

void TWeb::QueueChange()
{
    TWebChange change;
    change.Position = EObj.Pos;
    change.Path.Count = EObj.PathCount;
    for (std::int32_t i = 0; i < EObj.PathCount; ++i)
        change.Path.Moves[static_cast<std::size_t>(i)] = EObj.Path[static_cast<std::size_t>(i)];
    Changes.Add(change);
}

void TWeb::FollowVertices()
{
    TPg* page = CurrentPage();
    if (!page)
        return;
    // A vertex the edit itself moved, or one moved along already, stays
    // where it is: each comparison measures shifts only from the one before,
    // so a vertex moved by the edit would otherwise be pushed a second time
    // by an arrow that reaches it in a later pass.
    std::vector<bool> moved(static_cast<std::size_t>(Targets.GetCount()));
    auto noteMoved = [&] {
        for (std::int32_t i = 0; i < Targets.GetCount(); ++i)
            if (Targets[i].Moved)
                moved[static_cast<std::size_t>(i)] = true;
    };
    noteMoved();
    T_PObj& c = EObj.Obj;
    for (std::int32_t pass = 0; pass < 10; ++pass) {
        bool any = false;
        for (const TWebSource& s : Sources) {
            if (s.Gone || (s.ColumnShift == 0 && s.RowShift == 0) || s.Next != -1 || s.Target < 0 ||
                s.Target >= Targets.GetCount())
                continue;
            TWebTarget& t = Targets[s.Target];
            if (t.Gone || t.Position == s.ChainVertex || t.Moved || t.Followed ||
                moved[static_cast<std::size_t>(s.Target)])
                continue;
            if (t.Position < 0 || t.Position >= page->Algorithm.Size() || page->Algorithm.Memory()[t.Position] != 'V')
                continue;
            t.Followed = true;
            if (s.ChainVertexTarget >= 0 && s.ChainVertexTarget < Targets.GetCount())
                Targets[s.ChainVertexTarget].Followed = true;
            c.Pos = t.Position;
            c.MoveBy(s.ColumnShift, s.RowShift);
            any = true;
        }
        if (!any)
            break;
        Compare();
        noteMoved();
    }
}

void TWeb::MoveSourceEnd(std::int32_t i, std::int32_t columns, std::int32_t rows)
{
    if (columns == 0 && rows == 0)
        return;
    TWebSource& s = Sources[i];
    EObj.Pos = s.Position;
    EObj.Column = static_cast<std::uint8_t>(s.Column);
    EObj.Row = static_cast<std::uint16_t>(s.Row);
    EObj.Load();
    if (EObj.ObjType != 'C' && EObj.ObjType != 'J')
        return;
    TWebPath path;
    path.Count = EObj.PathCount;
    for (std::int32_t k = 0; k < path.Count; ++k)
        path.Moves[static_cast<std::size_t>(k)] = EObj.Path[static_cast<std::size_t>(k)];
    const std::uint8_t oldCount = path.Count;
    if (!MoveEnd(path, EObj.ObjType, ObjWidth(static_cast<std::int32_t>(EObj.Text.size())), columns, rows))
        return;
    EObj.PathCount = path.Count;
    for (std::int32_t k = 0; k < path.Count; ++k)
        EObj.Path[static_cast<std::size_t>(k)] = path.Moves[static_cast<std::size_t>(k)];
    // Same length: written in place, so the positions in the lists stay
    // valid; a new length is written at the end.
    if (path.Count == oldCount)
        EObj.Write();
    else
        QueueChange();
    s.Path = path;
    s.EndColumn = s.Column;
    s.EndRow = s.Row;
    PathEnd(path, s.EndColumn, s.EndRow);
}

void TWeb::ReachTarget(std::int32_t i)
{
    TWebSource& s = Sources[i];
    s.Visited = true;
    if (s.Target < 0 || s.Target >= Targets.GetCount())
        return;
    const TWebTarget& t = Targets[s.Target];
    if (!t.Gone)
        MoveSourceEnd(i, t.Column - s.EndColumn, t.Row - s.EndRow);
}

void TWeb::Reattach(std::int32_t i, std::int32_t onto)
{
    const TWebSource& s = Sources[i];
    const TWebSource& o = Sources[onto];
    // The end goes onto the nearest segment of the other arrow that it can
    // meet at a right angle. Where there is none it goes onto the other
    // arrow's end, which lies on the target that arrow leads to.
    const bool onVertical = s.Path.Count % 2 == 1;
    bool found = false;
    std::int32_t bestColumns = 0, bestRows = 0;
    if (s.Path.Count > 0) {
        auto nearest = [&](bool vertical, std::int32_t fixed, std::int32_t from, std::int32_t to) {
            if (vertical != onVertical)
                return false;
            const std::int32_t lo = std::min(from, to), hi = std::max(from, to);
            const std::int32_t dc = vertical ? s.EndColumn - fixed : SpanDistance(s.EndColumn, lo, hi);
            const std::int32_t dr = vertical ? SpanDistance(s.EndRow, lo, hi) : s.EndRow - fixed;
            if (!found || std::abs(dc) + std::abs(dr) < std::abs(bestColumns) + std::abs(bestRows)) {
                found = true;
                bestColumns = dc;
                bestRows = dr;
            }
            return false;
        };
        ForEachSegment(o.Path, o.Column, o.Row, nearest);
    }
    if (!found) {
        bestColumns = s.EndColumn - o.EndColumn;
        bestRows = s.EndRow - o.EndRow;
    }
    MoveSourceEnd(i, -bestColumns, -bestRows);
}

void TWeb::Reroute()
{
    const std::int32_t n = Sources.GetCount();
    for (TWebSource& s : Sources)
        s.Visited = false;
    for (std::int32_t i = 0; i < n; ++i) {
        if (Sources[i].Gone || Sources[i].Visited || Sources[i].Target < 0)
            continue;
        if (Sources[i].Next < 0) {
            ReachTarget(i);
            continue;
        }
        // The arrows that lead on are fixed from the far end back: the
        // first on the way is put onto its target, then each one before it
        // onto the arrow after it, until this one is done.
        while (!Sources[i].Visited) {
            std::int32_t before = -1, k = i;
            bool broken = false;
            for (std::int32_t steps = 0;; ++steps) {
                if (k < 0 || k >= n || steps > n || Sources[k].Gone) {
                    broken = true;
                    break;
                }
                if (Sources[k].Visited)
                    break;
                if (Sources[k].Next < 0) {
                    ReachTarget(k);
                    break;
                }
                before = k;
                k = Sources[k].Next;
            }
            if (broken || before < 0)
                break;
            Reattach(before, k);
            Sources[before].Visited = true;
        }
    }
}

void TWeb::ShiftEntries(std::int32_t position, std::int32_t delta)
{
    for (TWebTarget& t : Targets) {
        if (t.Position > position)
            t.Position += delta;
        if (t.ChainVertex > position)
            t.ChainVertex += delta;
    }
    for (TWebSource& s : Sources) {
        if (s.Position > position)
            s.Position += delta;
        if (s.ChainVertex > position)
            s.ChainVertex += delta;
    }
}

void TWeb::ApplyChanges()
{
    for (std::int32_t i = 0; i < Changes.GetCount(); ++i) {
        const TWebChange change = Changes[i];
        EObj.Pos = change.Position;
        EObj.Load();
        if (EObj.ObjType != 'C' && EObj.ObjType != 'J')
            continue;
        EObj.PathCount = change.Path.Count;
        for (std::int32_t k = 0; k < change.Path.Count; ++k)
            EObj.Path[static_cast<std::size_t>(k)] = change.Path.Moves[static_cast<std::size_t>(k)];
        const std::int32_t delta = EObj.Replace();
        if (delta == 0)
            continue;
        for (std::int32_t j = i + 1; j < Changes.GetCount(); ++j)
            if (Changes[j].Position > change.Position)
                Changes[j].Position += delta;
        ShiftEntries(change.Position, delta);
        if (ShiftPositions)
            ShiftPositions(change.Position, delta);
    }
}

void TWeb::AdjustPaths()
{
    Changes.Clear();
    // The link numbers in the records are the lists' own only on the page
    // they were collected from.
    if (!CurrentPage() || CurrentPage() != BuiltPage)
        return;
    Compare();
    FollowVertices();
    Reroute();
    ApplyChanges();
}
