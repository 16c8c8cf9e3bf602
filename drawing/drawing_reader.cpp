// The drawing walk; see drawing_reader.h.
#include "drawing/drawing_reader.h"

#include <memory>

#include "drawing/bridge_builder.h"
#include "drawing/display_bindings.h"
#include "drawing/display_tables.h"
#include "drawing/number_text.h"
#include "drawing/port_boxes.h"
#include "drawing/shape_access.h"
#include "engine/ring.h"
#include "engine/rst_bridge.h"
#include "engine/sim_lan.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"
#include "platform/visio/vvariant.h"
#include "platform/win/win_uuid.h"
#include "shared/error_codes.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// Calls visit(connect) for connection 1..n of a list; a failed item ends with its status.
template <class Visit>
HRESULT ForEachConnect(const CVisioConnects& connects, Visit&& visit) {
    std::int16_t count = 0;
    HRESULT hr = connects.getCount(count);
    if (FAILED(hr)) return hr;
    for (std::int32_t i = 1; i <= count; ++i) {
        CVisioConnect c;
        hr = connects.getItem(static_cast<std::int16_t>(i), c);
        if (FAILED(hr)) return hr;
        hr = visit(c);
        if (FAILED(hr)) return hr;
    }
    return hr;
}

// Calls visit(toShape, connect, status) for every glued end of a segment, in order.
template <class Visit>
HRESULT ForEachGluedEnd(const CVisioShape& segment, Visit&& visit) {
    CVisioConnects connects;
    HRESULT hr = segment.getConnects(connects);
    if (FAILED(hr)) return hr;
    return ForEachConnect(connects, [&](const CVisioConnect& c) -> HRESULT {
        CVisioShape to;
        HRESULT r = c.getToSheet(to);
        if (FAILED(r)) return r;
        return visit(to, c, r);
    });
}

// Calls visit(fromShape, connect, status) for every connector end glued to a body or hub.
template <class Visit>
HRESULT ForEachGluedTo(const CVisioShape& shape, Visit&& visit) {
    CVisioConnects connects;
    HRESULT hr = shape.getFromConnects(connects);
    if (FAILED(hr)) return hr;
    return ForEachConnect(connects, [&](const CVisioConnect& c) -> HRESULT {
        CVisioShape from;
        HRESULT r = c.getFromSheet(from);
        if (FAILED(r)) return r;
        return visit(from, c, r);
    });
}

// The segment's first glued end that is not `exceptCell`, as its to-shape (none when the
// segment has no other glued end).
HRESULT FarEnd(const CVisioShape& segment, const CString& exceptCell, CVisioShape& far) {
    far.Clear();
    CVisioConnects connects;
    HRESULT hr = segment.getConnects(connects);
    if (FAILED(hr)) return hr;
    return ForEachConnect(connects, [&](const CVisioConnect& c) -> HRESULT {
        if (far.IsSet()) return S_OK;
        CVisioCell from;
        HRESULT r = c.getFromCell(from);
        if (FAILED(r)) return r;
        if (CellName(from) == exceptCell) return r;
        return c.getToSheet(far);
    });
}

// First pass: a segment glued to no bridge body gets the plain look of no LAN, its number
// text when segment numbers are shown, and a record of its own.
HRESULT ResetLooseSegment(PageContext& page, const CVisioShape& segment, const CString& name) {
    bool onBridge = false;
    const HRESULT hr =
        ForEachGluedEnd(segment, [&](const CVisioShape& to, const CVisioConnect&, HRESULT r) {
            if (StartsWith(ShapeName(to), names::IBridge)) onBridge = true;
            return r;
        });
    if (FAILED(hr) || onBridge) return hr;
    auto display = std::make_shared<SimSegDisplay>();
    display->shape = segment;
    CVisioCell cell;
    GetNamedCell(segment, "BeginArrow", cell);
    PutCellFormula(cell, "0");
    GetNamedCell(segment, "EndArrow", cell);
    PutCellFormula(cell, "0");
    GetNamedCell(segment, "LinePattern", display->linePattern);
    PutCellFormula(display->linePattern, "1");
    GetNamedCell(segment, "LineColor", display->lineColor);
    PutCellFormula(display->lineColor, "0");
    GetNamedCell(segment, "LineWeight", display->lineWeight);
    PutCellFormula(display->lineWeight, SegLineWeight(page.settings.lineEndSize));
    PutShapeText(segment, page.showSegmentNumbers ? SegmentNumberText(name) : CString());
    SimSeg* record = new SimSeg();
    record->owner = page.scenario;
    record->name = name.Str();
    record->display = std::move(display);
    page.scenario->AddSimSeg(record);
    return hr;
}

