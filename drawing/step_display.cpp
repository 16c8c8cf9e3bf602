// Showing a step on the drawing; see step_display.h.
#include "drawing/step_display.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "drawing/activity_list_display.h"
#include "drawing/bridge_look.h"
#include "drawing/change_line.h"
#include "drawing/display_bindings.h"
#include "drawing/display_tables.h"
#include "drawing/host_collection.h"
#include "drawing/number_text.h"
#include "drawing/port_probe.h"
#include "drawing/shape_access.h"
#include "drawing/step_view.h"
#include "engine/ring.h"
#include "engine/rst_print.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

std::string Format(const char* format, long long a, long long b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The write-if-different rule: the cache takes the new value even when the write fails, so a
// failed write is tried again only when the value changes.
void ShowText(const CVisioShape& shape, std::string& cache, std::string_view text) {
    if (cache == text) return;
    PutShapeText(shape, text);
    cache = text;
}

// The same rule for a formula of the display tables, written in the wide form the table keeps
// of it: a display object's cache is a view of the table text last written, a segment
// record's a copy of it. A view that is the table text itself, the usual case, is told by where
// it points without comparing the characters.
template <class Cache>
void ShowFormula(const CVisioCell& cell, Cache& cache, const TableFormula& formula) {
    const std::string_view text = formula.text;
    if (cache.size() == text.size() && (cache.data() == text.data() || cache == text)) return;
    PutCellFormula(cell, formula.wide);
    cache = formula.text;
}

std::string RootText(const PageContext& page, const RstBridge& bridge) {
    if (!page.settings.showRootBridgePathCost || bridge.power != pow_ON ||
        bridge.rootPort == nullptr)
        return {};
    const RstPort& root = *bridge.rootPort;
    const RstPriVect& v = root.portPriority;
    char cost[24] = ", ";
    const auto end = std::to_chars(
        cost + 2, cost + sizeof cost,
        static_cast<int32_t>(v.rootPathCost + static_cast<uint32_t>(root.PortPathCost)));
    return GetShortText(v.rootId.address).append(cost, end.ptr);
}

// The segment's number text, read from the host the first time it is needed. A failed read
// gives the empty text and is tried again the next time.
const std::string& SegmentNumber(PortSegmentDisplay& d) {
    if (d.numberTextRead) return d.numberText;
    VBstr name;
    d.numberTextRead = SUCCEEDED(d.shape.getName(name));
    d.numberText = SegmentNumberText(CString::FromWide(name.Text()).Str());
    return d.numberText;
}

// The segment's looks and text; the ports at its two ends write the same ones, into the
// same cells, once.
void ShowPortSegment(const PageContext& page, const RstPort& shown, PortSegmentDisplay& d) {
    const PageSettings& s = page.settings;
    const LanLook look = LanLookFor(shown.lanId, s.lanColourMode);
    ShowFormula(d.linePattern, d.shownPattern, look.pattern);
    ShowFormula(d.lineColor, d.shownColor, look.color);
    ShowFormula(d.lineWeight, d.shownWeight, SegLineWeight(s.lineEndSize));
    std::string segmentText;
    if (page.showSegmentNumbers)
        segmentText = SegmentNumber(d);
    else if (s.showLanIds)
        segmentText = HexText(static_cast<uint32_t>(shown.lanId));
    ShowText(d.shape, d.shownText, segmentText);
}

void ShowPort(const PageContext& page, const RstBridge& bridge, const RstPort& shown,
              RstPortDisplay& d) {
    const PageSettings& s = page.settings;
    ShowText(d.numberBox, d.shownNumber, s.showPortIds ? HexText(shown.number) : std::string());
    const ArrowLook near = PortEndArrow(PortEndRow(shown), s.lineEndSize);
    ShowFormula(d.nearArrow, d.shownNearArrow, near.arrow);
    ShowFormula(d.nearArrowSize, d.shownNearArrowSize, near.size);
    if (d.segment != nullptr) ShowPortSegment(page, shown, *d.segment);
    if (!d.farArrow.IsSet()) return;  // the far end is on a bridge, whose port draws it
    const Pdu* sent = NewestSentBpdu(bridge, shown);
    const ArrowLook far = LookupKeyedRow(sent != nullptr ? PortStateCode(*sent) : 0, s.lineEndSize);
    ShowFormula(d.farArrow, d.shownFarArrow, far.arrow);
    ShowFormula(d.farArrowSize, d.shownFarArrowSize, far.size);
}

// The power that the bridge drawn by `body` has in the step; `otherwise` when no bridge of the
// world as built is drawn by it.
int32_t PowerInStep(const PageContext& page, const SimWorld& step, const CVisioShape& body,
                    int32_t otherwise) {
    const SimWorld* built = page.scenario->GetBuiltWorld();
    if (built == nullptr || !body.IsSet()) return otherwise;
    int32_t power = otherwise;
    ForEachBridgePair(step, *built, [&](const RstBridge& bridge, const RstBridge& twin) {
        const RstBridgeDisplay* d = BridgeDisplay(twin);
        if (d != nullptr && d->body == body) power = bridge.power;
    });
    return power;
}

// The power the drawing shows at the step for the bridge of a power line. The drawing holds
// the lines at or before the step's time, the step the network just before the lines of its own
// time: a line of the bridge at that time gives its after state, else the step's power does.
int32_t PowerShownAt(const PageContext& page, const SimWorld& step, const CPowChg& line) {
    const CLinePtrArray& list = page.changeList;
    for (int32_t k = list.UpperBound(step.Clock()) - 1;
         k >= 0 && list.GetAt(k)->time == step.Clock(); --k) {
        const CLine& at = *list.GetAt(k);
        if (at.Kind() != LineKind::Power) continue;
        const auto& power = static_cast<const CPowChg&>(at);
        if (power.ibridge == line.ibridge) return power.powerAfter;
    }
    return PowerInStep(page, step, line.ibridge, line.powerBefore);
}

// Line k of the list when it moves the same end of the same segment as `move`, else null.
const CSegTermMov* SameEndLine(const CLinePtrArray& list, int32_t k, const CSegTermMov& move) {
    const CLine* line = list.GetAt(k);
    if (line->Kind() != LineKind::SegmentEnd) return nullptr;
    const auto* other = static_cast<const CSegTermMov*>(line);
    const bool same = other->cells.segment == move.cells.segment &&
                      other->cells.xCellName == move.cells.xCellName;
    return same ? other : nullptr;
}

// Where the drawing has the end of a segment-end line at the step when the step is reached going
// forward from the build: the after state of the end's last line at or before the step's time;
// with none, the before state of its first line, where taking every line back put it for the
// build.
const SegEndState& EndShownAt(const PageContext& page, const SimWorld& step,
                              const CSegTermMov& move) {
    const CLinePtrArray& list = page.changeList;
    const int32_t j = list.UpperBound(step.Clock());
    for (int32_t k = j - 1; k >= 0; --k)
        if (const CSegTermMov* at = SameEndLine(list, k, move)) return at->movedTo;
    for (int32_t k = j; k < list.GetSize(); ++k)
        if (const CSegTermMov* at = SameEndLine(list, k, move)) return at->firstAt;
    return move.firstAt;
}

// A line taken back on the way to an earlier step puts the drawing where the calculation had it
// there, which the line's before state need not be (a start-up power-up or another line of the
// same bridge or segment end may lie between, or the row was written so); the next re-read of
// the drawing takes it into the live world. A power line's bridge gets its power in the step, a
// segment end the place its lines give it at the step's time.
bool RevertChangeLine(PageContext& page, const SimWorld& step, const CLine& line) {
    if (line.Kind() == LineKind::SegmentEnd) {
        const auto& move = static_cast<const CSegTermMov&>(line);
        PutSegmentEnd(move.cells, EndShownAt(page, step, move));
        return true;
    }
    const auto& power = static_cast<const CPowChg&>(line);
    SetBodyPower(power.ibridge, PowerShownAt(page, step, power));
    return false;
}

// A segment record's look and text.
void ShowSegmentRecord(const PageContext& page, SimSeg& seg, const LanLook& look,
                       std::string_view text) {
    const SimSegDisplay& d = *seg.display;
    ShowFormula(d.linePattern, seg.shownPattern, look.pattern);
    ShowFormula(d.lineColor, seg.shownColor, look.color);
    ShowFormula(d.lineWeight, seg.shownWeight, SegLineWeight(page.settings.lineEndSize));
    ShowText(d.shape, seg.shownText, page.showSegmentNumbers ? SegmentNumberText(seg.name) : text);
}

}  // namespace

