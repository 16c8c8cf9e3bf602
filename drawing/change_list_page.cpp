// The page's change list in the drawing: storing, loading, binding, showing, accepting edited
// times; see change_list_page.h.
#include "drawing/change_list_page.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/number_text.h"
#include "drawing/page_services.h"
#include "drawing/shape_access.h"
#include "platform/visio/vbstr.h"
#include "platform/visio/vis_const.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// The Change List header, two lines; kept exactly as users have always seen it.
constexpr const char kChangeListHeader[] =
    "To delete lines or change times use the menu, (select this text box & click the right mouse "
    "button)\n  Time    -Segment-------------     -First-at-position-     -Moved-to-position-\n";

const CVisioShape& ChangeListShape(const PageContext& page) { return page.Slot(SlotChangeList); }

// The page's shapes by look-up text, each text asked of the host once per relinking: the lines
// of one list name the same few segments, hubs and bridges over and over.
class ShapeFinder {
  public:
    explicit ShapeFinder(const CVisioShapes& shapes) : shapes_(shapes) {}
    // False when the host finds no shape for the text; `shape` is then empty.
    bool Find(const CString& text, CVisioShape& shape) {
        auto [entry, added] = found_.try_emplace(text.Str());
        if (added && FAILED(GetShapeByText(shapes_, text, entry->second))) entry->second.Clear();
        shape = entry->second;
        return shape.IsSet();
    }

  private:
    const CVisioShapes& shapes_;
    std::map<std::string, CVisioShape> found_;
};

// Binds one end state; false when the line cannot be kept.
bool RelinkEnd(ShapeFinder& shapes, SegEndState& end) {
    if (end.kind != kEndGlued) return true;
    if (!shapes.Find(end.toShapeId, end.toShape)) return false;
    // An end glued at a bridge port is not a change the list can replay.
    if (StartsWith(ShapeName(end.toShape), names::IBridge)) return false;
    GetNamedCell(end.toShape, end.toCellName, end.toCell);
    return true;
}

bool RelinkSegmentLine(ShapeFinder& shapes, CSegTermMov& line) {
    SegEndCells& cells = line.cells;
    if (!shapes.Find(cells.segmentId, cells.segment)) return false;
    bool begin = cells.xCellName == "BeginX";
    cells.yCellName = begin ? "BeginY" : "EndY";
    cells.arrowCellName = begin ? "BeginArrow" : "EndArrow";
    GetNamedCell(cells.segment, cells.xCellName, cells.xCell);
    GetNamedCell(cells.segment, cells.yCellName, cells.yCell);
    GetNamedCell(cells.segment, cells.arrowCellName, cells.arrowCell);
    return RelinkEnd(shapes, line.firstAt) && RelinkEnd(shapes, line.movedTo);
}

bool RelinkPowerLine(ShapeFinder& shapes, CPowChg& line, bool visio60) {
    if (!shapes.Find(visio60 ? line.ibridgeId : "*" + line.ibridgeId, line.ibridge)) return false;
    if (FAILED(line.ibridge.getParent(line.group)) || !line.group.IsSet()) return false;
    line.displayName = CPowChg::DisplayNameOf(line.group);
    return true;
}

// Binds one line of either kind; false when it cannot be kept.
bool RelinkLine(ShapeFinder& shapes, CLine& line, bool visio60) {
    switch (line.Kind()) {
        case LineKind::SegmentEnd:
            return RelinkSegmentLine(shapes, static_cast<CSegTermMov&>(line));
        case LineKind::Power:
            return RelinkPowerLine(shapes, static_cast<CPowChg&>(line), visio60);
    }
    return false;
}

enum class StoredRow { Missing, Unreadable, Read };

// The last row that a row number reaches.
constexpr std::int16_t kLastReachedRow = kStoredRowLimit - 1;

bool RowExists(const CVisioShape& shape, std::int32_t row) {
    std::int16_t exists = VIS_FALSE;
    return SUCCEEDED(shape.getCellsSRCExists(VIS_SECTION_USER, static_cast<std::int16_t>(row),
                                             VIS_USER_VALUE, VIS_FALSE, exists)) &&
           exists != VIS_FALSE;
}

// The formula of row `row` (below kStoredRowLimit) of the stored rows, in the host's wide text:
// Missing past the last row, Unreadable when the row is there but its cell or formula cannot be
// fetched.
StoredRow ReadStoredRow(const CVisioShape& shape, std::int32_t row, VBstr* formula) {
    if (!RowExists(shape, row)) return StoredRow::Missing;
    CVisioCell cell;
    if (FAILED(shape.getCellsSRC(VIS_SECTION_USER, static_cast<std::int16_t>(row), VIS_USER_VALUE,
                                 cell)) ||
        FAILED(cell.getFormula(*formula))) {
        return StoredRow::Unreadable;
    }
    return StoredRow::Read;
}

