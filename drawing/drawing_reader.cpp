// The drawing walk; see drawing_reader.h. The walk's frame stack is in walk_frames.cpp, what it
// reads of a shape in walk_memo.cpp.
#include "drawing/drawing_reader.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "drawing/bridge_builder.h"
#include "drawing/display_bindings.h"
#include "drawing/display_tables.h"
#include "drawing/host_collection.h"
#include "drawing/number_text.h"
#include "drawing/shape_access.h"
#include "drawing/walk_frames.h"
#include "drawing/walk_memo.h"
#include "engine/rst_bridge.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "platform/win/win_uuid.h"
#include "shared/error_codes.h"

namespace {

using namespace drawing_walk;

// First pass: a segment glued to no bridge body gets the plain look of no LAN, its number
// text when segment numbers are shown, and a record of its own.
HRESULT ResetLooseSegment(Walk& walk, const CVisioShape& segment, const CString& name) {
    GluedEnds* ends = nullptr;
    const HRESULT hr = walk.memo.Ends(segment, ends);
    if (FAILED(hr)) return hr;
    for (const GluedEnd& end : *ends)
        if (end.toKind == ShapeKind::IBridge) return hr;
    PageContext& page = walk.page;
    auto display = std::make_shared<SimSegDisplay>();
    display->shape = segment;
    SegmentCells cells(segment);
    CVisioCell cell;
    cells.Get(SegmentCells::BeginArrow, cell);
    PutCellFormula(cell, "0");
    cells.Get(SegmentCells::EndArrow, cell);
    PutCellFormula(cell, "0");
    const LanLook plain = NoLanLook();
    cells.Get(SegmentCells::LinePattern, display->linePattern);
    PutCellFormula(display->linePattern, plain.pattern.wide);
    cells.Get(SegmentCells::LineColor, display->lineColor);
    PutCellFormula(display->lineColor, plain.color.wide);
    cells.Get(SegmentCells::LineWeight, display->lineWeight);
    PutCellFormula(display->lineWeight, SegLineWeight(page.settings.lineEndSize).wide);
    PutShapeText(segment,
                 page.showSegmentNumbers ? SegmentNumberText(name.Str()) : std::string_view());
    SimSeg* record = new SimSeg();
    record->owner = page.scenario;
    record->name = name.Str();
    record->display = std::move(display);
    page.scenario->AddSimSeg(record);
    return hr;
}

// End of a walk: the port boxes go back to their pool; a first pass counts the ports and
// sets the point-to-point state of every Auto port from its LAN's size.
void FinishWalk(PageContext& page) {
    SimWorld* live = page.scenario->GetLiveWorld();
    for (RstBridge* bridge : live->Bridges()) {
        delete bridge->portInfo;
        bridge->portInfo = nullptr;
        if (!page.firstPass) continue;
        bridge->portCount = bridge->PortCount();
    }
    if (page.firstPass) SetAutoPointToPoint(*live);
}

// A bridge group on the page: the walk from its first body; a group without one is refused.
HRESULT WalkBridgeGroup(Walk& walk, const CVisioShape& group) {
    CVisioShapes members;
    if (FAILED(group.getShapes(members))) return ERR_DRAW_NO_IBRIDGE;
    std::int16_t count = 0;
    if (FAILED(members.getCount(count))) return ERR_DRAW_NO_IBRIDGE;
    HRESULT walked = ERR_DRAW_NO_IBRIDGE;
    const HRESULT hr = ForEachShape(members, count, [&](const CVisioShape& member) {
        if (walk.memo.Kind(member) != ShapeKind::IBridge) return true;
        // A body built already in this walk, through a segment from another bridge.
        walked = walk.memo.Entered(member, MarkField::Visit) ? S_OK : WalkFromBody(walk, member);
        return false;
    });
    return FAILED(hr) ? ERR_DRAW_NO_IBRIDGE : walked;
}

// The page's shapes, each taken from the host once though a first pass goes over them twice.
// They are asked for in order, from 1.
class PageShapes {
  public:
    // Gets the page's shapes and their count.
    HRESULT Start(const CVisioPage& page, std::int16_t& count) {
        const HRESULT hr = page.getShapes(shapes_);
        if (FAILED(hr)) return hr;
        return shapes_.getCount(count);
    }
    // Shape `index` as ItemAt gives it (host_collection.h), so that ForEachShape goes over them.
    friend HRESULT ItemAt(PageShapes& shapes, std::int32_t index, CVisioShape& shape) {
        const auto taken = static_cast<size_t>(index - 1);
        if (taken < shapes.taken_.size()) {
            shape = shapes.taken_[taken];
            return S_OK;
        }
        const HRESULT hr = ItemAt(shapes.shapes_, index, shape);
        if (SUCCEEDED(hr) && taken == shapes.taken_.size()) shapes.taken_.push_back(shape);
        return hr;
    }

  private:
    CVisioShapes shapes_;
    std::vector<CVisioShape> taken_;
};

}  // namespace

CString MakeGuidString() {
    UUID uuid;
    UuidCreate(&uuid);
    char* text = nullptr;
    UuidToStringA(&uuid, &text);
    CString mark(text != nullptr ? text : "");
    RpcStringFreeA(&text);
    return mark;
}

HRESULT WalkDrawing(PageContext& page, bool firstPass) {
    page.firstPass = firstPass;
    page.nextLanNumber = 1;
    page.nextBridgeNumber = 1;
    page.lanArray.RemoveAll();
    page.lanArray.SetGrowBy(200);
    page.visitMark = MakeGuidString();
    page.hubMark = MakeGuidString();
    // The LAN array refers to LANs of the world being read; it is emptied on every way out,
    // so that nothing reads it once those LANs may be gone.
    struct EmptyLanArray {
        PageContext& page;
        ~EmptyLanArray() { page.lanArray.RemoveAll(); }
    } emptyAtEnd{page};

    Walk walk{page, WalkMemo(page)};
    PageShapes shapes;
    std::int16_t count = 0;
    HRESULT hr = shapes.Start(page.page, count);
    if (FAILED(hr)) return hr;
    walk.memo.Expect(count);
    HRESULT done = S_OK;  // the status of the last segment reset or bridge group walked
    if (firstPass) {
        hr = ForEachShape(shapes, count, [&](const CVisioShape& shape) {
            if (walk.memo.Kind(shape) != ShapeKind::Seg) return true;
            done = ResetLooseSegment(walk, shape, walk.memo.Name(shape));
            return SUCCEEDED(done);
        });
        if (FAILED(hr)) return hr;
        if (FAILED(done)) return done;
    }
    hr = ForEachShape(shapes, count, [&](const CVisioShape& shape) {
        if (walk.memo.Kind(shape) != ShapeKind::Bridge) return true;
        done = WalkBridgeGroup(walk, shape);
        return SUCCEEDED(done);
    });
    if (FAILED(hr)) return hr;
    FinishWalk(page);
    return done;
}
