// Record mode's snapshots and recorded lines; see record_mode.h.
#include "drawing/record_mode.h"

#include <memory>

#include "drawing/change_line.h"
#include "drawing/change_list_page.h"
#include "drawing/host_collection.h"
#include "drawing/shape_access.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "platform/win/win_msgbox.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// The names of one end's cells; the X cell's name says which end a line is about.
struct EndNames {
    const char* x;
    const char* y;
};
constexpr EndNames kBeginNames{"BeginX", "BeginY"};
constexpr EndNames kEndNames{"EndX", "EndY"};

// The clock of the step on display; false without one.
bool DisplayClock(const PageContext& page, std::int32_t* clock) {
    // Both a missing scenario and a scenario with no display position end up as null here, and
    // `*clock` is then left untouched.
    const SimWorld* shown = page.scenario != nullptr ? page.scenario->GetDisplayPosition() : nullptr;
    if (shown == nullptr) return false;
    *clock = shown->Clock();
    return true;
}

// Leaves `xCell` to the caller, since a glued end takes it from its connection and a free end
// looks it up by name.
void BindEndCells(const CVisioShape& segment, const CString& id, const EndNames& end,
                  SegEndCells& cells) {
    cells.segment = segment;
    cells.segmentId = id;
    cells.xCellName = end.x;
    cells.yCellName = end.y;
    GetNamedCell(segment, end.y, cells.yCell);
}

// Every field the row of this end would hold is there: a row with an empty field would shift
// the fields after it when read back.
bool IsComplete(const SegEndCells& cells, const SegEndState& end) {
    if (!IsOneRowField(cells.segmentId) || !IsOneRowField(cells.xCellName)) return false;
    // An unset end is neither glued nor free, so it fails here too; that is how a snapshot that
    // broke off early gets rejected.
    if (end.kind == kEndGlued) return IsOneRowField(end.toShapeId) && IsOneRowField(end.toCellName);
    return end.kind == kEndFree && !end.xFormula.IsEmpty() && !end.yFormula.IsEmpty();
}

// A prefix test, because Visio gives copies of a shape a suffix such as ".12" that an exact
// comparison would miss.
bool IsGluedToBridgeBody(const SegEndState& end) {
    return end.kind == kEndGlued && StartsWith(ShapeName(end.toShape), names::IBridge);
}

// One formula axis is enough: x at "2.5 in" with y computed from another cell counts as a formula
// position.
bool IsFormulaPosition(const SegEndState& end) {
    return end.kind == kEndFree &&
           !(IsPlainConstantFormula(end.xFormula) && IsPlainConstantFormula(end.yFormula));
}

// The line reads back from its own stored row field for field.
bool ReadsBack(const CSegTermMov& line) {
    // Writes the row and parses it again, so a field that the row format would alter is found
    // before the line enters the list. The kind must be tested before the static_cast below.
    CString row;
    line.WriteLine(row);
    const std::unique_ptr<CLine> stored = LineFromStoredRow(row);
    if (stored == nullptr || stored->Kind() != LineKind::SegmentEnd) return false;
    const auto* read = static_cast<const CSegTermMov*>(stored.get());
    // Compares only what identifies an end of that kind: shape id and cell name when glued, the
    // two formulas when free. Host objects and the connection's place are left out.
    auto same = [](const SegEndState& a, const SegEndState& b) {
        return a.kind == b.kind && (a.kind == kEndGlued
                                        ? a.toShapeId == b.toShapeId && a.toCellName == b.toCellName
                                        : a.xFormula == b.xFormula && a.yFormula == b.yFormula);
    };
    return read->time == line.time && read->cells.segmentId == line.cells.segmentId &&
           read->cells.xCellName == line.cells.xCellName && same(read->firstAt, line.firstAt) &&
           same(read->movedTo, line.movedTo);
}

// Puts the end back where the before snapshot has it; a glued end's connection goes back to
// its place in the page's connection list, which decides the order in which a later walk of the
// drawing meets the LANs, and so their numbers.
RecordOutcome PutBack(const CSegTermMov& before) {
    const SegEndState& at = before.firstAt;
    if (!IsComplete(before.cells, at)) return RecordOutcome::RevertFailed;
    // Only a glued end with a positive place can return to its old position in the connection
    // list; any other end goes through PutSegmentEnd.
    const HRESULT hr = at.kind == kEndGlued && at.place > 0
                           ? before.cells.xCell.GlueToAt(at.toCell, at.place)
                           : PutSegmentEnd(before.cells, at);
    // A successful put-back is still a refusal for the caller, because the edit itself was not
    // recorded.
    return SUCCEEDED(hr) ? RecordOutcome::Refused : RecordOutcome::RevertFailed;
}

RecordOutcome RefuseWithMessage(const CSegTermMov& before, const char* text,
                                const CString& caption) {
    // The box is modal, so the user's edit stays in the drawing until it is dismissed, and only
    // then is the end put back.
    MessageBoxA(GetActiveWindow(), text, caption, MB_OK);
    return PutBack(before);
}

}  // namespace