// The line a stored row gives; null for a row that gives none. Lines are read from the row's
// text in the ANSI code page; a row holding a character that the code page cannot hold gives
// none, since the line's own row, written back, would not be the row.
std::unique_ptr<CLine> LineFromRow(const VBstr& formula) {
    const CString narrow = CString::FromWide(formula.Text());
    if (VBstr::FromAnsi(narrow.Str()).Text() != formula.Text()) return nullptr;
    return LineFromStoredRow(narrow);
}

bool IsBlankRow(const VBstr& formula) {
    return IsBlankStoredRow(CString::FromWide(formula.Text()));
}

// A stored row that holds something but gives no line (an unknown type, a refused form, a
// character the ANSI code page cannot hold), with its formula as the host gave it, to be
// written back unchanged.
struct UnreadRow {
    std::int32_t row;
    VBstr formula;
};

enum class RowScan {
    Complete,     // every row was read
    Unfetchable,  // a row cannot be fetched, so whether it is an unread one is not known
    PastReach,    // the section holds rows after those a row number reaches
};

// Whether the section holds rows after those a row number reaches, once kLastReachedRow is
// there: the host reaches a section's last row by itself too, and row cells are told apart by
// name, which is unique in a section ("User.Row_<n>" for a row without one).
RowScan ScanPastReach(const CVisioShape& shape) {
    CVisioCell lastReached;
    CVisioCell last;
    VBstr lastReachedName;
    VBstr lastName;
    if (FAILED(shape.getCellsSRC(VIS_SECTION_USER, kLastReachedRow, VIS_USER_VALUE, lastReached)) ||
        FAILED(shape.getCellsSRC(VIS_SECTION_USER, VIS_ROW_LAST, VIS_USER_VALUE, last)) ||
        FAILED(lastReached.getName(lastReachedName)) || FAILED(last.getName(lastName))) {
        return RowScan::Unfetchable;
    }
    return lastReachedName != lastName ? RowScan::PastReach : RowScan::Complete;
}

// The unread rows in row order.
RowScan FindUnreadRows(const CVisioShape& shape, std::vector<UnreadRow>* rows) {
    for (std::int32_t row = 0; row < kStoredRowLimit; ++row) {
        VBstr formula;
        const StoredRow read = ReadStoredRow(shape, row, &formula);
        if (read == StoredRow::Missing) return RowScan::Complete;
        if (read == StoredRow::Unreadable) return RowScan::Unfetchable;
        if (!IsBlankRow(formula) && LineFromRow(formula) == nullptr)
            rows->push_back({row, std::move(formula)});
    }
    return ScanPastReach(shape);
}

// The value cell of a row added at the end of the stored rows.
CVisioCell AddStoredRow(const CVisioShape& shape) {
    shape.AddRow(VIS_SECTION_USER, VIS_ROW_LAST, VIS_TAG_DEFAULT);
    CVisioCell cell;
    shape.getCellsSRC(VIS_SECTION_USER, VIS_ROW_LAST, VIS_USER_VALUE, cell);
    return cell;
}

std::size_t StoredLineCount(const CLinePtrArray& list) {
    return static_cast<std::size_t>(std::count_if(
        list.begin(), list.end(), [](const CLine* line) { return !line->autoGenerated; }));
}

void Tell(const PageContext& page, const char* text) {
    if (page.services != nullptr) page.services->ShowMessage(CString(text));
}

// Writes the stored rows anew: the rows no line came from first, as they are, since a drawing
// keeps what this system cannot read, then one row a line. False, every row left as it is and
// the list still dirty, when the rows in the drawing cannot all be known (a row that cannot be
// fetched now might be an unread one: a later store catches up) or the rows would pass the
// last one a row number reaches.
bool StoreRows(PageContext& page) {
    CLinePtrArray& list = page.changeList;
    const CVisioShape& shape = ChangeListShape(page);
    std::vector<UnreadRow> unread;
    switch (FindUnreadRows(shape, &unread)) {
        case RowScan::Unfetchable:
            return false;
        case RowScan::PastReach:
            Tell(page, kRowsPastReachText);
            return false;
        case RowScan::Complete:
            break;
    }
    if (unread.size() + StoredLineCount(list) > static_cast<std::size_t>(kStoredRowLimit)) {
        Tell(page, kListNotStoredText);
        return false;
    }
    list.dirty = false;
    shape.DeleteSection(VIS_SECTION_USER);
    for (const UnreadRow& row : unread) PutCellFormula(AddStoredRow(shape), row.formula);
    CString formula;
    for (const CLine* line : list) {
        if (line->autoGenerated) continue;
        line->WriteLine(formula);
        PutCellFormula(AddStoredRow(shape), formula);
    }
    return true;
}