// The port's segment end, its far end and the segment's line cells become the port's
// display bindings.
void BindPortSegment(RstPort& port, const CVisioShape& segment, bool nearIsBegin,
                     bool farOnBridge) {
    RstPortDisplay* d = PortDisplay(port);
    if (d == nullptr) return;
    d->segment = segment;
    GetNamedCell(segment, nearIsBegin ? "BeginArrow" : "EndArrow", d->nearArrow);
    GetNamedCell(segment, nearIsBegin ? "BeginArrowSize" : "EndArrowSize", d->nearArrowSize);
    if (!farOnBridge) {
        GetNamedCell(segment, nearIsBegin ? "EndArrow" : "BeginArrow", d->farArrow);
        GetNamedCell(segment, nearIsBegin ? "EndArrowSize" : "BeginArrowSize", d->farArrowSize);
    }
    GetNamedCell(segment, "LinePattern", d->linePattern);
    GetNamedCell(segment, "LineColor", d->lineColor);
    GetNamedCell(segment, "LineWeight", d->lineWeight);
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

CString SegmentNumberText(const CString& name) {
    const int32_t dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Mid(dot + 1);
}

SimLan* WalkedLan(const PageContext& page, int64_t n) {
    if (n < 1 || n >= page.nextLanNumber) return nullptr;
    return page.lanArray.GetAt(static_cast<int32_t>(n));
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

    CVisioShapes shapes;
    HRESULT hr = page.page.getShapes(shapes);
    if (FAILED(hr)) return hr;
    std::int16_t count = 0;
    hr = shapes.getCount(count);
    if (FAILED(hr)) return hr;
    if (firstPass) {
        for (std::int32_t i = 1; i <= count; ++i) {
            CVisioShape shape;
            hr = shapes.getItem(VVariant::MakeI4(i), shape);
            if (FAILED(hr)) return hr;
            const CString name = ShapeName(shape);
            if (!StartsWith(name, names::Seg)) continue;
            hr = ResetLooseSegment(page, shape, name);
            if (FAILED(hr)) return hr;
        }
    }
    for (std::int32_t i = 1; i <= count; ++i) {
        CVisioShape shape;
        hr = shapes.getItem(VVariant::MakeI4(i), shape);
        if (FAILED(hr)) return hr;
        if (!StartsWith(ShapeName(shape), names::Bridge)) continue;
        hr = WalkBridgeGroup(page, shape);
        if (FAILED(hr)) {
            FinishWalk(page);
            return hr;
        }
    }
    FinishWalk(page);
    return hr;
}

HRESULT WalkBridgeGroup(PageContext& page, const CVisioShape& group) {
    CVisioShapes members;
    if (FAILED(group.getShapes(members))) return ERR_DRAW_NO_IBRIDGE;
    std::int16_t count = 0;
    if (FAILED(members.getCount(count))) return ERR_DRAW_NO_IBRIDGE;
    for (std::int32_t j = 1; j <= count; ++j) {
        CVisioShape member;
        if (FAILED(members.getItem(VVariant::MakeI4(j), member))) return ERR_DRAW_NO_IBRIDGE;
        if (StartsWith(ShapeName(member), names::IBridge)) return WalkBridgePorts(page, member);
    }
    return ERR_DRAW_NO_IBRIDGE;
}

HRESULT WalkBridgePorts(PageContext& page, const CVisioShape& body) {
    if (ShapeData3(body) == page.visitMark) return 0;
    HRESULT hr = PutShapeData3(body, page.visitMark);
    CVisioShape group;
    hr = body.getParent(group);
    if (FAILED(hr)) return hr;
    RstBridge* bridge = nullptr;
    hr = BuildBridge(page, body, group, bridge);
    if (FAILED(hr)) return hr;
    VisPortInfoAy& boxes = *VisPortInfoAy::Of(*bridge);

    return ForEachGluedTo(
        body, [&](const CVisioShape& segment, const CVisioConnect& c, HRESULT r) -> HRESULT {
            if (!StartsWith(ShapeName(segment), names::Seg)) return r;
            r = WalkSegment(page, segment, 0);
            if (FAILED(r)) return r;
            // Data1 is read back from the drawing, where anything may stand: only a LAN of this
            // walk is taken.
            SimLan* lan = WalkedLan(page, LeadingHex(ShapeData1(segment).Str()));
            if (lan == nullptr) return ERR_DRAW_LAN_NOT_ALLOCATED;
            CVisioCell toCell;
            r = c.getToCell(toCell);
            if (FAILED(r)) return r;
            const CString toName = CellName(toCell);
            if (!StartsWith(toName, names::ConnectionsX)) return ERR_DRAW_NOT_CONNECTION_POINT;
            const int32_t n =
                DigitsAfter(toName.Str(), static_cast<size_t>(names::ConnectionsX.GetLength()));
            if (n < 1 || n > VisPortInfoAy::kPorts) return ERR_DRAW_CONNECTION_POINT_RANGE;
            VisPortInfo& entry = boxes.entries[static_cast<size_t>(n)];
            if (!entry.portBox.IsSet()) return ERR_DRAW_PORTNUMB_MISSING;
            if (entry.port != nullptr) return ERR_PORT_TWO_SEGMENTS;
            RstPort& port = MakePort(page, *bridge, n, *lan);
            if (page.firstPass)
                ApplyPortBoxOptions(ReadPortBoxOptions(ShapeData2(entry.portBox).Str(),
                                                       ShapeData3(entry.portBox).Str()),
                                    port);
            CVisioCell fromCell;
            r = c.getFromCell(fromCell);
            if (FAILED(r)) return r;
            const CString fromName = CellName(fromCell);
            CVisioShape far;
            r = FarEnd(segment, fromName, far);
            if (FAILED(r)) return r;
            const CString farName = ShapeName(far);
            const bool farOnBridge = far.IsSet() && StartsWith(farName, names::IBridge);
            if (page.firstPass) BindPortSegment(port, segment, fromName == "BeginX", farOnBridge);
            port.farEndFree = !far.IsSet() || StartsWith(farName, names::Hub) ||
                              StartsWith(farName, names::EndStation);
            return r;
        });
}

HRESULT WalkSegment(PageContext& page, const CVisioShape& segment, int32_t lanNumber) {
    SimLan* lan = nullptr;
    HRESULT hr = S_OK;
    if (lanNumber == 0) {
        if (ShapeData3(segment) == page.visitMark) return 0;
        hr = PutShapeData3(segment, page.visitMark);
        if (ShapeData2(segment) != page.hubMark) {
            const int32_t n = page.nextLanNumber++;
            lan = new SimLan(page.scenario->GetLiveWorld(), n);
            page.lanArray.SetAtGrow(n, lan);
            hr = PutShapeData1(segment, HexText(static_cast<uint32_t>(n)));
        } else {
            lan = WalkedLan(page, LeadingHex(ShapeData1(segment).Str()));
            if (lan == nullptr) return ERR_DRAW_LAN_NOT_ALLOCATED;
        }
    } else {
        if (ShapeData2(segment) == page.hubMark) return 0;
        hr = PutShapeData2(segment, page.hubMark);
        lan = WalkedLan(page, lanNumber);
        if (lan == nullptr) return ERR_DRAW_LAN_NOT_ALLOCATED;
        hr = PutShapeData1(segment, HexText(static_cast<uint32_t>(lanNumber)));
    }
    const int32_t n = lan->id;

    bool onBridge = false;
    hr = ForEachGluedEnd(segment,
                         [&](const CVisioShape& to, const CVisioConnect&, HRESULT r) -> HRESULT {
                             const CString name = ShapeName(to);
                             if (StartsWith(name, names::EndStation)) {
                                 lan->endStation = 1;
                             } else if (StartsWith(name, names::IBridge)) {
                                 onBridge = true;
                             } else if (StartsWith(name, names::Hub)) {
                                 if (!StartsWith(name, names::Hublet)) lan->sharedHub = 1;
                                 r = WalkHub(page, to, n);
                             }
                             return r;
                         });
    if (FAILED(hr)) return hr;
    if (lanNumber == 0) {
        // Across the segment to the bridges and hubs at its other end.
        hr = ForEachGluedEnd(
            segment, [&](const CVisioShape& to, const CVisioConnect&, HRESULT r) -> HRESULT {
                const CString name = ShapeName(to);
                if (StartsWith(name, names::IBridge)) return WalkBridgePorts(page, to);
                if (StartsWith(name, names::Hub)) return WalkHub(page, to, 0);
                return r;
            });
    } else if (!onBridge) {
        SimSeg* record = page.scenario->FindSimSeg(ShapeName(segment).Str());
        if (record != nullptr) lan->segments.Add(record);
    }
    return hr;
}

HRESULT WalkHub(PageContext& page, const CVisioShape& hub, int32_t lanNumber) {
    HRESULT hr = S_OK;
    if (lanNumber == 0) {
        if (ShapeData3(hub) == page.visitMark) return 0;
        hr = PutShapeData3(hub, page.visitMark);
    } else {
        if (ShapeData2(hub) == page.hubMark) return 0;
        hr = PutShapeData2(hub, page.hubMark);
    }
    if (FAILED(hr)) return hr;
    return ForEachGluedTo(hub, [&](const CVisioShape& from, const CVisioConnect&, HRESULT r) {
        return StartsWith(ShapeName(from), names::Seg) ? WalkSegment(page, from, lanNumber) : r;
    });
}
