// The drawing walk; see drawing_reader.h.
#include "drawing/drawing_reader.h"

#include <memory>
#include <vector>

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
#include "platform/visio/vis_status.h"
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

// The two mark fields of a walk: Data3 holds the visit mark, Data2 the hub mark.
enum class MarkField { Visit, Hub };

// Enters `shape` once per walk and field: `entered` is false when the field already holds
// this walk's mark; otherwise the mark is written and `entered` is true. A failed read or
// write ends the walk with its status: a mark that cannot be read or kept never matches, and
// the walk would enter the same shapes again and again.
HRESULT EnterOnce(const PageContext& page, const CVisioShape& shape, MarkField field,
                  bool& entered) {
    entered = false;
    const bool visit = field == MarkField::Visit;
    const CString& mark = visit ? page.visitMark : page.hubMark;
    CString held;
    HRESULT hr = visit ? ReadShapeData3(shape, held) : ReadShapeData2(shape, held);
    if (FAILED(hr) || held == mark) return hr;
    hr = visit ? PutShapeData3(shape, mark) : PutShapeData2(shape, mark);
    entered = SUCCEEDED(hr);
    return hr;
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
// display bindings. A port bound before on the same segment (the other end of a segment
// between bridges, on the same LAN) hands over its segment bindings, shared from then on.
void BindPortSegment(RstPort& port, const CVisioShape& segment, bool nearIsBegin,
                     bool farOnBridge) {
    RstPortDisplay* d = PortDisplay(port);
    if (d == nullptr) return;
    GetNamedCell(segment, nearIsBegin ? "BeginArrow" : "EndArrow", d->nearArrow);
    GetNamedCell(segment, nearIsBegin ? "BeginArrowSize" : "EndArrowSize", d->nearArrowSize);
    if (!farOnBridge) {
        GetNamedCell(segment, nearIsBegin ? "EndArrow" : "BeginArrow", d->farArrow);
        GetNamedCell(segment, nearIsBegin ? "EndArrowSize" : "BeginArrowSize", d->farArrowSize);
    }
    if (farOnBridge && port.node != nullptr && port.node->hub != nullptr) {
        for (Node* node : RingRange<Node>(port.node->hub)) {
            const RstPortDisplay* other = PortDisplay(*static_cast<RstPort*>(node->owner));
            if (node != port.node && other != nullptr && other->segment != nullptr &&
                other->segment->shape.GetInterface() == segment.GetInterface()) {
                d->segment = other->segment;
                return;
            }
        }
    }
    auto shared = std::make_shared<PortSegmentDisplay>();
    shared->shape = segment;
    GetNamedCell(segment, "LinePattern", shared->linePattern);
    GetNamedCell(segment, "LineColor", shared->lineColor);
    GetNamedCell(segment, "LineWeight", shared->lineWeight);
    d->segment = std::move(shared);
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

namespace {

// One pass over a shape's connections, taken one at a time, so that the walk can go into the
// shape at the other end of one connection and come back for the next.
class ConnectionPass {
  public:
    // The connector ends glued to the shape (the other shape is each connection's from-shape),
    // or the shape's own glued ends (the other shape is the to-shape).
    enum Side { GluedTo, GluedEnds };

    // Gets the connections and their count.
    HRESULT Start(const CVisioShape& shape, Side side) {
        side_ = side;
        next_ = 1;
        count_ = 0;
        const HRESULT hr =
            side == GluedTo ? shape.getFromConnects(connects_) : shape.getConnects(connects_);
        if (FAILED(hr)) return hr;
        return connects_.getCount(count_);
    }
    bool AtEnd() const { return next_ > count_; }
    // The next connection and the shape at its other end.
    HRESULT Next(CVisioConnect& connect, CVisioShape& other) {
        const HRESULT hr = connects_.getItem(static_cast<std::int16_t>(next_++), connect);
        if (FAILED(hr)) return hr;
        return side_ == GluedTo ? connect.getFromSheet(other) : connect.getToSheet(other);
    }

  private:
    CVisioConnects connects_;
    Side side_ = GluedTo;
    std::int32_t next_ = 1;
    std::int16_t count_ = 0;
};

// The port for the segment glued to a bridge body by `connect`, once the segment's walk has
// numbered its LAN: the connection point, its port box and the LAN are checked, the port is
// made and attached, and in a first pass it takes its options and display cells.
HRESULT MakeGluedPort(PageContext& page, RstBridge& bridge, const CVisioShape& segment,
                      const CVisioConnect& connect) {
    // Data1 is read back from the drawing, where anything may stand: only a LAN of this walk
    // is taken.
    SimLan* lan = WalkedLan(page, LeadingHex(ShapeData1(segment).Str()));
    if (lan == nullptr) return ERR_DRAW_LAN_NOT_ALLOCATED;
    CVisioCell toCell;
    HRESULT r = connect.getToCell(toCell);
    if (FAILED(r)) return r;
    const CString toName = CellName(toCell);
    if (!StartsWith(toName, names::ConnectionsX)) return ERR_DRAW_NOT_CONNECTION_POINT;
    const int32_t n =
        DigitsAfter(toName.Str(), static_cast<size_t>(names::ConnectionsX.GetLength()));
    if (n < 1 || n > VisPortInfoAy::kPorts) return ERR_DRAW_CONNECTION_POINT_RANGE;
    VisPortInfo& entry = VisPortInfoAy::Of(bridge)->entries[static_cast<size_t>(n)];
    if (!entry.portBox.IsSet()) return ERR_DRAW_PORTNUMB_MISSING;
    if (entry.port != nullptr) return ERR_PORT_TWO_SEGMENTS;
    RstPort& port = MakePort(page, bridge, n, *lan);
    if (page.firstPass)
        ApplyPortBoxOptions(
            ReadPortBoxOptions(ShapeData2(entry.portBox).Str(), ShapeData3(entry.portBox).Str()),
            port);
    CVisioCell fromCell;
    r = connect.getFromCell(fromCell);
    if (FAILED(r)) return r;
    const CString fromName = CellName(fromCell);
    CVisioShape far;
    r = FarEnd(segment, fromName, far);
    if (FAILED(r)) return r;
    const CString farName = ShapeName(far);
    const bool farOnBridge = far.IsSet() && StartsWith(farName, names::IBridge);
    if (page.firstPass) BindPortSegment(port, segment, fromName == "BeginX", farOnBridge);
    port.farEndFree =
        !far.IsSet() || StartsWith(farName, names::Hub) || StartsWith(farName, names::EndStation);
    return r;
}

// The walk is depth-first, and a drawing may lead from bridge to bridge round a ring of
// thousands: it keeps the shapes it is inside of on a stack of its own, not on the thread's.
// Each frame is one shape being walked. Resume runs it on from where it stopped until it is
// done, giving its status, or until it needs the shape at the other end of a connection
// walked first: it returns that shape's frame and waits, and is resumed with its status.
// A negative status ends every frame below it with that status.
class WalkFrame {
  public:
    virtual ~WalkFrame() = default;
    virtual std::unique_ptr<WalkFrame> Resume(PageContext& page, HRESULT inner,
                                              HRESULT& status) = 0;

  protected:
    // Ends this frame with its result.
    static std::unique_ptr<WalkFrame> Done(HRESULT& status, HRESULT hr) {
        status = hr;
        return nullptr;
    }
};

// Runs the walk from `first` to its end; the result is the first frame's status.
HRESULT RunWalk(PageContext& page, std::unique_ptr<WalkFrame> first) {
    std::vector<std::unique_ptr<WalkFrame>> stack;
    stack.push_back(std::move(first));
    HRESULT status = S_OK;
    while (!stack.empty()) {
        std::unique_ptr<WalkFrame> inner = stack.back()->Resume(page, status, status);
        if (inner != nullptr)
            stack.push_back(std::move(inner));
        else
            stack.pop_back();
    }
    return status;
}

std::unique_ptr<WalkFrame> SegmentWalk(const CVisioShape& segment, int32_t lanNumber);
std::unique_ptr<WalkFrame> HubWalk(const CVisioShape& hub, int32_t lanNumber);

// A bridge body: builds its bridge, walks every segment glued to it and makes a port for each.
class BridgePortsFrame final : public WalkFrame {
  public:
    explicit BridgePortsFrame(const CVisioShape& body) : body_(body) {}

    std::unique_ptr<WalkFrame> Resume(PageContext& page, HRESULT inner, HRESULT& status) override {
        HRESULT hr = S_OK;
        switch (step_) {
            case Enter: {
                bool entered = false;
                hr = EnterOnce(page, body_, MarkField::Visit, entered);
                if (FAILED(hr)) return Done(status, hr);
                if (!entered) return Done(status, 0);  // built already in this walk
                CVisioShape group;
                hr = body_.getParent(group);
                // A body standing alone on the page is no bridge's: say so, rather than show
                // the host's status.
                if (hr == VIS_E_NOPARENT || (SUCCEEDED(hr) && !group.IsSet()))
                    return Done(status, ERR_DRAW_BODY_OUTSIDE_GROUP);
                if (FAILED(hr)) return Done(status, hr);
                hr = BuildBridge(page, body_, group, bridge_);
                if (FAILED(hr)) return Done(status, hr);
                hr = pass_.Start(body_, ConnectionPass::GluedTo);
                if (FAILED(hr)) return Done(status, hr);
                break;
            }
            case AfterSegment:
                // The port is made once the segment's walk has returned, so a bridge first
                // reached through the segment has made its own port on the LAN before this one.
                if (FAILED(inner)) return Done(status, inner);
                hr = MakeGluedPort(page, *bridge_, segment_, connect_);
                if (FAILED(hr)) return Done(status, hr);
                break;
        }
        while (!pass_.AtEnd()) {
            hr = pass_.Next(connect_, segment_);
            if (FAILED(hr)) return Done(status, hr);
            if (!StartsWith(ShapeName(segment_), names::Seg)) continue;
            step_ = AfterSegment;
            return SegmentWalk(segment_, 0);
        }
        return Done(status, hr);
    }

  private:
    enum Step { Enter, AfterSegment };
    Step step_ = Enter;
    CVisioShape body_;
    RstBridge* bridge_ = nullptr;
    ConnectionPass pass_;
    CVisioConnect connect_;  // the connection being walked, and its segment
    CVisioShape segment_;
};

// A segment: lanNumber 0 when it is reached from a bridge body or while a hub is crossed,
// else the number of the LAN of the hub through which it is numbered. First its glued ends
// pass the LAN's flags on and number the hubs through it; then, reached from a body or hub,
// the walk crosses it to the bridges and hubs at its ends.
class SegmentFrame final : public WalkFrame {
  public:
    SegmentFrame(const CVisioShape& segment, int32_t lanNumber)
        : segment_(segment), lanNumber_(lanNumber) {}

    std::unique_ptr<WalkFrame> Resume(PageContext& page, HRESULT inner, HRESULT& status) override {
        HRESULT hr = S_OK;
        switch (step_) {
            case Enter: {
                bool entered = false;
                hr = Number(page, entered);
                if (FAILED(hr)) return Done(status, hr);
                if (!entered) return Done(status, 0);  // numbered already in this role
                hr = pass_.Start(segment_, ConnectionPass::GluedEnds);
                if (FAILED(hr)) return Done(status, hr);
                step_ = Ends;
                break;
            }
            case Ends:
            case Cross:
                if (FAILED(inner)) return Done(status, inner);
                hr = inner;
                break;
        }
        if (step_ == Ends) {
            while (!pass_.AtEnd()) {
                CVisioConnect connect;
                CVisioShape to;
                hr = pass_.Next(connect, to);
                if (FAILED(hr)) return Done(status, hr);
                const CString name = ShapeName(to);
                if (StartsWith(name, names::EndStation)) {
                    lan_->endStation = 1;
                } else if (StartsWith(name, names::IBridge)) {
                    onBridge_ = true;
                } else if (StartsWith(name, names::Hub)) {
                    if (!StartsWith(name, names::Hublet)) lan_->sharedHub = 1;
                    return HubWalk(to, lan_->id);
                }
            }
            if (lanNumber_ != 0) {
                if (!onBridge_) {
                    SimSeg* record = page.scenario->FindSimSeg(ShapeName(segment_).Str());
                    if (record != nullptr) lan_->segments.Add(record);
                }
                return Done(status, hr);
            }
            // Across the segment to the bridges and hubs at its other end.
            hr = pass_.Start(segment_, ConnectionPass::GluedEnds);
            if (FAILED(hr)) return Done(status, hr);
            step_ = Cross;
        }
        while (!pass_.AtEnd()) {
            CVisioConnect connect;
            CVisioShape to;
            hr = pass_.Next(connect, to);
            if (FAILED(hr)) return Done(status, hr);
            const CString name = ShapeName(to);
            if (StartsWith(name, names::IBridge)) return std::make_unique<BridgePortsFrame>(to);
            if (StartsWith(name, names::Hub)) return HubWalk(to, 0);
        }
        return Done(status, hr);
    }

  private:
    // Marks the segment and gives it its LAN: reached from a body or hub and not numbered
    // through a hub in this walk, a new LAN; else the LAN of its number. A failed write of
    // the LAN number is not an error here: the body that reads it back refuses it.
    HRESULT Number(PageContext& page, bool& entered) {
        if (lanNumber_ == 0) {
            HRESULT hr = EnterOnce(page, segment_, MarkField::Visit, entered);
            if (FAILED(hr) || !entered) return hr;
            CString hubMark;
            hr = ReadShapeData2(segment_, hubMark);
            if (FAILED(hr)) return hr;
            if (hubMark != page.hubMark) {
                const int32_t n = page.nextLanNumber++;
                lan_ = new SimLan(page.scenario->GetLiveWorld(), n);
                page.lanArray.SetAtGrow(n, lan_);
                PutShapeData1(segment_, HexText(static_cast<uint32_t>(n)));
                return hr;
            }
            lan_ = WalkedLan(page, LeadingHex(ShapeData1(segment_).Str()));
            return lan_ == nullptr ? ERR_DRAW_LAN_NOT_ALLOCATED : hr;
        }
        const HRESULT hr = EnterOnce(page, segment_, MarkField::Hub, entered);
        if (FAILED(hr) || !entered) return hr;
        lan_ = WalkedLan(page, lanNumber_);
        if (lan_ == nullptr) return ERR_DRAW_LAN_NOT_ALLOCATED;
        PutShapeData1(segment_, HexText(static_cast<uint32_t>(lanNumber_)));
        return hr;
    }

    enum Step { Enter, Ends, Cross };
    Step step_ = Enter;
    CVisioShape segment_;
    int32_t lanNumber_;
    SimLan* lan_ = nullptr;
    bool onBridge_ = false;
    ConnectionPass pass_;
};

// A hub or hublet: walks every segment glued to it, with the same lanNumber.
class HubFrame final : public WalkFrame {
  public:
    HubFrame(const CVisioShape& hub, int32_t lanNumber) : hub_(hub), lanNumber_(lanNumber) {}

    std::unique_ptr<WalkFrame> Resume(PageContext& page, HRESULT inner, HRESULT& status) override {
        HRESULT hr = inner;
        if (!started_) {
            started_ = true;
            bool entered = false;
            hr =
                EnterOnce(page, hub_, lanNumber_ == 0 ? MarkField::Visit : MarkField::Hub, entered);
            if (FAILED(hr)) return Done(status, hr);
            if (!entered) return Done(status, 0);  // walked already in this role
            hr = pass_.Start(hub_, ConnectionPass::GluedTo);
        }
        if (FAILED(hr)) return Done(status, hr);
        while (!pass_.AtEnd()) {
            CVisioConnect connect;
            CVisioShape from;
            hr = pass_.Next(connect, from);
            if (FAILED(hr)) return Done(status, hr);
            if (StartsWith(ShapeName(from), names::Seg)) return SegmentWalk(from, lanNumber_);
        }
        return Done(status, hr);
    }

  private:
    CVisioShape hub_;
    int32_t lanNumber_;
    bool started_ = false;
    ConnectionPass pass_;
};

std::unique_ptr<WalkFrame> SegmentWalk(const CVisioShape& segment, int32_t lanNumber) {
    return std::make_unique<SegmentFrame>(segment, lanNumber);
}

std::unique_ptr<WalkFrame> HubWalk(const CVisioShape& hub, int32_t lanNumber) {
    return std::make_unique<HubFrame>(hub, lanNumber);
}

}  // namespace

HRESULT WalkBridgePorts(PageContext& page, const CVisioShape& body) {
    return RunWalk(page, std::make_unique<BridgePortsFrame>(body));
}

HRESULT WalkSegment(PageContext& page, const CVisioShape& segment, int32_t lanNumber) {
    return RunWalk(page, SegmentWalk(segment, lanNumber));
}

HRESULT WalkHub(PageContext& page, const CVisioShape& hub, int32_t lanNumber) {
    return RunWalk(page, HubWalk(hub, lanNumber));
}