// Drops the text up to and including its next line break; nothing without one.
void DropLine(CString& text) {
    std::int32_t lineBreak = text.Find('\n');
    if (lineBreak >= 0) text = text.Mid(lineBreak + 1);
}

}  // namespace

void SaveChangeList(PageContext& page) {
    if (page.changeList.dirty && StoreRows(page)) ShowChangeList(page);
}

void DeleteAllLines(PageContext& page) {
    page.changeList.RemoveAllLines();
    page.changeList.dirty = true;  // the lines' rows are still in the drawing
    StoreRows(page);
    ShowChangeList(page);
}

bool ChangeListHasRoom(const PageContext& page) {
    return !RowExists(ChangeListShape(page), kLastReachedRow);
}

void LoadChangeList(PageContext& page) { LoadStoredLines(page, page.changeList); }

void LoadStoredLines(const PageContext& page, CLinePtrArray& list) {
    list.RemoveAllLines();
    const CVisioShape& shape = ChangeListShape(page);
    // Every row the section holds is read, so a row after an empty one is kept; rows past
    // those a row number reaches cannot be, and the build names them (UnreadRowsMessage).
    for (std::int32_t row = 0; row < kStoredRowLimit; ++row) {
        VBstr formula;
        const StoredRow read = ReadStoredRow(shape, row, &formula);
        if (read == StoredRow::Missing) break;
        if (read == StoredRow::Unreadable) continue;
        if (std::unique_ptr<CLine> line = LineFromRow(formula)) list.AddSorted(line.release());
    }
    list.dirty = false;
}

CString UnreadRowsMessage(const PageContext& page) {
    std::vector<UnreadRow> unread;
    const bool pastReach = FindUnreadRows(ChangeListShape(page), &unread) == RowScan::PastReach;
    std::string text;
    if (!unread.empty()) {
        // Enough numbers to find the rows by; a drawing with thousands of them gets a count.
        constexpr std::size_t kListed = 20;
        text = kUnreadRowsText;
        for (std::size_t i = 0; i < unread.size() && i < kListed; ++i)
            text += (i == 0 ? " " : ", ") + std::to_string(unread[i].row + 1);
        if (unread.size() > kListed)
            text += " and " + std::to_string(unread.size() - kListed) + " more";
    }
    if (pastReach) text += (text.empty() ? "" : "\n") + std::string(kRowsPastReachText);
    return CString(std::move(text));
}

HRESULT RelinkChangeList(PageContext& page, bool visio60) {
    CVisioShapes shapes;
    HRESULT hr = page.page.getShapes(shapes);
    if (FAILED(hr)) return hr;
    ShapeFinder finder(shapes);
    CLinePtrArray& list = page.changeList;
    for (std::int32_t i = list.GetUpperBound(); i >= 0; --i) {
        CLine* line = list.GetAt(i);
        if (line->autoGenerated || !RelinkLine(finder, *line, visio60)) list.RemoveAndDelete(i);
    }
    SaveChangeList(page);
    return S_OK;
}

CString ChangeListText(const CLinePtrArray& list) {
    std::string text = kChangeListHeader;
    CString description;
    for (std::int32_t i = 0; i < list.GetSize(); ++i) {
        const CLine* line = list.GetAt(i);
        if (line->autoGenerated) continue;
        text += TimeText(line->time, 3) + "    ";
        text += line->Describe(description).Str();
        if (i != list.GetUpperBound()) text += '\n';
    }
    return CString(std::move(text));
}

void ShowChangeList(PageContext& page) {
    PutShapeText(ChangeListShape(page), ChangeListText(page.changeList));
}

bool AcceptChangeListTimes(PageContext& page) { return AcceptedChangeList(page, page.changeList); }

bool AcceptedChangeList(const PageContext& page, CLinePtrArray& list) {
    LoadStoredLines(page, list);
    CString text = ShapeText(ChangeListShape(page));
    DropLine(text);
    bool changed = false;
    for (std::int32_t i = 0; i < list.GetSize();) {
        DropLine(text);
        text.TrimLeft();
        if (text.IsEmpty()) {
            // The text ran out before the list did: nothing of this edit is taken.
            LoadStoredLines(page, list);
            return false;
        }
        // Only a time that does not begin with a digit deletes its line; a time that reads as
        // no whole millisecond ("0.0001") or does not fit leaves its line as it is.
        if (text[0] < '0' || text[0] > '9') {
            list.RemoveAndDelete(i);
            changed = true;
            continue;
        }
        std::int32_t t = 0;
        const bool fits = ParseTimeTextChecked(text.Str(), &t);
        if (fits && t != 0 && t != list.GetAt(i)->time) {
            list.GetAt(i)->time = t;
            changed = true;
        }
        ++i;
    }
    // Retimed lines go back in time order at once, so that the rows and the text written next,
    // and a further acceptance before the next load, see the list as the times say.
    list.StableSortByTime();
    list.dirty = changed;
    return changed;
}