void SnapshotSegmentEnds(const CVisioShape& segment, CSegTermMov& begin, CSegTermMov& end) {
    // Cleared first so that every early return leaves records that IsComplete rejects, even when
    // the caller reuses old ones.
    begin.firstAt.kind = kEndUnset;
    end.firstAt.kind = kEndUnset;
    if (!segment.IsSet()) return;
    const CString id = ShapeUniqueId(segment);
    CVisioConnects connects;
    std::int16_t count = 0;
    if (FAILED(segment.getConnects(connects)) || FAILED(connects.getCount(count))) return;
    const HRESULT hr = ForEachConnect(connects, count, [&](const CVisioConnect& connect) {
        CVisioCell fromCell;
        connect.getFromCell(fromCell);
        const CString name = CellName(fromCell);
        const bool isBegin = name == kBeginNames.x;
        CSegTermMov& record = isBegin ? begin : end;
        BindEndCells(segment, id, isBegin ? kBeginNames : kEndNames, record.cells);
        record.cells.xCell = fromCell;
        // Replaces the constant name set by BindEndCells with the one read from the host, so an
        // empty read makes the record incomplete instead of passing as a known end.
        record.cells.xCellName = name;
        SegEndState& at = record.firstAt;
        at.kind = kEndGlued;
        connect.getToSheet(at.toShape);
        connect.getToCell(at.toCell);
        connect.getIndex(at.place);
        at.toShapeId = ShapeUniqueId(at.toShape);
        at.toCellName = CellName(at.toCell);
        return true;
    });
    // An end not reached before the failure may still be glued, so it must stay unset and not be
    // taken for free below.
    if (FAILED(hr)) return;
    for (CSegTermMov* record : {&begin, &end}) {
        // Ends without a connection are the free ones. With a single connection at BeginX, begin
        // is skipped here and end gets its two position formulas.
        if (record->firstAt.kind == kEndGlued) continue;
        const EndNames& endNames = record == &begin ? kBeginNames : kEndNames;
        BindEndCells(segment, id, endNames, record->cells);
        GetNamedCell(segment, endNames.x, record->cells.xCell);
        record->firstAt.kind = kEndFree;
        record->firstAt.xFormula = CellFormula(record->cells.xCell);
        record->firstAt.yFormula = CellFormula(record->cells.yCell);
    }
}

// Each path that rejects the edit ends in PutBack, directly or through RefuseWithMessage, so the
// result also tells whether the drawing was restored.
RecordOutcome RecordSegmentEndChange(PageContext& page, const CSegTermMov& before,
                                     const CSegTermMov& after, const CString& caption) {
    const SegEndState& b = before.firstAt;
    const SegEndState& a = after.firstAt;
    if (b.kind == kEndFree && a.kind == kEndFree) return RecordOutcome::Unchanged;
    // An incomplete `after` can still be undone from a good `before`; an incomplete `before` makes
    // PutBack return RevertFailed.
    if (!IsComplete(before.cells, b) || !IsComplete(after.cells, a)) return PutBack(before);
    // The place is not compared: an end glued again to the same point counts as unmoved even if
    // its connection now stands elsewhere in the list.
    if (b.kind == kEndGlued && a.kind == kEndGlued && b.toShapeId == a.toShapeId &&
        b.toCellName == a.toCellName) {
        return RecordOutcome::Unchanged;
    }
    // Tested on both sides to catch attaching as well as pulling off, and after the comparison
    // above, so an end that stayed on its bridge port raises no message.
    if (IsGluedToBridgeBody(b) || IsGluedToBridgeBody(a)) {
        return RefuseWithMessage(before, kPortConnectionNotRecordedText, caption);
    }
    if (IsFormulaPosition(b) || IsFormulaPosition(a)) {
        return RefuseWithMessage(before, kFormulaEndNotRecordedText, caption);
    }
    std::int32_t clock = 0;
    if (!DisplayClock(page, &clock)) return PutBack(before);
    if (!ChangeListHasRoom(page))
        return RefuseWithMessage(before, kListFullNotRecordedText, caption);
    auto line = std::make_unique<CSegTermMov>();
    line->time = clock;
    line->cells = before.cells;
    line->firstAt = b;
    line->movedTo = a;
    // Last check before the list changes; on failure the unique_ptr frees the line and the end
    // goes back without a message.
    if (!ReadsBack(*line)) return PutBack(before);
    // Ownership passes to the change list with release().
    page.changeList.AddSorted(line.release());
    return RecordOutcome::Recorded;
}

bool RecordPowerChange(PageContext& page, const CVisioShape& group, std::int32_t before,
                       std::int32_t after, const CString& caption) {
    // Nothing is put back here, unlike for segment ends: the caller acts on the false result and
    // leaves the power alone.
    auto refuse = [&caption](const char* text) {
        MessageBoxA(GetActiveWindow(), text, caption, MB_OK);
        return false;
    };
    std::int32_t clock = 0;
    if (!DisplayClock(page, &clock)) return refuse(kPowerNotRecordedText);
    if (!ChangeListHasRoom(page)) return refuse(kListFullNotRecordedText);
    auto line = std::make_unique<CPowChg>(clock, false, group, before, after);
    // Must run before the test of `ibridgeId` below, which checks the line as filled.
    line->Fill();
    // The row could not name its bridge.
    if (!IsOneRowField(line->ibridgeId)) return refuse(kPowerNotRecordedText);
    page.changeList.AddSorted(line.release());
    return true;
}