void Redisplay(PageContext& page) {
    SimScenario* scenario = page.scenario;
    const SimWorld* display = scenario->GetDisplayPosition();
    if (display == nullptr) return;
    PutShapeText(page.Slot(SlotStepNumb), CString(Format("%lld  of  %lld", StepNumber(*display),
                                                         scenario->GetSnapshotCount())));
    PutShapeText(page.Slot(SlotTime), CString(TimeText(display->Clock())));
    ApplyChangesToTarget(page);
    scenario->SetShownPosition(scenario->GetDisplayPosition());
    ShowBridges(page);
    ShowLans(page);
    ShowActivityList(page);
    ShowPortProbe(page);
}

bool ApplyChangesToTarget(PageContext& page) {
    SimScenario* scenario = page.scenario;
    const SimWorld* shown = scenario->GetShownPosition();
    const SimWorld* display = scenario->GetDisplayPosition();
    if (shown == display || shown == nullptr || display == nullptr) return true;
    const CLinePtrArray& list = page.changeList;
    const int32_t i = list.UpperBound(shown->Clock());
    const int32_t j = list.UpperBound(display->Clock());
    if (i == j) return true;
    bool moved = false;
    if (StepNumber(*shown) < StepNumber(*display)) {
        for (int32_t k = i; k < j; ++k) moved |= ApplyChangeLine(page, true, *list.GetAt(k));
    } else {
        for (int32_t k = i - 1; k >= j; --k)
            moved |= RevertChangeLine(page, *display, *list.GetAt(k));
    }
    return moved;
}

bool ApplyChangeLine(PageContext&, bool forward, const CLine& line) {
    switch (line.Kind()) {
        case LineKind::SegmentEnd: {
            const auto& move = static_cast<const CSegTermMov&>(line);
            PutSegmentEnd(move.cells, forward ? move.movedTo : move.firstAt);
            return true;
        }
        case LineKind::Power: {
            const auto& power = static_cast<const CPowChg&>(line);
            SetBodyPower(power.ibridge, forward ? power.powerAfter : power.powerBefore);
            return false;
        }
    }
    return false;
}

void RevertAllChanges(PageContext& page) {
    for (int32_t k = page.changeList.GetSize() - 1; k >= 0; --k)
        ApplyChangeLine(page, false, *page.changeList.GetAt(k));
    if (page.scenario == nullptr) return;
    page.scenario->SetShownPosition(page.scenario->GetFirstStep());
    page.scenario->SetDisplayPosition(page.scenario->GetFirstStep());
}

void ShowBridges(PageContext& page) {
    const SimScenario* scenario = page.scenario;
    const SimWorld* shown = scenario->GetShownPosition();
    const SimWorld* built = scenario->GetBuiltWorld();
    if (shown == nullptr || built == nullptr) return;
    const PageSettings& s = page.settings;
    ForEachBridgePair(*shown, *built, [&](const RstBridge& bridge, const RstBridge& twin) {
        RstBridgeDisplay* d = BridgeDisplay(twin);
        if (d == nullptr) return;
        ShowText(d->idBox, d->shownId, s.showBridgeIds ? HexText(bridge.number) : std::string());
        ShowText(d->rootIdBox, d->shownRoot, RootText(page, bridge));
        ShowFormula(d->lineWeight, d->shownWeight, BridgeLineWeight(s.lineEndSize));
        ForEachPortPair(bridge, twin, [&](const RstPort& port, const RstPort& portTwin) {
            if (RstPortDisplay* pd = PortDisplay(portTwin)) ShowPort(page, bridge, port, *pd);
        });
    });
}

void ShowLans(PageContext& page) {
    const SimScenario* scenario = page.scenario;
    const SimWorld* world = scenario->FindCheckpointAt(scenario->GetDisplayPosition()->Clock());
    if (world == nullptr) return;
    const PageSettings& s = page.settings;
    std::vector<const SimSeg*> inLans;
    for (const SimLan* lan : world->Lans()) {
        const LanLook look = LanLookFor(lan->id, s.lanColourMode);
        const std::string text = s.showLanIds ? HexText(static_cast<uint32_t>(lan->id)) : "";
        for (SimSeg* seg : lan->segments) {
            if (seg == nullptr || seg->display == nullptr) continue;
            ShowSegmentRecord(page, *seg, look, text);
            inLans.push_back(seg);
        }
    }
    // A segment in no LAN of the step (an end left free, say) gets the plain look the build
    // gave it, so that a step looks the same whichever way play reached it, instead of the
    // segment keeping the look of the LAN it was last shown in.
    std::sort(inLans.begin(), inLans.end());
    for (SimSeg* seg : RingRange<SimSeg>(scenario->GetSegHead())) {
        if (seg->display == nullptr || std::binary_search(inLans.begin(), inLans.end(), seg))
            continue;
        ShowSegmentRecord(page, *seg, NoLanLook(), "");
    }
}

void ToggleSegmentNumbers(PageContext& page) {
    CVisioShapes shapes;
    if (FAILED(page.page.getShapes(shapes))) return;
    std::int16_t count = 0;
    shapes.getCount(count);
    ForEachShape(shapes, count, [&](const CVisioShape& shape) {
        const CString name = ShapeName(shape);
        if (StartsWith(name, names::Seg))
            PutShapeText(shape, page.showSegmentNumbers ? SegmentNumberText(name.Str())
                                                        : std::string_view());
        return true;
    });
}

void ForgetSegmentTexts(PageContext& page) {
    if (page.scenario == nullptr) return;
    if (SimWorld* built = page.scenario->GetBuiltWorld()) built->InvalidatePortMarks();
    for (SimSeg* seg : RingRange<SimSeg>(page.scenario->GetSegHead()))
        seg->shownText = kDisplayUnknownText;
}
